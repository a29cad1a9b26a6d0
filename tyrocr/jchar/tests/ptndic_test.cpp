// The user pattern dictionary: adding character images, the nearest
// pattern, deleting, the editing copy and older files.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jchar/Dictionary.h"
#include "jchar/TYRCalcDist.h"
#include "jchar/TYRPtnDic.h"
#include "jchar/tests/DicBuilder.h"
#include "platform/codepage.h"
#include "velko/core/TYRException.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/MonoPage.h"
#include "velko/testing/PrivateFolderEnvironment.h"

namespace {

// Tests the pattern dictionary through files in a private folder. The fixture builds a small
// recognition dictionary in memory; pattern dictionaries are opened over it by path and given back
// with ReleaseRef, which also writes pending changes. Black boxes drawn on a MonoPage give mesh
// and image bytes that can be worked out by hand, and MeshMeasure turns the mesh into a distance.
// Files of the older layouts are put together byte by byte, written out and then opened. The tests
// share the folder, so they keep to different file names.
const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new PrivateFolderEnvironment("jchar-ptn", {"TYR_LOG_PATH"}));

std::string PathOf(const std::string& name) { return PrivateFolderEnvironment::Folder() + "/" + name; }

// Pattern distance by the mesh vectors alone.
class MeshMeasure : public TYRPtnMeasure {
 public:
  unsigned CalcPtnDist(int, const unsigned char* pattern, const unsigned char* mesh) const override {
    return static_cast<unsigned>(TYRCalcDist(pattern, mesh));
  }
};

// Reads the record the iterator stands on, so Next() must have returned a record before this is
// called.
int Code(const TYR::TYRConstIterator& it) { return static_cast<const TYRPtnRecord*>(it.Current())->code; }

