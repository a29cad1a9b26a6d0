/*
 * Checks CBox, a linked list of OCRBOX rectangles, through its public calls: inserting by position
 * or by containment, removing, the edited flag, the test for reversed areas and filling the list
 * from a chain of regions. The boxes are told apart by their left edges, which Lefts gathers in
 * list order while comparing the walked length with the stored count. Raised turns an expected
 * exception into its text. The tests run in the SetUpThread fixture.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../core/tests/thread_fixture.h"
#include "velko/core/TYRException.h"
#include "jchar/layout/TYRRegn.h"
#include "velko/geometry/CBox.h"

using TYR::ITYRRect;

namespace {
// The boxes' left edges in list order (the tests give each box its own).
std::vector<int> Lefts(const CBox& list) {
  std::vector<int> lefts;
  for (const OCRBOX* b = list.GetHead(); b != nullptr; b = b->next) lefts.push_back(b->Left());
  EXPECT_EQ(static_cast<int>(lefts.size()), list.GetCount());
  return lefts;
}
using Ints = std::vector<int>;

// Takes a plain function pointer, so the lambdas passed in capture nothing and get the list as an
// argument. An exception that is not an E passes through and fails the test.
template <class E>
std::u16string Raised(void (*f)(CBox&), CBox& list) {
  try {
    f(list);
  } catch (const E& e) {
    EXPECT_EQ(e.No(), 2);
    return e.ToString();
  }
  return u"";
}

// A region chain of the layout's shape.
struct Region : ITYRRect {
  Region(int l, int t, int r, int b, int16_t k) : ITYRRect(l, t, r, b), kind(k) {}
  // kind and next have the same names as in TYR::tagTYRRegn, the other region type these tests
  // hand to SetRegion.
  int16_t kind;
  Region* next = nullptr;
};
}  // namespace

using BoxList = SetUpThread;

TEST_F(BoxList, PositionsOfAddBoxAt) {
  const struct {
    // c is the position given for box 9, put into the list 1, 2. -1 puts it in front, an index
    // puts it behind the box at that index, and 5, past the end, appends it.
    int c;
    Ints order;
  } cases[] = {{-1, {9, 1, 2}}, {0, {1, 9, 2}}, {1, {1, 2, 9}}, {5, {1, 2, 9}}};
  for (const auto& c : cases) {
    CBox list;
    // 0x7FFFFFFF is far past the end, so these two calls append.
    list.AddBoxAt(0x7FFFFFFF, ITYRRect(1, 0, 3, 3), 1, false);
    list.AddBoxAt(0x7FFFFFFF, ITYRRect(2, 0, 3, 3), 1, false);
    list.AddBoxAt(c.c, ITYRRect(9, 0, 12, 3), 1, false);
    EXPECT_EQ(Lefts(list), c.order) << c.c;
    EXPECT_FALSE(list.IsEdited());
  }
  CBox list;
  EXPECT_EQ(list.GetAt(3), nullptr);
  list.AddBoxAt(4, ITYRRect(5, 0, 6, 1), -2, true);
  EXPECT_EQ(Lefts(list), Ints{5});
  EXPECT_EQ(list.GetTail(), list.GetHead());
  // -1 is accepted and gives null, while -2 below raises code 2.
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetHead()->kind, -2);
  EXPECT_FALSE(list.GetHead()->reversed);
  EXPECT_EQ(Raised<TYRException>([](CBox& l) { l.GetAt(-2); }, list), u"CBox::GetAt");
  EXPECT_EQ(Raised<TYRException>([](CBox& l) { l.AddBoxAt(-2, ITYRRect(), 1, true); }, list), u"CBox::AddBoxAt");
}

TEST_F(BoxList, AddToTailAndAddToHead) {
  CBox list;
  list.AddToTail(ITYRRect(1, 0, 5, 5), 1, false);   // A
  list.AddToTail(ITYRRect(20, 0, 25, 5), 1, false);  // B
  list.AddToTail(ITYRRect(30, 0, 40, 9), 1, false);  // apart from both: last
  EXPECT_EQ(Lefts(list), (Ints{1, 20, 30}));
  list.AddToTail(ITYRRect(18, 0, 25, 5), 1, false);  // includes B: after the first box
  EXPECT_EQ(Lefts(list), (Ints{1, 18, 20, 30}));
  // Nothing is inserted, so the flag stays clear even though the last argument is true.
  list.AddToHead(ITYRRect(20, 0, 25, 5), 1, true);  // equals B: nothing
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_FALSE(list.IsEdited());
  list.AddToHead(ITYRRect(0, 0, 1, 1), 1, true);
  EXPECT_EQ(Lefts(list), (Ints{0, 1, 18, 20, 30}));
  EXPECT_TRUE(list.IsEdited());
}

TEST_F(BoxList, DeletingAndTheEditedFlag) {
  CBox list;
  list.AddBoxAt(0x7FFFFFFF, ITYRRect(1, 0, 2, 2), 1, true);
  list.AddBoxAt(0x7FFFFFFF, ITYRRect(2, 0, 3, 3), 1, false);
  list.ResetEdited();
  // Index 2 is just past the two boxes. Both must survive the refusal, as the next calls work on
  // them.
  EXPECT_EQ(Raised<TYRWarning>([](CBox& l) { l.DeleteBoxAt(2); }, list), u"CBox::DeleteBoxAt0");
  // 2 means that no box equals the rectangle, 0 that one was removed.
  EXPECT_EQ(list.RemoveBoxAt(ITYRRect(7, 7, 8, 8)), 2);
  EXPECT_EQ(list.RemoveBoxAt(ITYRRect(2, 0, 3, 3)), 0);
  EXPECT_FALSE(list.IsEdited());  // not a checked text box
  list.RemoveHead();               // a checked text box, but RemoveHead does not mark
  EXPECT_FALSE(list.IsEdited());
  EXPECT_EQ(list.GetCount(), 0);
  list.RemoveHead();  // empty: nothing

  list.AddBoxAt(0, ITYRRect(1, 0, 2, 2), 1, true);
  list.ResetEdited();
  list.DeleteBoxAt(0);
  EXPECT_TRUE(list.IsEdited());
  list.AddBoxAt(0, ITYRRect(1, 0, 2, 2), 1, true);
  list.AddBoxAt(0, ITYRRect(2, 0, 3, 2), 3, true);
  list.ResetEdited();
  // Unlike RemoveHead above, RemoveAll has to set the flag.
  list.RemoveAll();
  EXPECT_TRUE(list.IsEdited());
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetHead(), nullptr);
}

TEST_F(BoxList, ReversedAreasCountNestedBoxes) {
  CBox list;
  list.AddBoxAt(-1, ITYRRect(0, 0, 100, 100), 1, false);
  list.AddBoxAt(-1, ITYRRect(10, 10, 90, 90), 1, false);
  list.AddBoxAt(-1, ITYRRect(20, 20, 80, 80), 1, false);
  list.AddBoxAt(-1, ITYRRect(60, 60, 70, 70), 1, false);  // not reversed
  // Each insert at -1 went to the front, so the head is the 60..70 box, and starting behind it
  // marks just the three outer ones.
  for (OCRBOX* b = list.GetHead()->next; b != nullptr; b = b->next) b->reversed = true;
  const struct {
    // in is 1 when an odd number of reversed boxes hold the point: (15, 15) lies in two, (50, 50)
    // in three. Right edges are outside, so (90, 50) lies in the outermost box alone.
    int x, y, in;
  } points[] = {{5, 5, 1}, {15, 15, 0}, {50, 50, 1}, {65, 65, 1}, {100, 50, 0}, {99, 99, 1}, {90, 50, 1}};
  for (const auto& p : points) EXPECT_EQ(list.InReverseRect(p.x, p.y), p.in) << p.x << "," << p.y;
}

TEST_F(BoxList, SetRegionPlacesPicturesAndText) {
  CBox list;
  list.AddBoxAt(0, ITYRRect(1, 0, 5, 5), 1, false);    // A
  list.AddBoxAt(0, ITYRRect(50, 50, 60, 60), 1, false);  // B
  Region text(100, 0, 110, 10, 0), skipped(200, 0, 210, 10, -1), picture(40, 40, 70, 70, 2),
      figure(300, 0, 310, 10, 4), reversed(400, 0, 410, 10, 0x80);
  text.next = &skipped;
  skipped.next = &picture;
  picture.next = &figure;
  figure.next = &reversed;
  list.SetRegion(&text);
  // The region of kind -1 adds nothing. The picture includes B and so lands behind the first box,
  // and the others are appended in chain order.
  EXPECT_EQ(Lefts(list), (Ints{1, 40, 50, 100, 300, 400}));
  const OCRBOX* pic = list.GetAt(1);
  // Region kind 2 becomes box kind -2 with check off; region kind 0 becomes box kind 1 with check
  // on.
  EXPECT_EQ(pic->kind, -2);
  EXPECT_FALSE(pic->check);
  EXPECT_EQ(list.GetAt(3)->kind, 1);
  EXPECT_TRUE(list.GetAt(3)->check);
  EXPECT_TRUE(list.GetAt(5)->check);
  EXPECT_TRUE(list.IsEdited());
}

TEST_F(BoxList, SetRegionReadsTheLayoutRegionList) {
  TYR::tagTYRRegn table, picture;
  table.Set2(0, 0, 100, 100);
  table.kind = 3;
  picture.Set2(200, 0, 300, 50);
  picture.kind = 2;
  // Both regions are stack objects, so SetRegion must read the chain without taking ownership of
  // it.
  table.next = &picture;
  CBox list;
  list.SetRegion(&table);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetHead()->kind, 1);
  EXPECT_EQ(list.GetTail()->kind, -2);
  EXPECT_TRUE(*list.GetTail() == ITYRRect(200, 0, 300, 50));
}
