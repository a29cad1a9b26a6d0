// The hand-written recognizer over a small statistical dictionary of the
// ten digits and two letters: blank and tiny boxes, the digit mask, the
// errors of RecogOne, the digit shape rules, the line's spaces, line end and
// length limit, how a line's pieces are joined and kept apart, and the
// network-backed recognizer without vector instructions.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "caffe/tests/WeightFile.h"
#include "engine/TYREngineCreator.h"
#include "jchar/DictionaryZul.h"
#include "jchar/TYRDicCore.h"
#include "jchar/smart/TYRHandDNN.h"
#include "jchar/tests/DicBuilder.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/testing/EngineTest.h"
#include "velko/testing/HeapCandFactory.h"
#include "velko/testing/MonoPage.h"

namespace {

using Factory = HeapCandFactory;

void DeleteChain(TYR::tagITYRCandInf* r) {
  while (r != nullptr) {
    TYR::tagITYRCandInf* next = r->next;
    delete r;
    r = next;
  }
}

class HandTest : public EngineThreadTest {
 protected:
  void SetUp() override {
    EngineThreadTest::SetUp();
    dictest::ZulDic z;
    z.versionWord = false;
    z.catSize = 12;
    z.d = 392;
    z.k = 4;
    z.l = 2;
    for (char16_t c = u'0'; c <= u'9'; ++c) z.sjisCodes.push_back(c);
    z.sjisCodes.push_back(u'A');
    z.sjisCodes.push_back(u'B');
    bytes_ = dictest::BuildZul(z);
    FILE* f = fmemopen(bytes_.data(), bytes_.size(), "rb");
    zul_ = std::make_unique<DictionaryZul>("hand.dic");
    int size = 0;
    zul_->LoadStream(f, &size);
    std::fclose(f);
    core_ = std::make_unique<TYRDicCore>(static_cast<tagTYRLanguageID>(1), nullptr, zul_.get());
    core_->SetClass(0xFFFFFFFF);
    hand_.reset(new TYRHand(core_.get(), &factory_));
  }
  void TearDown() override {
    hand_.reset();
    core_.reset();
    zul_.reset();
    EngineThreadTest::TearDown();
  }
  std::vector<uint8_t> bytes_;
  std::unique_ptr<DictionaryZul> zul_;
  std::unique_ptr<TYRDicCore> core_;
  Factory factory_;
  std::unique_ptr<TYRHand> hand_;
};

void ExpectSame(const TYR::tagITYRCandInf& a, const TYR::tagITYRCandInf& b) {
  EXPECT_EQ(a.Left(), b.Left());
  EXPECT_EQ(a.Top(), b.Top());
  EXPECT_EQ(a.Right(), b.Right());
  EXPECT_EQ(a.Bottom(), b.Bottom());
  EXPECT_EQ(a.inf, b.inf);
  for (int i = 0; i < TYR::tagITYRCandInf::kCands; ++i) {
    EXPECT_EQ(a.cand[i].code, b.cand[i].code) << i;
    EXPECT_EQ(a.cand[i].value, b.cand[i].value) << i;
  }
}

TEST_F(HandTest, BlankBoxAndSpeckSpaceAndTheBlackPart) {
  MonoPage page(120, 60);
  page.Fill(20, 20, 4, 4);   // a dot
  page.Fill(60, 12, 5, 30);  // a bar with white margins in its box
  hand_->SetImage(&page.im);
  std::unique_ptr<TYR::tagITYRCandInf> blank(hand_->RecogNum(TYR::ITYRRect(90, 10, 110, 50)));
  EXPECT_EQ(blank->cand[0].code, 32);
  EXPECT_EQ(blank->cand[0].value, 0);
  EXPECT_TRUE(blank->IsHankaku());
  EXPECT_EQ(blank->Width() + blank->Height() + blank->Left() + blank->Top(), 0);
  // The speck removal (up to 9 x 9) clears a 4 x 4 dot before the dot
  // rule could see it; the network's reading keeps it (see below).
  std::unique_ptr<TYR::tagITYRCandInf> dot(hand_->RecogNum(TYR::ITYRRect(10, 10, 40, 40)));
  EXPECT_EQ(dot->cand[0].code, 32);
  std::unique_ptr<TYR::tagITYRCandInf> bar(hand_->RecogNum(TYR::ITYRRect(50, 5, 80, 50)));
  EXPECT_GE(bar->cand[0].code, u'0');
  EXPECT_LE(bar->cand[0].code, u'9');
  EXPECT_TRUE(bar->IsHankaku());
  EXPECT_EQ(bar->Left(), 60);
  EXPECT_EQ(bar->Top(), 12);
  EXPECT_EQ(bar->Right(), 65);
  EXPECT_EQ(bar->Bottom(), 42);
  // The general path reads a blank box as a space too.
  const TYR::ITYRRect blankBox(90, 10, 110, 50);
  std::unique_ptr<TYR::tagITYRCandInf> general(hand_->RecogOne(&blankBox));
  EXPECT_EQ(general->cand[0].code, 32);
}

TEST_F(HandTest, DigitMaskMakesRecogOneReadAsRecogNumAndErrors) {
  MonoPage page(100, 60);
  page.Fill(30, 10, 4, 30);
  page.Fill(22, 10, 12, 4);
  const TYR::ITYRRect box(15, 5, 45, 50);
  EXPECT_THROW(
      {
        try {
          hand_->RecogOne(&box);
        } catch (const TYRException& e) {
          EXPECT_EQ(e.No(), 2);  // no image
          throw;
        }
      },
      TYRException);
  hand_->SetImage(&page.im);
  core_->SetClass(TYRHand::kDigitClass);
  ASSERT_TRUE(core_->IsMode(TYRHand::kDigitClass));
  std::unique_ptr<TYR::tagITYRCandInf> one(hand_->RecogOne(&box));
  std::unique_ptr<TYR::tagITYRCandInf> num(hand_->RecogNum(box));
  ExpectSame(*one, *num);
  // With every class allowed the general path reads it (not half-width).
  core_->SetClass(0xFFFFFFFF);
  std::unique_ptr<TYR::tagITYRCandInf> general(hand_->RecogOne(&box));
  EXPECT_FALSE(general->IsHankaku());
  EXPECT_NE(general->cand[0].code, 0);

  MonoPage big(600, 40);
  hand_->SetImage(&big.im);
  try {
    hand_->RecogOne(nullptr);
    FAIL() << "a box of 500 pixels is refused";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 3);
  }
}