class PtnDicTest : public EngineThreadTest {
 protected:
  void SetUp() override {
    EngineThreadTest::SetUp();
    // Only these three classes exist, which is why ADD can refuse "Z" as a character the
    // recognition dictionary does not know.
    dictest::RecognitionDic d;
    d.classes = {{u'A', 0x8}, {u'B', 0x8}, {u'ア', 0x200}};
    d.kana = {};
    bytes_ = dictest::Build(d);
    dic_ = std::make_unique<Dictionary>(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
  }
  // Opens a pattern dictionary as the classifier does (a counted object).
  TYRPtnDic* Open(const std::string& name) { return new (mem) TYRPtnDic(dic_.get(), PathOf(name).c_str()); }
  // Returns the error text of a failed open, or "" when the file opens; the code is compared only
  // on failure. When the constructor throws there is no object to release.
  std::string ErrorOf(const std::string& name, int code) {
    try {
      IReference::ReleaseRef(Open(name));
    } catch (const TYRException& e) {
      EXPECT_EQ(e.No(), code);
      return platform::Utf16ToUtf8(e.ToString());
    }
    return "";
  }
  // Declared before dic_ and therefore destroyed after it, since dic_ is built over this buffer.
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Dictionary> dic_;
};

TEST_F(PtnDicTest, AddStoresImageMeshAndCodeAndRefusesBadOnes) {
  TYRPtnDic* dic = Open("add.dic");
  MonoPage page(512, 420);
  page.Fill(0, 0, 40, 30);
  // One row per refusal: both the ideographic and the ASCII space give 1283, a character without a
  // class gives 1284, and a box 405 high gives 532. A height of 404 is still accepted further
  // down.
  const struct {
    char16_t code;
    int height;
    int error;
  } refused[] = {{0x3000, 10, 1283}, {u' ', 10, 1283}, {u'Z', 10, 1284}, {u'A', 405, 532}};
  for (const auto& r : refused) {
    TYR::ITYRRect rect(0, 0, 10, r.height);
    try {
      dic->ADD(&page.im, &rect, r.code, 0);
      ADD_FAILURE() << static_cast<int>(r.code);
    } catch (const TYRException& e) {
      EXPECT_EQ(e.No(), r.error);
    }
  }
  // A refused ADD leaves no record behind, so the next accepted pattern gets position 0.
  EXPECT_EQ(dic->GetUDCnt(), 0);

  // 40 x 30: 30 rows of 5 bytes of pixels.
  TYR::ITYRRect small(0, 0, 40, 30);
  dic->ADD(&page.im, &small, u'\uFF21', 7);  // full-width A is stored as "A"
  const TYRPtnRecord* p = dic->GetPattern(0);
  EXPECT_EQ(p->code, u'A');
  EXPECT_EQ(p->attribute, 7u);
  // The box is black all over, so each of the 49 mesh cells has the full value.
  for (int i = 0; i < 49; ++i) EXPECT_EQ(p->mesh[i], 255);
  // 40 pixels fill 5 of the 8 bytes of an image row and the other 3 stay 0. Row 29 is the last one
  // of the box, row 30 is already blank.
  const uint8_t row[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
  EXPECT_EQ(std::memcmp(p->image[29], row, 8), 0);
  EXPECT_EQ(p->image[30][0], 0);

  // 100 x 100 reduced by 2: 50 rows of 50 pixels.
  MonoPage big(512, 420);
  big.Fill(100, 100, 100, 100);
  TYR::ITYRRect hundred(100, 100, 200, 200);
  dic->ADD(&big.im, &hundred, u'B', 0);
  p = dic->GetPattern(1);
  // 50 pixels are 6 whole bytes and 2 more bits, so byte 6 is 0xC0. Rows 0 to 49 are used and row
  // 50 stays empty.
  EXPECT_EQ(p->image[49][6], 0xC0);
  EXPECT_EQ(p->image[50][0], 0);

  // 404 high: reduced by 6, the first 64 of its 68 rows.
  MonoPage tall(64, 420);
  tall.Fill(0, 0, 10, 404);
  TYR::ITYRRect rect404(0, 0, 10, 404);
  dic->ADD(&tall.im, &rect404, u'ア', 0);
  p = dic->GetPattern(2);
  EXPECT_EQ(p->code, u'ア');
  // The width of 10 reduced by 6 rounds up to 2 pixels, giving 0xC0; 404 / 6 rounds up to the 68
  // rows.
  EXPECT_EQ(p->image[63][0], 0xC0);
  EXPECT_EQ(dic->GetUDCnt(), 3);
  dic->DeleteAll();  // nothing to write back
  dic->Save();
  IReference::ReleaseRef(dic);
}

TEST_F(PtnDicTest, NearestPatternDeleteAndFindWord) {
  TYRPtnDic* dic = Open("near.dic");
  MeshMeasure measure;
  unsigned char mesh[49] = {};
  unsigned distance = 0;
  // With no patterns the result is code 0 and the distance is kFar, so callers can tell "nothing
  // found" from a match.
  EXPECT_EQ(dic->FindNearestPtn(&distance, &measure, mesh), 0);
  EXPECT_EQ(distance, TYRPtnDic::kFar);

  MonoPage page(64, 64);
  page.Fill(0, 0, 7, 7);
  // A box of 7 x 7 has one pixel for each of the 49 mesh cells: the black one gives 255
  // throughout, the white one 0.
  TYR::ITYRRect black(0, 0, 7, 7), white(10, 10, 17, 17);
  dic->ADD(&page.im, &black, u'A', 1);
  dic->ADD(&page.im, &white, u'B', 2);
  dic->ADD(&page.im, &white, u'ア', 3);  // ties with "B": the later one wins
  EXPECT_EQ(dic->FindNearestPtn(&distance, &measure, mesh), u'ア');
  EXPECT_EQ(distance, 0u);
  // "A" differs by 255 - 250 = 5 in each cell, so its distance is 49 * 5 * 5 = 1225; the white
  // patterns differ by 250 per cell.
  std::memset(mesh, 250, sizeof mesh);
  EXPECT_EQ(dic->FindNearestPtn(&distance, &measure, mesh), u'A');
  EXPECT_EQ(distance, 49u * 25);

  try {
    // Three patterns have positions 0 to 2. Position 3 is refused with error 2 and the count stays
    // as it was.
    dic->Delete(3);
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 2);
  }
  EXPECT_EQ(dic->GetUDCnt(), 3);
  try {
    // Lookup by a given record is refused for patterns, whatever the arguments.
    dic->FindWord(0, nullptr, 1);
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 0x10000);
  }
  dic->Delete(0);
  EXPECT_EQ(dic->GetUDCnt(), 2);
  // "A" had a single pattern, so its index entry goes with it.
  EXPECT_EQ(dic->FindUI(u'A'), -1);
  // Key order and the order of addition.
  std::vector<int> byKey, byTime;
  // Next() has to run before Code(), which reads the current record; the loop condition takes care
  // of that.
  for (TYRUDBase::Iterator it(dic); it.Next() != nullptr;) byKey.push_back(Code(it));
  for (TYRUDDate::IteratorTime it(dic); it.Next() != nullptr;) byTime.push_back(Code(it));
  EXPECT_EQ(byKey, (std::vector<int>{u'B', u'ア'}));
  EXPECT_EQ(byTime, (std::vector<int>{u'B', u'ア'}));
  IReference::ReleaseRef(dic);  // saved here

