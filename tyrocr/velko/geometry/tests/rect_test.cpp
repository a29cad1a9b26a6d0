/*
 * Pins down the arithmetic of the rectangle classes: edges and sizes, overlap and inclusion,
 * clipping, rounded division, quarter turns, unions, the record with position and size, and the
 * XML form. Many cases are tables of input and expected edges, compared by ExpectEdges, which
 * checks the derived width and height as well. The tests that expect exceptions or use XML run in
 * the SetUpThread fixture.
 */
#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include "../../core/tests/thread_fixture.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRXml.h"
#include "velko/geometry/TYRRect.h"

using TYR::ITYRRect;

namespace {
struct Edges {
  int l, t, r, b;
};
// The sizes are plain differences of the edges, so an inverted rectangle is expected to report a
// negative one.
void ExpectEdges(const ITYRRect& rect, Edges e) {
  EXPECT_EQ(rect.Left(), e.l);
  EXPECT_EQ(rect.Top(), e.t);
  EXPECT_EQ(rect.Right(), e.r);
  EXPECT_EQ(rect.Bottom(), e.b);
  EXPECT_EQ(rect.Width(), e.r - e.l);
  EXPECT_EQ(rect.Height(), e.b - e.t);
}
}  // namespace

TEST(Rect, SizesAndInsideAtTheEdges) {
  const ITYRRect r(10, 20, 30, 50);
  EXPECT_EQ(r.Width(), 20);
  EXPECT_EQ(r.Height(), 30);
  EXPECT_EQ(r.Area(), 600);
  // The left and top edges belong to the rectangle, the right and bottom ones do not: x runs from
  // 10 to 29.
  const struct {
    int x, y;
    bool inside;
  } points[] = {{10, 20, true}, {29, 49, true}, {30, 20, false}, {10, 50, false}, {9, 25, false}};
  for (const auto& p : points) EXPECT_EQ(r.IsInside(p.x, p.y), p.inside) << p.x << "," << p.y;
}

TEST(Rect, OverlapAndInclusionTable) {
  const ITYRRect a(0, 0, 10, 10);
  const struct {
    Edges other;
    bool overlap, include;
  } cases[] = {
      {{10, 0, 20, 10}, false, false},  // shares the right edge
      {{0, 10, 10, 20}, false, false},  // shares the bottom edge
      {{9, 9, 20, 20}, true, false},    // one pixel in common
      {{0, 0, 10, 10}, true, true},     // itself
      {{2, 2, 5, 5}, true, true},
      {{-5, 2, 5, 5}, true, false},
      {{20, 20, 30, 30}, false, false},
  };
  for (const auto& c : cases) {
    const ITYRRect o(c.other.l, c.other.t, c.other.r, c.other.b);
    EXPECT_EQ(a.IsOverlap(o), c.overlap) << c.other.l << "," << c.other.t;
    // Overlap must not depend on which rectangle is asked; inclusion may, so it is asked one way.
    EXPECT_EQ(o.IsOverlap(a), c.overlap);
    EXPECT_EQ(a.IsInclude(o), c.include);
  }
}

