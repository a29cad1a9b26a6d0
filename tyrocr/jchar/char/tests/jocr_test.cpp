// The printed-character classifier over small test dictionaries whose fine
// distances the tests set: the rectangle checks, the fine distance's cap,
// the ambiguity mark, the size-class list a character is searched in, the
// multi-pass start, the construction checks, the user pattern switch and
// the second look at a character whose thin stroke wore into pieces.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/Dictionary.h"
#include "jchar/TYRDic.h"
#include "jchar/char/CharFeatures.h"
#include "jchar/char/JOcr.h"
#include "jchar/char/tests/ClassifierDic.h"
#include "platform/codepage.h"
#include "velko/core/TYRException.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/MonoPage.h"
#include "velko/testing/PrivateFolderEnvironment.h"

namespace {

const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new PrivateFolderEnvironment("jchar-ocr", {"TYR_LOG_PATH"}));

// Opens the classifier's search state to the tests.
class OpenJOcr : public JOcr {
 public:
  using JOcr::JOcr;
  int ListNo() const { return m_nListNo; }
  std::vector<int> List() const {
    std::vector<int> v;
    for (const uint16_t* p = m_pList; p != nullptr && *p != 0xFFFF; ++p) v.push_back(*p);
    return v;
  }
  int FirstPass() const { return m_nFirstPass; }
  void SetFeatures(const unsigned char* mesh, const unsigned char* peri) {
    std::memcpy(m_mesh, mesh, 64);
    std::memcpy(m_peri, peri, 64);
  }
  bool MultiPass() const { return m_bMultiPass; }
  std::vector<int> Kana() const {
    std::vector<int> v;
    for (const uint16_t* p = m_pKanaList; *p != 0xFFFF; ++p) v.push_back(*p);
    return v;
  }
};