// A stem with a flag at the top left: the 9-to-1 test holds for it (the
// flag's rows spread wider at its foot than at its middle).
std::vector<uint8_t> FlaggedStem() {
  const int w = 12, h = 40;
  std::vector<uint8_t> b(w * h, 0);
  auto fill = [&](int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) b[y * w + x] = 1;
  };
  fill(0, 7, 10);
  fill(1, 5, 10);
  fill(2, 3, 10);
  for (int y = 3; y <= 5; ++y) fill(y, 2, 10);
  for (int y = 6; y < h; ++y) fill(y, 8, 10);
  return b;
}

// A 4, 22 x 32: an open top (left stroke and stem), a crossbar over rows
// 17 .. 19 and below it a foot 7 columns wide.
std::vector<uint8_t> OpenFour() {
  const int w = 22, h = 32;
  std::vector<uint8_t> b(w * h, 0);
  auto fill = [&](int y, int x0, int x1) {
    for (int c = x0; c <= x1; ++c) b[y * w + c] = 1;
  };
  for (int y = 0; y < 17; ++y) fill(y, 0, 2);
  for (int y = 17; y <= 19; ++y) fill(y, 0, w - 1);
  for (int y = 0; y < h; ++y) fill(y, 8, 14);
  return b;
}

// An 8, 21 x 41: two rings two pixels thick, radius 9 over radius 10.
std::vector<uint8_t> RingEight() {
  const int w = 21, h = 41;
  std::vector<uint8_t> b(w * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double top = std::hypot(x - 10.0, y - 10.0), bottom = std::hypot(x - 10.0, y - 30.0);
      if ((top <= 9.5 && top > 7.5) || (bottom <= 10.5 && bottom > 8.5)) b[y * w + x] = 1;
    }
  return b;
}