TEST(Rect, IsIncludeExIsStrictlyMoreThanTheShare) {
  const ITYRRectBase base(0, 0, 10, 10);
  // n is in per mille of the other rectangle's area. {4, 0, 14, 10} has 60 of its 100 inside,
  // which is 600 per mille: enough for 500, not for 600.
  const struct {
    Edges r;
    int n;
    bool result;
  } cases[] = {
      {{5, 0, 15, 10}, 500, false},  // exactly half inside
      {{4, 0, 14, 10}, 500, true},   // 60 per cent
      {{4, 0, 14, 10}, 600, false},
      {{10, 0, 20, 10}, 0, false},  // touching: empty intersection
      {{0, 0, 10, 10}, 999, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(base.IsIncludeEx(ITYRRect(c.r.l, c.r.t, c.r.r, c.r.b), c.n), c.result) << c.r.l << " " << c.n;
}

TEST(Rect, MeetClipsAndCollapsesOntoTheBounds) {
  ITYRRectBase r(50, 50, 60, 60);
  // The two do not meet. Each edge is clamped into 0..40, which leaves an empty rectangle at the
  // corner and not an inverted one.
  r.Meet(ITYRRect(0, 0, 40, 40));
  ExpectEdges(r, {40, 40, 40, 40});
  ITYRRect s(-5, 5, 25, 15);
  ITYRRectBase::Meet(s, 0, 0, 20, 20);
  ExpectEdges(s, {0, 5, 20, 15});
}

TEST(Rect, DivisionAddsHalfTheDivisorThenTruncates) {
  // With n = 2, 3 gives (3 + 1) / 2 = 2 and -3 gives (-3 + 1) / 2 = -1; with n = 3, -7 gives (-7 +
  // 1) / 3 = -2.
  const struct {
    Edges in;
    int n;
    Edges out;
  } cases[] = {
      {{3, 0, 8, 0}, 2, {2, 0, 4, 0}},
      {{-3, -4, 1, 2}, 2, {-1, -1, 1, 1}},
      {{10, 11, 14, 15}, 4, {3, 3, 4, 4}},
      {{-7, 0, 7, 0}, 3, {-2, 0, 2, 0}},
  };
  for (const auto& c : cases) {
    ITYRRect r(c.in.l, c.in.t, c.in.r, c.in.b);
    r /= c.n;
    ExpectEdges(r, c.out);
  }
}

TEST_F(SetUpThread, RectDivisionByZeroIsRefused) {
  ITYRRect r(1, 2, 3, 4);
  EXPECT_THROW(r /= 0, TYRException);
  // One zero among the two arguments is enough for the refusal.
  EXPECT_THROW(r.Divide(1, 0), TYRException);
}

TEST(Rect, TurnsAreInverse) {
  const Edges start{10, 20, 40, 60};
  const struct {
    // The turn happens inside an area 100 wide and 200 high. For 1 the new left is 200 - 60 = 140
    // and the new top is the old left, 10; for 3 the new top is 100 - 40 = 60. 0 and 7 change
    // nothing.
    int dir;
    Edges out;
  } cases[] = {{1, {140, 10, 180, 40}}, {2, {60, 140, 90, 180}}, {3, {20, 60, 60, 90}}, {0, start}, {7, start}};
  for (const auto& c : cases) {
    ITYRRect r(start.l, start.t, start.r, start.b);
    r.Rotate(c.dir, 100, 200);
    ExpectEdges(r, c.out);
  }
  ITYRRect r(start.l, start.t, start.r, start.b);
  // After a quarter turn the area is 200 wide and 100 high, so the turn back needs the sizes
  // swapped.
  r.Rotate(1, 100, 200).Rotate(3, 200, 100);
  ExpectEdges(r, start);
  r.Rotate(2, 100, 200).Rotate(2, 100, 200);
  ExpectEdges(r, start);
}

TEST(Rect, ComparisonsWithNumbersRecordsAndRects) {
  const ITYRRect thin(0, 0, 0, 5);
  // No width is enough to equal 0, although the height is 5.
  EXPECT_TRUE(thin == 0);
  EXPECT_FALSE(thin != 0);
  EXPECT_TRUE(ITYRRect(0, 0, 3, 4) != 0);
  // The record holds x, y, width and height, so the right edge is 1 + 3 = 4 and the bottom 2 + 4 =
  // 6.
  const _TYR_RECT rec{1, 2, 3, 4};
  const ITYRRect r(&rec);
  ExpectEdges(r, {1, 2, 4, 6});
  EXPECT_TRUE(r == rec);
  EXPECT_TRUE(r == ITYRRect(1, 2, 4, 6));
  EXPECT_TRUE(r != ITYRRect(1, 2, 4, 7));
  const _TYR_RECT negative{-2, -3, 4, 5};
  ExpectEdges(ITYRRect(&negative), {-2, -3, 2, 2});
  ExpectEdges(ITYRRect(static_cast<const _TYR_RECT*>(nullptr)), {0, 0, 0, 0});

  const ITYRRect far(70000, 1, 70010, 2);
  const _TYR_RECT cut = far;
  // The record's x has 16 bits, so 70000 is cut to 4464, while the width of 10 still fits.
  EXPECT_EQ(cut.x, static_cast<int16_t>(70000 & 0xFFFF));
  EXPECT_EQ(cut.width, 10);
}

TEST(Rect, UnionRulesOfBothForms) {
  ITYRRect zero;
  // A rectangle that is still zero takes over the other one, so the origin is not drawn into the
  // union.
  zero += ITYRRect(5, 6, 7, 8);
  ExpectEdges(zero, {5, 6, 7, 8});
  zero += ITYRRect(100, 100, 100, 100);  // a point adds nothing
  ExpectEdges(zero, {5, 6, 7, 8});
  zero += ITYRRect(0, 7, 6, 20);
  ExpectEdges(zero, {0, 6, 7, 20});

  const _TYR_RECT none{50, 50, 0, 0};
  ITYRRect r(1, 1, 3, 3);
  r += none;
  ExpectEdges(r, {1, 1, 3, 3});
  ITYRRect point;
  point = 9;
  point += none;  // left = right and top = bottom: takes even an empty record
  ExpectEdges(point, {50, 50, 50, 50});
  // A height of 0 alone does not make a record empty: its edges (0, 2, 10, 2) widen r from (1, 1,
  // 3, 3).
  const _TYR_RECT wide{0, 2, 10, 0};
  r += wide;
  ExpectEdges(r, {0, 1, 10, 3});
}

TEST(Rect, EdgeSettersKeepTheInvariant) {
  ITYRRect r(10, 10, 20, 30);
  // Left moves the whole rectangle and keeps its width of 10, while Right below moves one edge and
  // changes the width.
  r.Left(0);
  ExpectEdges(r, {0, 10, 10, 30});
  r.Right(15);
  ExpectEdges(r, {0, 10, 15, 30});
  r.MoveY1To(20);
  ExpectEdges(r, {0, 20, 15, 30});
  r.Height(4);
  ExpectEdges(r, {0, 20, 15, 24});
  r.Inflate(2, 1);
  ExpectEdges(r, {-2, 19, 17, 25});
  r.Shift(2, -19);
  ExpectEdges(r, {0, 0, 19, 6});
  r *= 2;
  ExpectEdges(r, {0, 0, 38, 12});
  // Set takes a position and a size, Set2 below the four edges; there the right edge 4 lies before
  // the left edge 5.
  r.Set(1, 2, 3, 4);
  ExpectEdges(r, {1, 2, 4, 6});
  EXPECT_TRUE(r.IsNormal());
  r.Set2(5, 5, 4, 5);
  EXPECT_FALSE(r.IsValid());
}

TEST_F(SetUpThread, RectXmlRoundTrip) {
  TYRXmlDocument doc;
  const TYRRect r(3, 4, 8, 10);
  // A null name gives the element the class name. The attributes hold sizes, not far edges: w is 8
  // - 3 = 5.
  auto* node = static_cast<TYRXmlNode*>(r.ToXml(&doc, nullptr));
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->name(), "TYRRect");
  const char* names[] = {"x", "y", "w", "h"};
  const char* values[] = {"3", "4", "5", "6"};
  int i = 0;
  for (const TYRXmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute(), ++i) {
    ASSERT_LT(i, 4);
    EXPECT_STREQ(a->name(), names[i]);
    EXPECT_STREQ(a->value(), values[i]);
  }
  EXPECT_EQ(i, 4);
  TYRRect back;
  back.FromXml(node);
  ExpectEdges(back, {3, 4, 8, 10});
  auto* named = static_cast<TYRXmlNode*>(r.ToXml(&doc, u"Area"));
  EXPECT_STREQ(named->name(), "Area");

  // Missing attributes read as 0; trailing text after the digits is ignored.
  char text[] = "<R x=\"12px\" h=\"-3\"/>";
  TYRXmlDocument in;
  // rapidxml parses in place and writes into the text, so it needs a writable array that lives as
  // long as the document.
  in.parse<0>(text);
  back.FromXml(in.first_node());
  ExpectEdges(back, {12, 0, 12, -3});
}

// A rectangle whose edges, far ones included, leave +-2^29 is refused, so
// that unions of read rectangles stay within int.
TEST_F(SetUpThread, XmlRectOutsideTheIntRangeIsRefused) {
  // In the accepted case the far edges are 536870910 + 1 and -536870910 - 1, each still one short
  // of 2^29 = 536870912 in size.
  const struct {
    const char* text;
    bool read;
  } cases[] = {
      {"<R x=\"2147483647\" y=\"0\" w=\"1\" h=\"1\"/>", false},
      {"<R x=\"0\" y=\"-2147483648\" w=\"1\" h=\"-1\"/>", false},
      {"<R x=\"4294967296\" w=\"0\"/>", false},
      {"<R x=\"1\" w=\"99999999999999999999999\"/>", false},
      {"<R x=\"2147483646\" y=\"0\" w=\"1\" h=\"1\"/>", false},
      {"<R x=\"536870910\" y=\"-536870910\" w=\"1\" h=\"-1\"/>", true},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    TYRXmlDocument in;
    in.parse<0>(text.data());
    TYRRect r(1, 2, 3, 4);
    int code = 0;
    try {
      r.FromXml(in.first_node());
    } catch (const TYRException& e) {
      code = e.No();
    }
    // A refusal must also leave the old edges 1, 2, 3, 4 untouched.
    EXPECT_EQ(code, c.read ? 0 : 0x10003) << c.text;
    if (c.read) ExpectEdges(r, {536870910, -536870910, 536870911, -536870911});
    else ExpectEdges(r, {1, 2, 3, 4});
  }
}

TEST_F(SetUpThread, RectHVCarriesTheDirection) {
  TYRRectHV h;
  EXPECT_TRUE(h.IsHorizontal());
  const TYRRectHV v(1, 2, 3, 4, false);
  const TYRRectHV copy(&v);
  EXPECT_FALSE(copy.IsHorizontal());
  ExpectEdges(copy, {1, 2, 3, 4});
  // The cast picks the pointer constructor; null gives an empty, horizontal rectangle.
  const TYRRectHV none(static_cast<const TYRRectHV*>(nullptr));
  EXPECT_TRUE(none.IsHorizontal());
  EXPECT_TRUE(none.IsEmpty());
}