class JOcrTest : public EngineThreadTest {
 protected:
  void TearDown() override {
    ocr_.reset();
    core_.reset();
    EngineThreadTest::TearDown();
  }
  void Make(const clsdic::Dic& d) {
    ocr_.reset();
    core_.reset();
    bytes_ = clsdic::Build(d);
    dic_ = std::make_unique<Dictionary>(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    core_ = std::make_unique<TYRDic>(1, dic_.get(), nullptr);
    core_->SetClass(0xFFFFFFFF);
    ocr_.reset(new OpenJOcr(core_.get(), 4000, 0, 190));
  }
  // Recognises a black w x h rectangle drawn at (10, 10); the record's sure
  // bit starts as given.
  ITYRCandInfBase Read(int w, int h, int ref, int raw = IJOcr::kNoPosition, uint16_t inf = 0x8000) {
    MonoPage page(400, 400);
    page.Fill(10, 10, w, h);
    ITYRCandInfBase cand(TYR::ITYRRect(10, 10, 10 + w, 10 + h));
    cand.inf = inf;
    ocr_->Recog(&cand, &page.im, ref, raw);
    return cand;
  }
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Dictionary> dic_;
  std::unique_ptr<TYRDic> core_;
  std::unique_ptr<OpenJOcr> ocr_;
};

int CodeOf(const TYRException& e) { return e.No(); }

TEST_F(JOcrTest, RectangleChecksRaiseCodeTwo) {
  Make(clsdic::Dic());
  MonoPage page(400, 400);
  struct Case {
    int x, y, w, h, ref, raw;
    bool ok;
  } cases[] = {
      {10, 10, 195, 20, 195, 100, true},   // the size limit is the largest size + 5
      {10, 10, 196, 20, 196, 100, false},  // wider than 190 + 5
      {10, 10, 20, 196, 196, 100, false},
      {10, 10, 20, 20, 0, 100, false},     // no reference size
      {10, 10, 20, 20, 20, -1, false},     // negative position
      {390, 10, 20, 20, 20, 100, false},   // right edge beyond the image
      {10, 390, 20, 20, 20, 100, false},   // bottom edge beyond the image
  };
  for (const Case& c : cases) {
    ITYRCandInfBase cand(TYR::ITYRRect(c.x, c.y, c.x + c.w, c.y + c.h));
    cand.cand[0].Set(0x1234, 77);
    if (c.ok) {
      EXPECT_NO_THROW(ocr_->Recog(&cand, &page.im, c.ref, c.raw)) << c.w << "x" << c.h;
      continue;
    }
    try {
      ocr_->Recog(&cand, &page.im, c.ref, c.raw);
      ADD_FAILURE() << c.x << "," << c.y << " " << c.w << "x" << c.h;
    } catch (const TYRException& e) {
      EXPECT_EQ(CodeOf(e), 2);
      EXPECT_EQ(cand.cand[0].code, 0x1234);  // the record is left alone
    }
  }
}

TEST_F(JOcrTest, FineDistanceCapsAt65535) {
  clsdic::Dic d;
  d.records[0].constant = 32767;  // 65534 stays
  d.records[1].constant = 32768;  // 65536 is capped
  d.records[2].constant = 40000;
  d.records[3].constant = 100;
  d.records[3].penalty = 70000;  // a penalty past the cap
  d.records[3].condition = 0;
  Make(d);
  const unsigned char mesh[64] = {};
  EXPECT_EQ(ocr_->FineDist(mesh, 0), 65534u);
  EXPECT_EQ(ocr_->FineDist(mesh, 1), 65535u);
  EXPECT_EQ(ocr_->FineDist(mesh, 2), 65535u);
  EXPECT_EQ(ocr_->FineDist(mesh, 3), 65535u);
}

TEST_F(JOcrTest, FineDistanceTermsAreBitExact) {
  clsdic::Dic d;
  clsdic::Record& r = d.records[0];
  r.constant = 1000;
  r.meanWeight = 300;
  r.eigenWeight = 200;
  for (int i = 0; i < 49; ++i) r.mesh[i] = static_cast<uint8_t>(i * 5);
  for (int k = 0; k < 10; ++k) {
    r.weight[k] = static_cast<uint16_t>(4000 * (k + 1));
    for (int i = 0; i < 49; ++i) r.eigen[k][i] = static_cast<int8_t>(((i * 7 + k * 13) % 41) - 20);
  }
  Make(d);
  unsigned char mesh[64] = {};
  for (int i = 0; i < 49; ++i) mesh[i] = static_cast<unsigned char>(255 - i * 3);
  // The same steps written out with 64-bit integers and explicit wrapping.
  int64_t n = 0;
  int64_t dd[49];
  for (int i = 0; i < 49; ++i) dd[i] = int64_t{mesh[i]} - r.mesh[i], n += dd[i] * dd[i];
  uint64_t e = 0;
  for (int k = 0; k < 10; ++k) {
    int64_t g = 0;
    for (int i = 0; i < 49; ++i) g += r.eigen[k][i] * dd[i];
    const uint64_t u = static_cast<uint64_t>(g < 0 ? -g : g) >> 4;
    e += (((r.weight[k] * u) & 0xFFFFFFFF) >> 15) * u >> 2;
  }
  const int64_t expect = 2 * ((((n >> 7) * r.meanWeight) >> 8) - ((r.eigenWeight * ((e & 0xFFFFFFFF) >> 16)) >> 3) +
                              r.constant);
  ASSERT_LT(expect, 65535);
  ASSERT_GT(expect, 0);
  EXPECT_EQ(ocr_->FineDist(mesh, 0), static_cast<unsigned>(expect));
}

TEST_F(JOcrTest, AmbiguityMarkAtFivePercent) {
  struct Case {
    uint16_t first, second;
    bool ambiguous;
  } cases[] = {{400, 419, true}, {400, 420, true}, {400, 421, false}, {2, 3, false}};
  for (const Case& c : cases) {
    clsdic::Dic d;
    d.records[0].constant = c.first / 2;
    d.records[1].constant = c.first / 2;
    d.records[1].penalty = c.second - c.first;  // odd distances by the penalty
    d.records[1].condition = 0;
    Make(d);
    ocr_->SetFullSearch(true);
    const ITYRCandInfBase cand = Read(20, 20, 20);
    ASSERT_EQ(cand.cand[0].value, c.first);
    ASSERT_EQ(cand.cand[1].value, c.second);
    EXPECT_EQ(cand.GetCenterOfRect() & 0x8000, c.ambiguous ? 0x8000 : 0) << c.second;
    EXPECT_EQ(cand.inf & 0x8000, c.ambiguous ? 0 : 0x8000) << c.second;
  }
}

TEST_F(JOcrTest, UnsortedSizeListIsRefused) {
  clsdic::Dic d;
  d.lists[1] = {3, 5, 4};
  try {
    Make(d);
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 513);
    EXPECT_EQ(platform::Utf16ToUtf8(e.ToString()), "Cluster elements must sorted.\n");
  }
  clsdic::Dic last;
  last.lists[53] = {5, 4};  // the last list is only located
  last.lists[2] = {4, 4, 5};
  EXPECT_NO_THROW(Make(last));
}

