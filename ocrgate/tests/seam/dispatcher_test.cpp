// The request dispatcher and the dictionary iteration over stand-ins for
// the engine's recognition and dictionary calls, with a real engine for
// the records' memory.
#include <gtest/gtest.h>

#include <cstring>

#include "Exports.h"
#include "engine/TYRFlat.h"
#include "engine/TYRFlatRecords.h"
#include "fake_seam.h"

// Declared by hand, so the parameter lists must be kept equal to the definitions: names with C
// linkage carry no parameter types, and the linker would accept a mismatch.
extern "C" int TYRCharUserGetRec(int* position, void* entry);
extern "C" int TYRCharUserGetRecDate(int* position, void* entry);

namespace {
class OcrgateDispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // The call record is one static object shared by the tests, so codes or statuses left queued
    // by an earlier test would be taken by the next one.
    fakeseam::Recorded() = fakeseam::Calls{};
    ASSERT_EQ(TYRGetEngine(&g_pEngine, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
  }
  void TearDown() override {
    // The engine owns the memory of the result records, so a test has to free its chains before
    // this point.
    TYRReleaseEngine(g_pEngine);
    g_pEngine = nullptr;
  }
  static int Length(const _TYR_CandInf* list) {
    int n = 0;
    for (; list != nullptr; list = list->next) ++n;
    return n;
  }
};

_TYR_RECOGREQ BoxRow(int32_t kind, _TYR_RECOGBOX* boxes, int count, int margin, int16_t width) {
  _TYR_RECOGREQ r{};
  r.kind = kind;
  r.area[0] = 10;
  r.area[1] = 20;
  r.area[2] = width;
  r.area[3] = 40;
  r.directionOrBoxes = reinterpret_cast<intptr_t>(boxes);
  // The count takes the low 16 bits and the margin the bits above: 3 boxes with margin 2 give
  // 0x20003. The request holds only the address of the boxes, so the array must outlive it.
  r.classOrBoxes = (count & 0xFFFF) | (margin << 16);
  return r;
}
}  // namespace

TEST_F(OcrgateDispatcher, BoxRowChainsTheBoxesInShiftJis) {
  fakeseam::Recorded().codes = {u'A', u'\u3042', u'1', u'B'};
  _TYR_RECOGBOX boxes[4] = {};
  _TYR_RECOGREQ row = BoxRow(TYR_REQ_PRINTED_BOXES, boxes, 4, 0, 103);
  ASSERT_EQ(TYRRecognition(&row), 0);
  ASSERT_EQ(Length(row.result), 4);
  // The queued codes are UTF-16 and the results Shift-JIS in full-width form: U+0041 comes back as
  // 0x8260 and U+0031 as 0x8250.
  const uint16_t expected[] = {0x8260, 0x82A0, 0x8250, 0x8261};
  int i = 0;
  for (const _TYR_CandInf* r = row.result; r != nullptr; r = r->next) EXPECT_EQ(r->cand[0].code, expected[i++]);
  const auto& rects = fakeseam::Recorded().rects;
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects[0].x, 10);
  // 103 / 4 is 25.75, so the boxes step by 26. The last one starts at offset 78 and keeps the
  // remaining 25.
  EXPECT_EQ(rects[0].width, 26);
  EXPECT_EQ(rects[3].x, 10 + 78);
  EXPECT_EQ(rects[3].x + rects[3].width, 10 + 103);  // the row ends at the area's edge
  TYRFreeCand(g_pEngine, row.result);
}