// A rule fires only for its first code and where the other digit ranks high
// enough; the other digit goes first, fixed, and the old first moves down.
// A 4 or a 7 keeps the classifier's reading whatever its shape, and a 9
// never becomes a 1.
TEST(HandShapeRules, RuleWhereTheOtherDigitRanksHighEnough) {
  const std::vector<uint8_t> stem = FlaggedStem(), four = OpenFour(), eight = RingEight();
  struct Case {
    std::u16string codes;
    const std::vector<uint8_t>* bits;
    int w, h;
    char16_t first;
    bool fixed;
  } cases[] = {
      {u"58", &eight, 21, 41, u'8', true},      // rank 1
      {u"528", &eight, 21, 41, u'5', false},    // rank 2 is not below 2
      {u"5", &eight, 21, 41, u'5', false},      // no 8 among the candidates
      {u"68", &eight, 21, 41, u'6', false},     // no rule of a 6 to an 8
      {u"91", &stem, 12, 40, u'9', false},      // a 9 stays
      {u"921", &stem, 12, 40, u'9', false},
      {u"71", &stem, 12, 40, u'7', false},      // a 7 stays
      {u"79", &stem, 12, 40, u'7', false},
      {u"48", &four, 22, 32, u'4', false},      // a 4 stays
  };
  for (const Case& c : cases) {
    ITYRCandInfBase r;
    for (size_t i = 0; i < c.codes.size(); ++i) r.cand[i].Set(c.codes[i], static_cast<uint16_t>(1000 + i));
    TYRHand::ApplyShapeRules(&r, c.bits->data(), c.w, c.h);
    EXPECT_EQ(r.cand[0].code, c.first) << std::string(c.codes.begin(), c.codes.end());
    EXPECT_EQ(r.IsFix(), c.fixed);
    if (c.fixed) {
      EXPECT_EQ(r.cand[0].value, 2400);
      EXPECT_EQ(r.cand[1].code, c.codes[0]);  // the old first moves down
    }
  }
}

// Boxes 6 wide and 12 high; the gaps before them (white columns + 1).
void DrawLine(MonoPage* page, const std::vector<int>& gaps) {
  int x = 4;
  for (size_t i = 0; i < gaps.size(); ++i) {
    x += gaps[i];
    page->Fill(x, 4, 6, 12);
    x += 5;  // x1 of this box
  }
}

TEST_F(HandTest, LineSpacesAtTheTallestBoxAndEndsWithLineEnd) {
  MonoPage page(120, 20);
  DrawLine(&page, {0, 11, 12});  // the third box lies 12 beyond the second
  hand_->SetImage(&page.im);
  TYR::tagITYRCandInf* chain = hand_->RecogLine(nullptr, true);
  std::vector<int> codes;
  for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) codes.push_back(r->cand[0].code == 32 ? -1 : r->cand[0].code);
  ASSERT_EQ(codes.size(), 5u);  // box, box, space, box, line end
  EXPECT_NE(codes[1], -1);
  EXPECT_EQ(codes[2], -1);
  EXPECT_EQ(codes[4], 10);
  TYR::tagITYRCandInf* end = chain;
  while (end->next != nullptr) end = end->next;
  EXPECT_EQ(end->cand[0].value, 0);
  EXPECT_TRUE(end->IsHankaku());
  DeleteChain(chain);

  MonoPage white(40, 20);
  hand_->SetImage(&white.im);
  EXPECT_EQ(hand_->RecogLine(nullptr, true), nullptr);  // no component: the warning
}

// Two boxes 20 x 40 with 40 white columns between them and a loose bar 18
// wide above them: a thin bar within a fifth of their height (8 columns) of
// one of them is part of it; one farther from both, or thicker than an
// eighth of their height, is read on its own.
TEST_F(HandTest, LineJoinsALooseThinStrokeToItsNeighbour) {
  struct Case {
    int barLeft, barHeight;
    size_t records;  // with the line end
  } cases[] = {
      {32, 3, 3},  // 2 white columns after the first box
      {50, 5, 3},  // 2 before the second
      {41, 3, 4},  // 11 from each
      {32, 6, 4},  // too thick
  };
  for (const Case& c : cases) {
    MonoPage page(110, 60);
    page.Fill(10, 12, 20, 40);
    page.Fill(70, 12, 20, 40);
    page.Fill(c.barLeft, 2, 18, c.barHeight);
    hand_->SetImage(&page.im);
    TYR::tagITYRCandInf* chain = hand_->RecogLine(nullptr, true);
    size_t n = 0;
    for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) ++n;
    EXPECT_EQ(n, c.records) << "bar at " << c.barLeft << ", " << c.barHeight << " high";
    DeleteChain(chain);
  }
}

// A recognizer whose classifier never reads a union better than its parts.
struct NoUnion : TYRHand {
  using TYRHand::TYRHand;
  int FirstValue(const _OUTBOX&, bool* missing) override {
    *missing = false;
    return 2000;
  }
};