TEST_F(JOcrTest, DictionariesTooSmallForTheFixedRecordsAreRefused) {
  clsdic::Dic small(253);  // record 253 missing
  try {
    Make(small);
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 512);
  }
  clsdic::Dic broken;
  broken.centres.resize(1);
  broken.members = {{1, 2, 400}};  // a member beyond the records
  try {
    Make(broken);
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 512);
  }
}

TEST_F(JOcrTest, KanaClusterListLosesListTwentyNineOnce) {
  clsdic::Dic d;
  d.kana = {1, 5, 7, 9};
  d.lists[29] = {5, 9, 100};
  Make(d);
  EXPECT_EQ(ocr_->Kana(), (std::vector<int>{1, 7}));
  OpenJOcr second(core_.get(), 4000, 0, 190);
  EXPECT_EQ(second.Kana(), (std::vector<int>{1, 7}));
}

// Each list holds a record of its own so the chosen list shows.
clsdic::Dic ListedDic() {
  clsdic::Dic d;
  for (int l = 0; l < 54; ++l) d.lists[l] = {static_cast<uint16_t>(l), static_cast<uint16_t>(100 + l)};
  return d;
}

TEST_F(JOcrTest, SizeClassListByHeightAspectAndPosition) {
  Make(ListedDic());
  struct Case {
    int w, h, ref, raw, list;
  } cases[] = {
      // Height 30 %, aspect 20: flat; by position A1 (above 83), A2, A3.
      {150, 30, 100, 100, 15},
      {150, 30, 100, 60, 17},
      {150, 30, 100, 20, 16},
      {50, 30, 100, 90, 20},    // aspect 60: A4
      {50, 30, 100, 50, 22},    // A5
      {50, 30, 100, 10, 24},    // A6
      {20, 50, 100, 50, 26},    // 50 %, aspect 250: A7
      {120, 50, 100, 50, 18},   // aspect 42: A8
      {50, 50, 100, 100, 21},   // A9
      {50, 50, 100, 70, 23},    // A10
      {50, 50, 100, 10, 25},    // A11
      {10, 90, 100, 90, 28},    // aspect 900: A12
      {20, 90, 100, 90, 27},    // aspect 450: A13
      {180, 90, 100, 90, 19},   // aspect 50: A14
      {90, 90, 100, 90, 29},    // A15, multi-pass
  };
  for (const Case& c : cases) {
    Read(c.w, c.h, c.ref, c.raw);
    EXPECT_EQ(ocr_->ListNo(), c.list) << c.w << "x" << c.h << " at " << c.raw;
    EXPECT_EQ(ocr_->MultiPass(), c.list == 29);
  }
  // Without a position the three lists of the group are searched together.
  Read(150, 30, 100);
  EXPECT_EQ(ocr_->ListNo(), -1);
  EXPECT_EQ(ocr_->List(), (std::vector<int>{15, 16, 17, 115, 116, 117}));
  Read(50, 50, 100);
  EXPECT_EQ(ocr_->List(), (std::vector<int>{21, 23, 25, 121, 123, 125}));
}

TEST_F(JOcrTest, RestrictedClassesSearchTheMiddleBandInPasses) {
  clsdic::Dic d = ListedDic();
  d.records[7].bits = 0x4;  // one digit among the kanji
  Make(d);
  core_->SetClass(0x10000);  // kanji only: the digit class is not available
  Read(50, 50, 100, 100);
  EXPECT_TRUE(ocr_->MultiPass());
  EXPECT_EQ(ocr_->ListNo(), 53);
  Read(50, 50, 100, 10);
  EXPECT_EQ(ocr_->ListNo(), 52);
  Read(50, 50, 100, 70);
  EXPECT_EQ(ocr_->ListNo(), -2);
}

TEST_F(JOcrTest, VerticalListsAndUnions) {
  Make(ListedDic());
  core_->ExchgPartOfDct(false);
  // Positions from the left edge to the line's right edge.
  struct Case {
    int w, h, ref, raw, list;
  } cases[] = {
      {150, 30, 100, 90, 0},   // flat
      {20, 30, 100, 95, 3},    // 85 %: the right edge
      {20, 30, 100, 60, 8},    // 50 %: centred
      {40, 50, 100, 110, 4},   // 90 %
      {40, 50, 100, 60, 7},
      {20, 90, 100, 90, 12},   // aspect 450
      {90, 90, 100, 90, 14},   // multi-pass
  };
  for (const Case& c : cases) {
    Read(c.w, c.h, c.ref, c.raw);
    EXPECT_EQ(ocr_->ListNo(), c.list) << c.w << "x" << c.h;
    EXPECT_EQ(ocr_->MultiPass(), c.list == 14);
  }
  Read(20, 30, 100);
  EXPECT_EQ(ocr_->List(), (std::vector<int>{3, 5, 6, 8, 9, 103, 105, 106, 108, 109}));
}