  TYRPtnDic* again = Open("near.dic");
  ASSERT_EQ(again->GetUDCnt(), 2);
  // Deleting position 0 moved the others down: "ア", added third with attribute 3, is now at
  // position 1.
  EXPECT_EQ(again->GetPattern(1)->attribute, 3u);
  IReference::ReleaseRef(again);
}

TEST_F(PtnDicTest, OneEditingCopyAtATime) {
  TYRPtnDic* dic = Open("copy.dic");
  MonoPage page(64, 64);
  page.Fill(0, 0, 7, 7);
  TYR::ITYRRect rect(0, 0, 7, 7);
  dic->ADD(&page.im, &rect, u'A', 1);
  auto* first = static_cast<TYRPtnDic*>(dic->Clone());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsEditingCopy());
  EXPECT_EQ(first->GetUDCnt(), 1);
  // The copy holds one record but has room for at least 101 of 568 bytes, 57368 bytes in all.
  EXPECT_GE(first->GetUDSize(), 101u * 568);
  // While the first editing copy lives, Clone() returns null instead of throwing. Releasing that
  // copy makes the next Clone() succeed.
  EXPECT_EQ(dic->Clone(), nullptr);
  IReference::ReleaseRef(first);
  auto* second = static_cast<TYRPtnDic*>(dic->Clone());
  ASSERT_NE(second, nullptr);
  second->DeleteAll();
  second->Save();
  IReference::ReleaseRef(second);
  // A thin clone carries no patterns and does not count as an editing copy.
  auto* thin = static_cast<TYRPtnDic*>(dic->CreateThinClone());
  EXPECT_EQ(thin->GetUDCnt(), 0);
  EXPECT_FALSE(thin->IsEditingCopy());
  IReference::ReleaseRef(thin);
  dic->DeleteAll();
  dic->Save();
  IReference::ReleaseRef(dic);
}

// A pattern of an older file: 564 or 560 bytes, Shift-JIS code in the
// writer's (other) byte order.
std::vector<uint8_t> OldRecord(int size, uint16_t sjis, uint8_t mark) {
  std::vector<uint8_t> r(static_cast<size_t>(size), 0);
  // High byte first: 0x8341 is stored as 83 41. The mark lands in the first image byte, where the
  // test finds it again.
  r[0] = static_cast<uint8_t>(sjis >> 8);
  r[1] = static_cast<uint8_t>(sjis);
  r[2] = mark;
  return r;
}