// A narrow box a few columns beside a wide one (30 x 40) is joined to it
// without asking the classifier only when its height is unlike the wide
// one's: a short piece or a stem far taller than the rest (an open 4). A
// narrow box about as tall stands for a character of its own (a 1 beside a
// 0). The classifier here never reads a union better than its parts.
TEST_F(HandTest, LineJoinsANarrowBoxWithoutTheClassifierOnlyWhereItsHeightDiffers) {
  NoUnion hand(core_.get(), &factory_);
  struct Case {
    int top, height;
    size_t records;  // with the line end
  } cases[] = {
      {20, 40, 3},  // as tall: apart
      {26, 28, 3},  // 0.7 of the height: apart
      {10, 58, 3},  // 1.45 times: apart
      {4, 70, 2},   // 1.75 times: a stem, joined
      {40, 18, 2},  // under half: a piece, joined
  };
  for (const Case& c : cases) {
    MonoPage page(90, 90);
    page.Fill(10, 20, 30, 40);
    page.Fill(44, c.top, 8, c.height);
    hand.SetImage(&page.im);
    TYR::tagITYRCandInf* chain = hand.RecogLine(nullptr, true);
    size_t n = 0;
    for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) ++n;
    EXPECT_EQ(n, c.records) << c.height << " high";
    DeleteChain(chain);
  }
}

// The network's merge-test value: 1000 plus 2000 times the second digit's
// probability, lower for a clearer reading. The weights give every box the
// scores of their output bias: 3 first, 5 second by far or by little.
TEST_F(HandTest, NetworkMergeValueIsTheSecondDigitsShare) {
  struct Probe : TYRHandDNN {
    using TYRHandDNN::FirstValue;
    using TYRHandDNN::TYRHandDNN;
  };
  const bool avx = TYRIsAVX();
  TYRIsAVX() = true;  // the network reads (its portable kernels where needed)
  MonoPage page(60, 60);
  page.Fill(20, 10, 6, 40);
  _OUTBOX box{};
  box.x0 = 20, box.y0 = 10, box.x1 = 25, box.y1 = 49;
  core_->SetClass(TYRHand::kDigitClass);
  int values[2];
  for (int i = 0; i < 2; ++i) {
    caffe_test::WeightFile file;
    file.At(7, 0, 3) = 6.0f;
    file.At(7, 0, 5) = i == 0 ? 5.0f : 1.0f;
    std::unique_ptr<Probe> dnn(new Probe(core_.get(), file.data, file.Bytes(), &factory_));
    dnn->SetImage(&page.im);
    const TYR::ITYRRect r(20, 10, 26, 50);
    std::unique_ptr<TYR::tagITYRCandInf> one(dnn->RecogOne(&r));
    ASSERT_EQ(one->cand[0].code, u'3');
    ASSERT_EQ(one->cand[1].code, u'5');
    bool missing = true;
    values[i] = dnn->FirstValue(box, &missing);
    EXPECT_FALSE(missing);
    EXPECT_EQ(values[i], 4000 - one->cand[1].value);
  }
  EXPECT_GT(values[0], values[1] + 400);  // the close second is the doubtful reading
  TYRIsAVX() = avx;
}

// Two boxes 15 x 40 five columns apart, their merge-test values set: 1200
// and 1600 apart and the given value together. The contour reader joins them
// when the union reads better than the pieces' mean; the network reader
// only when it reads better than the clearer piece.
TEST_F(HandTest, NetworkJoinsTwoBoxesOnlyWhereTheUnionReadsClearerThanBoth) {
  struct Values {
    int union_;
    int Of(const _OUTBOX& box) const { return box.x1 - box.x0 > 30 ? union_ : box.x0 < 30 ? 1200 : 1600; }
  };
  struct Contour : TYRHand {
    using TYRHand::TYRHand;
    Values values{};
    int FirstValue(const _OUTBOX& box, bool* missing) override {
      *missing = false;
      return values.Of(box);
    }
  };
  struct Network : TYRHandDNN {
    using TYRHandDNN::TYRHandDNN;
    Values values{};
    int FirstValue(const _OUTBOX& box, bool* missing) override {
      *missing = false;
      return values.Of(box);
    }
  };
  const bool avx = TYRIsAVX();
  TYRIsAVX() = true;
  core_->SetClass(TYRHand::kDigitClass);
  caffe_test::WeightFile file;
  MonoPage page(80, 60);
  page.Fill(10, 10, 15, 40);
  page.Fill(30, 10, 15, 40);
  const auto records = [&page](TYRHand* hand) {
    hand->SetImage(&page.im);
    TYR::tagITYRCandInf* chain = hand->RecogLine(nullptr, true);
    size_t n = 0;
    for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) ++n;
    DeleteChain(chain);
    return n;
  };
  struct Case {
    int union_;
    size_t contour, network;  // records with the line end
  } cases[] = {{1100, 2, 2}, {1300, 2, 3}, {1500, 3, 3}};
  for (const Case& c : cases) {
    Contour contour(core_.get(), &factory_);
    contour.values.union_ = c.union_;
    std::unique_ptr<Network> network(new Network(core_.get(), file.data, file.Bytes(), &factory_));
    network->values.union_ = c.union_;
    EXPECT_EQ(records(&contour), c.contour) << c.union_;
    EXPECT_EQ(records(network.get()), c.network) << c.union_;
  }
  TYRIsAVX() = avx;
}