TEST_F(JOcrTest, FullHeightSquareStartsAtThePrototypes) {
  clsdic::Dic d;
  d.kana = {5};
  d.records[5].constant = 10;  // the best record, reachable through the kana list only
  d.records[6].constant = 100;
  d.records[7].constant = 200;
  d.centres.resize(2);
  d.members = {{6, 7}, {8}};
  Make(d);
  ITYRCandInfBase square = Read(90, 90, 90, IJOcr::kNoPosition);
  EXPECT_EQ(ocr_->FirstPass(), 1);
  EXPECT_EQ(square.cand[0].code, d.records[6].code);
  for (const auto& c : square.cand) EXPECT_NE(c.code, d.records[5].code);

  ITYRCandInfBase lower = Read(90, 80, 90, IJOcr::kNoPosition);  // 89 % high: pass 0 first
  EXPECT_EQ(ocr_->FirstPass(), 0);
  EXPECT_EQ(lower.cand[0].code, d.records[5].code);
  EXPECT_EQ(lower.cand[0].value, 20);
}

TEST_F(JOcrTest, DigitModeComparesFlatCharactersWithOneRecord) {
  clsdic::Dic d;
  for (int i : {2, 3, 5, 28, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151}) {
    d.records[i].bits = 0x4;
    d.records[i].constant = static_cast<uint16_t>(1000 - i);
  }
  d.records[151].constant = 100;  // the nearest digit, clearly ahead
  Make(d);
  core_->SetClass(0x4);
  for (int raw : {100, 60, 20, IJOcr::kNoPosition}) {
    const ITYRCandInfBase cand = Read(150, 30, 100, raw, 0);  // 30 % high, aspect 20
    EXPECT_EQ(cand.cand[0].code, d.records[28].code) << raw;
    EXPECT_EQ(cand.cand[1].code, 0) << raw;
    EXPECT_TRUE(cand.IsFix()) << raw;
  }
  const ITYRCandInfBase full = Read(90, 90, 90, IJOcr::kNoPosition, 0);  // a full-size digit: the ten digit records
  EXPECT_EQ(full.cand[0].code, d.records[151].code);
  EXPECT_EQ(full.cand[9].code, d.records[142].code);
  EXPECT_TRUE(full.IsFix());
}

TEST_F(JOcrTest, EmptyListGivesNoCandidates) {
  Make(ListedDic());
  core_->SetClass(0);  // nothing may be recognised
  const ITYRCandInfBase cand = Read(150, 30, 100, 100);
  for (const auto& c : cand.cand) {
    EXPECT_EQ(c.code, 0);
    EXPECT_EQ(c.value, 0);
  }
}

TEST_F(JOcrTest, UserPatternDictionarySwitch) {
  clsdic::Dic d;
  d.records[0].constant = 150;   // the best record: 300
  d.records[5].constant = 50;    // its pattern: 100
  d.records[5].meanWeight = 256; // its own mean is far from a black square
  Make(d);
  try {
    ocr_->ChangeUsrPtnDic(nullptr);
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 2);
    EXPECT_EQ(platform::Utf16ToUtf8(e.ToString()), "JOcr::ChangeUsrPtnDic() fileName must not be NULL");
  }
  const std::u16string name = platform::Utf8ToUtf16(PrivateFolderEnvironment::Folder() + "/patterns.dic");
  ASSERT_TRUE(ocr_->ChangeUsrPtnDic(name.c_str()));
  TYRPtnDic* attached = ocr_->GetUsrPtnDic();
  EXPECT_FALSE(ocr_->ChangeUsrPtnDic(name.c_str()));  // the same file: kept
  EXPECT_EQ(ocr_->GetUsrPtnDic(), attached);

  TYRPtnDic* copy = ocr_->CloneUsrPtnDic();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ocr_->GetUsrPtnDic(), copy);
  EXPECT_EQ(ocr_->CloneUsrPtnDic(), nullptr);  // one editing copy at a time
  EXPECT_EQ(ocr_->GetUsrPtnDic(), copy);

  // A taught pattern closer than the best record becomes the first candidate.
  MonoPage page(400, 400);
  page.Fill(10, 10, 20, 20);
  const TYR::ITYRRect rect(10, 10, 30, 30);
  copy->ADD(&page.im, &rect, d.records[5].code, 0);
  ITYRCandInfBase cand(rect);
  ocr_->SetFullSearch(true);
  ocr_->Recog(&cand, &page.im, 20, IJOcr::kNoPosition);
  EXPECT_EQ(cand.cand[0].code, d.records[5].code);
  EXPECT_EQ(cand.cand[0].value, 100);
  EXPECT_EQ(cand.cand[1].code, d.records[0].code);
  EXPECT_TRUE(cand.IsFix());
}