TEST_F(PtnDicTest, OlderFilesAreConverted) {
  // Magic 0x85585885: 564-byte records, the attribute values after the
  // time stamps.
  dictest::UserDicImage old;
  old.magic = TYRUDBase::kMagicOld;
  old.keyVersion = old.recVersion = 0;
  old.other = true;
  for (auto [sjis, mark] : {std::pair<uint16_t, uint8_t>{0x8341, 1}, {0x41, 2}}) {
    std::vector<uint8_t> r = OldRecord(564, sjis, mark);
    old.data.insert(old.data.end(), r.begin(), r.end());
  }
  // Entries are key, count and position. The index is in key order while the data is not: "A"
  // (0x41) comes first but points to record 1.
  old.index = {{0x41, 1, 1}, {0x8341, 1, 0}, {0xFFF0, 0, 2}};
  old.times = {{1, 0, 100}, {0, 1, 200}};
  // A byte count of 8, then one 4-byte value per record in data order: 5 for "ア" at position 0 and
  // 6 for "A" at position 1.
  old.tail = {0, 0, 0, 8, 0, 0, 0, 5, 0, 0, 0, 6};
  dictest::WriteFile(PathOf("old564.dic"), old.Bytes());
  TYRPtnDic* dic = Open("old564.dic");
  ASSERT_EQ(dic->GetUDCnt(), 2);
  EXPECT_EQ(dic->GetVersion().keyVersion, 1);
  const int a = dic->FindUI(u'A'), kata = dic->FindUI(u'ア');
  ASSERT_GE(a, 0);
  ASSERT_GE(kata, 0);
  const TYRPtnRecord* first = dic->GetPattern(static_cast<int>(dic->GetUI(a)->pos));
  EXPECT_EQ(first->code, u'A');
  EXPECT_EQ(first->image[0][0], 2);
  EXPECT_EQ(first->attribute, 6u);
  EXPECT_EQ(dic->GetPattern(static_cast<int>(dic->GetUI(kata)->pos))->attribute, 5u);
  std::vector<int> byTime;
  for (TYRUDDate::IteratorTime it(dic); it.Next() != nullptr;) byTime.push_back(Code(it));
  EXPECT_EQ(byTime, (std::vector<int>{u'ア', u'A'}));
  EXPECT_FALSE(dic->IsChanged());  // converted in memory only
  IReference::ReleaseRef(dic);

  // No version block, 560-byte records, then major 6, minor 0 and the
  // attribute values.
  dictest::UserDicImage bare = old;
  bare.versionBlock = false;
  bare.data.clear();
  for (auto [sjis, mark] : {std::pair<uint16_t, uint8_t>{0x8341, 1}, {0x41, 2}}) {
    std::vector<uint8_t> r = OldRecord(560, sjis, mark);
    bare.data.insert(bare.data.end(), r.begin(), r.end());
  }
  // Major 6, minor 0, 8 bytes of attributes, then 9 and 10; "A" is record 1 and so gets 10.
  bare.tail = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10};
  dictest::WriteFile(PathOf("old560.dic"), bare.Bytes());
  dic = Open("old560.dic");
  ASSERT_EQ(dic->GetUDCnt(), 2);
  EXPECT_EQ(dic->GetPattern(static_cast<int>(dic->GetUI(dic->FindUI(u'A'))->pos))->attribute, 10u);
  IReference::ReleaseRef(dic);

  // Each row breaks one step of reading the tail, in the order the loader meets them. Two records
  // need 8 attribute bytes, so a count of 4 is wrong; 562 bytes is neither of the two old record
  // sizes.
  const struct {
    std::vector<uint8_t> tail;
    int dataSize;
    const char* text;
  } bad[] = {
      {{0, 0, 0, 7}, 560, "TYRPtnDic::TYRPtnDic() Major ver is invalid.\n"},
      {{0, 0, 0, 6}, 560, "TYRPtnDic::TYRPtnDic() can't read minor info.\n"},
      {{0, 0, 0, 6, 0, 0, 0, 1}, 560, "TYRPtnDic::TYRPtnDic() Minor ver is invalid.\n"},
      {{0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 4}, 560, "TYRPtnDic::TYRPtnDic() size of colof info is incorrects.\n"},
      {{0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 9}, 560, "TYRPtnDic::TYRPtnDic() can't read colof info.\n"},
      {{}, 562, "TYRPtnDic::TYRPtnDic() size of data is incorrect.\n"},
  };
  for (const auto& b : bad) {
    // Starts from the accepted file, so index and time stamps stay valid and only the tail or the
    // record size can cause the error.
    dictest::UserDicImage f = bare;
    f.tail = b.tail;
    f.data.clear();
    for (int i = 0; i < 2; ++i) {
      std::vector<uint8_t> r = OldRecord(b.dataSize, 0x41, 0);
      f.data.insert(f.data.end(), r.begin(), r.end());
    }
    dictest::WriteFile(PathOf("bad.dic"), f.Bytes());
    EXPECT_EQ(ErrorOf("bad.dic", 536), b.text);
  }
}

}  // namespace