// A line of digits: a box 14 x 40, a piece beside it and a box 20 x 40
// farther on, the classifier never reading a union better than its parts. A
// piece at most 5/8 of the line's height (25 of 40) within a sixth of it (6
// white columns) joins its neighbour when the union stays narrower than the
// line is high (the hook of an open 4); one at most 2/5 of it (16) within a
// tenth (4 columns), while the union stays narrower than one and a half
// times the height (the bar of a 5). Outside a line of digits no piece is
// joined so.
TEST_F(HandTest, LineOfDigitsJoinsAShortPieceCloseBesideItsNeighbour) {
  NoUnion hand(core_.get(), &factory_);
  struct Case {
    int gap, width, height;
    bool digits;
    size_t records;  // with the line end
  } cases[] = {
      {3, 12, 20, true, 3},   // joined
      {6, 12, 25, true, 3},   // at both limits: joined
      {7, 12, 20, true, 4},   // too far
      {3, 12, 26, true, 4},   // too tall
      {3, 23, 20, true, 4},   // the union as wide as the line is high
      {4, 23, 16, true, 3},   // lower still: joined
      {5, 23, 16, true, 4},   // too far for so wide a union
      {3, 12, 20, false, 4},  // any class
  };
  for (const Case& c : cases) {
    core_->SetClass(c.digits ? TYRHand::kDigitClass : 0xFFFFFFFF);
    MonoPage page(110, 80);
    page.Fill(10, 20, 14, 40);
    page.Fill(24 + c.gap, 20, c.width, c.height);
    page.Fill(70, 20, 20, 40);
    hand.SetImage(&page.im);
    TYR::tagITYRCandInf* chain = hand.RecogLine(nullptr, true);
    size_t n = 0;
    for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) ++n;
    EXPECT_EQ(n, c.records) << c.gap << " apart, " << c.width << " x " << c.height << (c.digits ? "" : ", any class");
    DeleteChain(chain);
  }
}

// Two boxes five columns apart whose union the classifier reads better than
// either: joined, unless in a line of digits both are at least three
// quarters of the line's height (30 of 40) and together wider than it is
// high, two digits written close together.
TEST_F(HandTest, LineOfDigitsKeepsTwoFullHeightBoxesWiderTogetherThanTheLineApart) {
  struct UnionReads : TYRHand {
    using TYRHand::TYRHand;
    int FirstValue(const _OUTBOX& box, bool* missing) override {
      *missing = false;
      return box.x1 - box.x0 + 1 > 25 ? 1100 : 1600;
    }
  };
  UnionReads hand(core_.get(), &factory_);
  struct Case {
    int width, secondHeight;
    bool digits;
    size_t records;  // with the line end
  } cases[] = {
      {20, 40, true, 3},   // 45 wide together: apart
      {20, 30, true, 3},   // the second at three quarters: apart
      {20, 29, true, 2},   // shorter: joined
      {14, 40, true, 2},   // 33 wide together: joined
      {20, 40, false, 2},  // any class: joined
  };
  for (const Case& c : cases) {
    core_->SetClass(c.digits ? TYRHand::kDigitClass : 0xFFFFFFFF);
    MonoPage page(80, 60);
    page.Fill(10, 10, c.width, 40);
    page.Fill(15 + c.width, 10, c.width, c.secondHeight);
    hand.SetImage(&page.im);
    TYR::tagITYRCandInf* chain = hand.RecogLine(nullptr, true);
    size_t n = 0;
    for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) ++n;
    EXPECT_EQ(n, c.records) << c.width << " wide, the second " << c.secondHeight << " high"
                            << (c.digits ? "" : ", any class");
    DeleteChain(chain);
  }
}