TEST_F(JOcrTest, BatchCoarseDistancesEqualTheOneByOneSums) {
  // Selection indexes, features and models from a fixed scramble; the batch
  // (the processor's widest path) must give each record's sum, in any
  // record order.
  clsdic::Dic d;
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0xFF; };
  for (clsdic::Record& r : d.records) {
    for (auto& v : r.mesh) v = static_cast<uint8_t>(next());
    for (auto& v : r.peri) v = static_cast<uint8_t>(next());
    for (int j = 0; j < 20; ++j) r.meshSel[j] = static_cast<uint8_t>(next() & 63), r.periSel[j] = static_cast<uint8_t>(next() & 63);
  }
  Make(d);
  unsigned char mesh[64], peri[64];
  for (int i = 0; i < 64; ++i) mesh[i] = static_cast<unsigned char>(next()), peri[i] = static_cast<unsigned char>(next());
  ocr_->SetFeatures(mesh, peri);
  std::vector<uint32_t> records;
  const int n = static_cast<int>(d.records.size());
  for (int i = 0; i < n; ++i) records.push_back(static_cast<uint32_t>((i * 7) % n));
  for (const JOcr::CoarseKind kind : {JOcr::kMesh, JOcr::kPeri}) {
    std::vector<uint32_t> out(records.size(), 0xDEADBEEF);
    ocr_->CoarseDists(records.data(), static_cast<int>(records.size()), kind, out.data());
    for (size_t i = 0; i < records.size(); ++i)
      ASSERT_EQ(out[i], ocr_->CoarseDist(static_cast<int>(records[i]), kind)) << "record " << records[i];
  }
}

TEST_F(JOcrTest, AWornAlternateLendsItsClassTheNearerDistance) {
  clsdic::Dic d;
  d.records[0].constant = 600;  // 1200
  d.records[1].constant = 500;  // 1000
  clsdic::Record near = d.records[0], far = d.records[1];
  near.constant = 200;  // 400: nearer than its class's own record
  far.constant = 900;   // 1800: the class keeps its own 1000
  d.alternates = {{near, 0}, {far, 1}};
  // The coarse ranking reads the classes' own records only, even where an
  // alternate lies on the character's features.
  for (auto& v : d.records[2].mesh) v = 100;
  clsdic::Record onIt = d.records[2];
  for (auto& v : onIt.mesh) v = 7;
  d.alternates.push_back({onIt, 2});
  Make(d);
  ocr_->SetFullSearch(true);
  const ITYRCandInfBase cand = Read(90, 90, 90);
  EXPECT_EQ(cand.cand[0].code, d.records[0].code);
  EXPECT_EQ(cand.cand[0].value, 400);
  EXPECT_EQ(cand.cand[1].code, d.records[1].code);
  EXPECT_EQ(cand.cand[1].value, 1000);
  for (int i = 2; i < 10; ++i) EXPECT_NE(cand.cand[i].code, d.records[0].code) << "a class is one candidate";

  unsigned char mesh[64] = {}, peri[64] = {};
  std::memset(mesh, 7, 49);
  ocr_->SetFeatures(mesh, peri);
  EXPECT_EQ(ocr_->CoarseDist(2, JOcr::kMesh), 20u * 93);
  uint32_t batch = 0;
  const uint32_t two = 2;
  ocr_->CoarseDists(&two, 1, JOcr::kMesh, &batch);
  EXPECT_EQ(batch, 20u * 93);
}