TEST_F(OcrgateDispatcher, MarginShrinksEveryBoxAndAFailedBoxFreesTheRow) {
  fakeseam::Recorded().codes = {u'A', u'B', u'C'};
  // The third recognition hands out a record together with status 5, so the row has to drop that
  // record as well as the two already chained.
  fakeseam::Recorded().statuses = {0, 0, 5};
  _TYR_RECOGBOX boxes[3] = {};
  _TYR_RECOGREQ row = BoxRow(TYR_REQ_HAND_BOXES, boxes, 3, 2, 60);
  EXPECT_EQ(TYRRecognition(&row), 5);
  EXPECT_EQ(row.result, nullptr);
  const auto& rects = fakeseam::Recorded().rects;
  ASSERT_EQ(rects.size(), 3u);
  // Each box is 60 / 3 = 20 wide. The margin of 2 comes off every side, which leaves 20 - 4 = 16
  // by 40 - 4 = 36.
  EXPECT_EQ(rects[1].x, 10 + 20 + 2);
  EXPECT_EQ(rects[1].y, 22);
  EXPECT_EQ(rects[1].width, 16);
  EXPECT_EQ(rects[1].height, 36);
}

TEST_F(OcrgateDispatcher, AreaRequestsSetClassesAndTargetsAndStopAtAFailure) {
  fakeseam::Recorded().codes = {u'A', u'B'};
  fakeseam::Recorded().statuses = {0, 7};
  uint16_t chars[2];
  // Copied as bytes so that the lead byte of each character comes first in memory whatever the
  // byte order of the machine. The length 4 leaves out the literal's terminating zero.
  std::memcpy(chars, "\x82\xA0\x82\xA2", 4);
  _TYR_CandInf sentinel{};
  _TYR_RECOGREQ third{};
  third.kind = TYR_REQ_PRINTED;
  // A non-null marker shows whether the third request was touched: even clearing its result would
  // change the pointer.
  third.result = &sentinel;
  _TYR_RECOGREQ second{};
  second.kind = TYR_REQ_HAND;
  second.area[2] = second.area[3] = 30;
  second.classOrBoxes = 0x200;  // without 0x4000 the characters are not used
  second.chars = chars;
  second.count = 2;
  second.next = &third;
  _TYR_RECOGREQ first{};
  first.kind = TYR_REQ_PRINTED;
  first.area[2] = first.area[3] = 30;
  first.classOrBoxes = 0x4000 | 0x800;
  first.chars = chars;
  first.count = 2;
  first.next = &second;
  EXPECT_EQ(TYRRecognition(&first), 7);
  ASSERT_NE(first.result, nullptr);
  EXPECT_EQ(first.result->cand[0].code, 0x8260);
  EXPECT_EQ(second.result, nullptr);
  EXPECT_EQ(third.result, &sentinel);
  const auto& c = fakeseam::Recorded();
  // The printed and hand setters append to the same lists, so index 0 belongs to the first request
  // and index 1 to the second.
  EXPECT_EQ(c.classMasks, (std::vector<unsigned>{0x18, 0x100}));
  EXPECT_EQ(c.targetCounts, (std::vector<int>{2, 0}));
  TYRFreeCand(g_pEngine, first.result);
}

TEST_F(OcrgateDispatcher, PatternDictionaryIteration) {
  fakeseam::Recorded().dictionary = {11, 22, 33};
  int entry[144] = {};
  // A positive position picks an entry counted from 1 and stays as it was. Zero starts an
  // iteration and becomes -1, which then asks for the next entry.
  int position = 3;
  EXPECT_EQ(TYRCharUserGetRec(&position, entry), 0);
  EXPECT_EQ(entry[0], 33);
  EXPECT_EQ(position, 3);
  position = 0;
  EXPECT_EQ(TYRCharUserGetRec(&position, entry), 0);
  EXPECT_EQ(position, -1);
  EXPECT_EQ(entry[0], 11);
  EXPECT_EQ(TYRCharUserGetRecDate(&position, entry), 2);  // the other iteration is running
  EXPECT_EQ(TYRCharUserGetRec(&position, entry), 0);
  EXPECT_EQ(entry[0], 22);
  EXPECT_EQ(TYRCharUserGetRec(&position, entry), 0);
  EXPECT_EQ(TYRCharUserGetRec(&position, entry), -1);  // the end (522)
  position = 5;
  EXPECT_EQ(TYRCharUserGetRec(&position, entry), -1);
  fakeseam::Recorded().dictionary.clear();
  position = -7;  // below -1: the first entry
  EXPECT_EQ(TYRCharUserGetRecDate(&position, entry), -1);
}