// Boxes 20 x 40 and 20 x 30 with 8 white columns between them and a small
// piece 8 x 6 below the second, starting 3 columns after the first and
// reaching 3 columns under the second: the piece is part of the second box,
// and the first stays apart (joined to the piece, the first would reach
// into the second and take it too).
TEST_F(HandTest, LineJoinsAPieceReachingIntoTheNextBoxToThatBoxAlone) {
  NoUnion hand(core_.get(), &factory_);
  MonoPage page(80, 60);
  page.Fill(10, 10, 20, 40);
  page.Fill(33, 42, 8, 6);
  page.Fill(38, 10, 20, 30);
  hand.SetImage(&page.im);
  TYR::tagITYRCandInf* chain = hand.RecogLine(nullptr, true);
  std::vector<int> lefts;
  for (TYR::tagITYRCandInf* r = chain; r != nullptr && r->cand[0].code != 10; r = r->next) lefts.push_back(r->Left());
  EXPECT_EQ(lefts, (std::vector<int>{10, 33}));
  DeleteChain(chain);
}

TEST_F(HandTest, LineOfMoreThan202BoxesRaises522) {
  for (bool horizontal : {true, false}) {
    for (int n : {202, 203}) {
      MonoPage page(horizontal ? 30 * n + 10 : 14, horizontal ? 14 : 30 * n + 10);
      for (int i = 0; i < n; ++i) page.Set(horizontal ? 5 + 30 * i : 6, horizontal ? 6 : 5 + 30 * i);
      hand_->SetImage(&page.im);
      if (n == 202) {
        TYR::tagITYRCandInf* chain = hand_->RecogLine(nullptr, horizontal);
        EXPECT_NE(chain, nullptr);
        DeleteChain(chain);
        continue;
      }
      try {
        DeleteChain(hand_->RecogLine(nullptr, horizontal));
        FAIL() << "203 boxes";
      } catch (const TYRException& e) {
        EXPECT_EQ(e.No(), 522);
        EXPECT_EQ(std::u16string(e.ToString()), horizontal ? u"TYRHand::SortLabelData" : u"TYRHand::SortLabelData - 2");
      }
    }
  }
}

TEST_F(HandTest, NetworkRecognizerWithoutVectorInstructionsReadsAsTYRHand) {
  caffe_test::WeightFile file;
  file.At(6, 3, 0) = 1.0f;
  std::unique_ptr<TYRHandDNN> dnn(new TYRHandDNN(core_.get(), file.data, file.Bytes(), &factory_));
  MonoPage page(100, 60);
  page.Fill(30, 10, 4, 30);
  page.Fill(22, 10, 12, 4);
  page.Fill(70, 20, 4, 4);
  dnn->SetImage(&page.im);
  hand_->SetImage(&page.im);
  const TYR::ITYRRect box(15, 5, 45, 50), dotBox(65, 15, 80, 30);
  const bool avx = TYRIsAVX();
  TYRIsAVX() = false;
  std::unique_ptr<TYR::tagITYRCandInf> a(dnn->RecogNum(box));
  std::unique_ptr<TYR::tagITYRCandInf> b(hand_->RecogNum(box));
  ExpectSame(*a, *b);
  EXPECT_EQ(dnn->Reader().Runs(), 0);
  TYRIsAVX() = true;
  std::unique_ptr<TYR::tagITYRCandInf> dot(dnn->RecogNum(dotBox));
  EXPECT_EQ(dot->cand[0].code, u'.');
  EXPECT_EQ(dnn->Reader().Runs(), 0);
  // The digit mask sends RecogOne to the network's RecogNum; the class
  // mask is put back afterwards.
  core_->SetClass(TYRHand::kDigitClass);
  std::unique_ptr<TYR::tagITYRCandInf> net(dnn->RecogOne(&box));
  EXPECT_EQ(dnn->Reader().Runs(), 1);
  EXPECT_EQ(net->cand[0].value, 1000);
  EXPECT_EQ(core_->GetCurrentMask(), static_cast<int32_t>(TYRHand::kDigitClass));
  TYRIsAVX() = avx;
}

}  // namespace