TEST_F(JOcrTest, AWornAlternateRestsWhileAVerticalVariantStandsInForItsClass) {
  clsdic::Dic d;
  d.records[0].constant = 600;  // 1200
  clsdic::Record variant = d.records[0], worn = d.records[0];
  variant.constant = 700;  // 1400
  worn.constant = 200;     // 400
  d.variants = {{variant, 0}};
  d.alternates = {{worn, 0}};
  Make(d);
  ocr_->SetFullSearch(true);
  unsigned char mesh[64] = {};
  EXPECT_EQ(ocr_->FineDist(mesh, 0), 400u);
  core_->ExchgPartOfDct(false);  // vertical lines: the variant's own distance
  EXPECT_EQ(ocr_->FineDist(mesh, 0), 1400u);
  core_->ExchgPartOfDct(true);
  EXPECT_EQ(ocr_->FineDist(mesh, 0), 400u);
}

TEST_F(JOcrTest, PartialSortOrdersTheFirstK) {
  std::vector<uint32_t> v = {9, 3, 7, 1, 8, 2, 6, 5, 4, 0, 3, 7};
  std::vector<uint16_t> c(v.size());
  for (size_t i = 0; i < v.size(); ++i) c[i] = static_cast<uint16_t>(v[i] + 100);
  JOcr::PartialSort(v.data(), c.data(), 0, static_cast<int>(v.size()) - 1, 5);
  EXPECT_EQ(std::vector<uint32_t>(v.begin(), v.begin() + 5), (std::vector<uint32_t>{0, 1, 2, 3, 3}));
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(c[i], v[i] + 100);
}

// A square of side 28 whose 1-pixel top bar wore into short pieces reads as
// the square, not as the open box its pieces are nearer to; with sides
// three pixels thick its strokes are not thin, and it is not looked at again.
void DrawSquare(MonoPage* page, bool top, bool wornTop, int side) {
  for (int i = 0; i < 28; ++i) {
    for (int t = 0; t < side; ++t) page->Set(10 + t, 10 + i), page->Set(37 - t, 10 + i), page->Set(10 + i, 37 - t);
    // The worn bar: pieces of 2 pixels with gaps of 4 between.
    if (top && (!wornTop || i % 6 < 2)) page->Set(10 + i, 10);
  }
}

TEST_F(JOcrTest, ABrokenThinStrokeReadsFromTheBridgedCopy) {
  constexpr char16_t kSquare = 0x53E3, kOpen = 0x51F5;
  const TYR::ITYRRect box(10, 10, 38, 38);
  // The classifier over two records, the square and the open box drawn with
  // sides `side` pixels thick.
  auto make = [&](int side) {
    clsdic::Dic d;
    for (int k = 0; k < 2; ++k) {
      MonoPage page(64, 64);
      DrawSquare(&page, k == 0, false, side);
      clsdic::Record& r = d.records[k];
      unsigned char mesh[64] = {};
      CalcMeshFeat49(&page.im, &box, mesh);
      for (int i = 0; i < 49; ++i) r.mesh[i] = mesh[i];
      r.code = k == 0 ? kSquare : kOpen;
      r.constant = 0;
      r.meanWeight = 8192;  // distances large enough that the worn square reads poorly
    }
    Make(d);
    ocr_->SetFullSearch(true);
  };
  for (int side : {1, 3}) {
    make(side);
    // The worn square as it is lies nearer the open box, and reads poorly.
    MonoPage worn(64, 64);
    DrawSquare(&worn, true, true, side);
    unsigned char wornMesh[64] = {};
    CalcMeshFeat49(&worn.im, &box, wornMesh);
    const unsigned toSquare = ocr_->FineDist(wornMesh, 0), toOpen = ocr_->FineDist(wornMesh, 1);
    ASSERT_LT(toOpen, toSquare) << side;
    ASSERT_GT(toOpen, 900u) << side;

    ITYRCandInfBase cand(box);
    ocr_->Recog(&cand, &worn.im, 28, IJOcr::kNoPosition);
    if (side == 1) {
      EXPECT_EQ(cand.cand[0].code, kSquare);
      EXPECT_LT(cand.cand[0].value, toOpen);
      EXPECT_EQ(cand.cand[1].code, kOpen);
    } else {
      EXPECT_EQ(cand.cand[0].code, kOpen);
      EXPECT_EQ(cand.cand[0].value, toOpen);
    }
  }
  // A character of another size than the line's is not looked at again.
  make(1);
  MonoPage worn(64, 64);
  DrawSquare(&worn, true, true, 1);
  ITYRCandInfBase small(box);
  ocr_->Recog(&small, &worn.im, 56, IJOcr::kNoPosition);
  EXPECT_EQ(small.cand[0].code, kOpen);
}

}  // namespace
