// The walker's figure accessors over figure data built byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "access_apl_regn_pdf.h"
#include "text_fixture.h"

using namespace zqtest;
using zqpdf::CAccessAPL_REGN_PDF;
using zqpdf::FigurePoint;

namespace {

// Figure data: the 32-byte header (with the total length) and operators.
class FigureBytes {
 public:
  // Operators start at byte 32, after a header that stays zero except for the length Data puts in
  // its first four bytes.
  FigureBytes() : bytes_(32, 0) {}
  FigureBytes& Op(int code) { return S16(code); }
  // Low byte first; a negative value goes in as two's complement, so -60 becomes C4 FF.
  FigureBytes& S16(int v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  // Low half first, so 0x123456 is stored as 56 34 12 00.
  FigureBytes& S32(int32_t v) { return S16(v & 0xFFFF).S16(static_cast<uint32_t>(v) >> 16); }
  // The data with its length stated (by default the true one).
  const uint8_t* Data(int stated = -1) {
    const int32_t n = stated < 0 ? static_cast<int32_t>(bytes_.size()) : stated;
    // The returned pointer leads into bytes_, so the object must outlive its users, and a later
    // append may invalidate it.
    std::memcpy(bytes_.data(), &n, 4);
    return bytes_.data();
  }

 private:
  std::vector<uint8_t> bytes_;
};

class NullSink : public zqpdf::ITextSink {
 public:
  int RegisterFace(const std::string&) override { return 0; }
  void SetStyleFlags(uint32_t) override {}
};

// A figure region at (100, 200) holding the data; the walker stands on it.
struct FigurePage {
  explicit FigurePage(const uint8_t* data) {
    _APL_REGN* r = records.Picture(400);
    r->attr.kind = 4;
    r->rect = {100, 200, 300, 300};
    r->extInf.figurePr = data;
    // Comes last, since the region must be complete before the walker steps onto it. The data is
    // not copied here, so the caller's FigureBytes must outlive the page.
    walker.FirstRegion(records.First());
  }
  PageRecords records;
  NullSink sink;
  CAccessAPL_REGN_PDF walker{&sink};
};

std::vector<FigurePoint> Points(CAccessAPL_REGN_PDF& w) {
  std::vector<FigurePoint> v;
  FigurePoint p;
  while (w.GetNextPoint(&p)) v.push_back(p);
  return v;
}

}  // namespace

TEST(FigureWalk, FigureRecordWalkedOperatorByOperator) {
  FigureBytes f;
  f.Op(32).S16(3).Op(33).S16(0).Op(35).S32(0x0000FF).Op(34).S32(0x123456);
  f.Op(1).S16(10).S16(20).Op(2).S16(50).S16(20);
  // Two points of its own; the current point is counted as the first, which gives the count of 3
  // below.
  f.Op(3).S16(2).S16(50).S16(60).S16(10).S16(60);
  f.Op(16);
  f.Op(6).S16(1).S16(2).S16(3).S16(4).S16(5).S16(6);
  // Centre (40, 40), radius 30, start 170 and sweep -60; the walker adds the region's corner (100,
  // 200) to the centre.
  f.Op(5).S16(40).S16(40).S16(30).S16(170).S16(-60);
  // A count of 0 is accepted; the move after 255 lies within the stated length and must still be
  // left unread.
  f.Op(4).S16(0).Op(17).Op(255).Op(1).S16(0).S16(0);
  FigurePage page(f.Data());
  auto& w = page.walker;

  EXPECT_EQ(w.NextFigureOp(), 32);
  EXPECT_EQ(w.GetLineWidth(), 3);
  EXPECT_EQ(w.NextFigureOp(), 33);
  EXPECT_EQ(w.GetLineType(), 1);  // 0 reads as 1
  EXPECT_EQ(w.NextFigureOp(), 35);
  EXPECT_EQ(w.GetLineColor(), 0x0000FF);
  EXPECT_EQ(w.NextFigureOp(), 34);
  EXPECT_EQ(w.GetFillColor(), 0x123456);
  EXPECT_EQ(w.NextFigureOp(), 1);
  EXPECT_EQ(w.GetFigurePoint(), (FigurePoint{110, 220}));  // the record's corner added
  EXPECT_EQ(w.NextFigureOp(), 2);
  FigurePoint from, to;
  w.GetLineSegment(&from, &to);
  EXPECT_EQ(from, (FigurePoint{110, 220}));
  EXPECT_EQ(to, (FigurePoint{150, 220}));
  EXPECT_EQ(w.NextFigureOp(), 3);
  EXPECT_EQ(w.GetPointCount(), 3);  // from the current point through both points
  EXPECT_EQ(Points(w), (std::vector<FigurePoint>{{150, 220}, {150, 260}, {110, 260}}));
  EXPECT_EQ(w.GetFigurePoint(), (FigurePoint{110, 260}));
  EXPECT_EQ(w.NextFigureOp(), 16);
  EXPECT_EQ(w.GetFillFlag(), 0);
  EXPECT_EQ(w.NextFigureOp(), 6);
  EXPECT_EQ(w.GetPointCount2(), 4);
  FigurePoint p;
  // GetNextPoint2 first gives the current point; GetNextPoint3 then goes on with the first point
  // of the curve, (1, 2) plus the corner.
  ASSERT_TRUE(w.GetNextPoint2(&p));
  EXPECT_EQ(p, (FigurePoint{110, 260}));
  ASSERT_TRUE(w.GetNextPoint3(&p));
  EXPECT_EQ(p, (FigurePoint{101, 202}));
  EXPECT_EQ(w.NextFigureOp(), 5);
  FigurePoint centre;
  int radius = 0, start = 0, sweep = 0;
  EXPECT_EQ(w.GetArc(&centre, &radius, &start, &sweep), 5);
  EXPECT_EQ(centre, (FigurePoint{140, 240}));
  EXPECT_EQ(radius, 30);
  EXPECT_EQ(start, 110);  // 170 - 60: the negative sweep turned round
  EXPECT_EQ(sweep, 60);
  EXPECT_EQ(w.NextFigureOp(), 4);
  EXPECT_EQ(w.GetPointCount(), 1);  // no points of its own
  EXPECT_EQ(w.NextFigureOp(), 17);
  EXPECT_EQ(w.GetFillFlag(), 1);
  // The walk stops at 255 and stays there; the move after it is not read.
  EXPECT_EQ(w.NextFigureOp(), 255);
  EXPECT_EQ(w.NextFigureOp(), 255);
  // The arc has not moved the current point: it is still the curve's last point (5, 6) plus the
  // corner.
  EXPECT_EQ(w.GetFigurePoint(), (FigurePoint{105, 206}));  // where the curve ended
}

// The cases expect a start above -180 and up to 180, and a sweep of at most 360. A negative sweep
// is added to the start in full and then made positive: 10 and -500 give -490, brought to -130 by
// adding 360, with the sweep cut to 360. For the extreme start, -32768 plus 91 times 360 gives -8.
TEST(FigureWalk, ArcAnglesAreBroughtIntoRange) {
  struct Case {
    int a, s, start, sweep;
  } cases[] = {
      {0, 90, 0, 90},      {180, 10, 180, 10},  {-180, 10, 180, 10}, {190, 10, -170, 10},
      {-170, -30, 160, 30}, {30, 400, 30, 360}, {10, -500, -130, 360}, {-32768, 32767, -8, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    SCOPED_TRACE(c.s);
    FigureBytes f;
    f.Op(5).S16(0).S16(0).S16(5).S16(c.a).S16(c.s);
    FigurePage page(f.Data());
    ASSERT_EQ(page.walker.NextFigureOp(), 5);
    int start = 0, sweep = 0;
    page.walker.GetArc(nullptr, nullptr, &start, &sweep);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(sweep, c.sweep);
  }
}

TEST(FigureWalk, DataTheValidationRefusesOrLacksWalksAsAnEmptyFigure) {
  FigureBytes unknown, radius0, wide, type6, cut, shortPoly;
  // The move before the unknown operator 9 is valid, yet the first NextFigureOp must already give
  // 255: one bad operator voids the whole figure.
  unknown.Op(1).S16(1).S16(1).Op(9);
  radius0.Op(5).S16(0).S16(0).S16(0).S16(0).S16(90);
  wide.Op(32).S16(256);
  type6.Op(33).S16(6);
  cut.Op(1).S16(10);  // a move without its y
  shortPoly.Op(3).S16(3).S16(1).S16(1).S16(2).S16(2);  // three points announced, two there
  const uint8_t* refused[] = {unknown.Data(), radius0.Data(), wide.Data(), type6.Data(), cut.Data(), shortPoly.Data()};
  for (const uint8_t* data : refused) {
    FigurePage page(data);
    EXPECT_EQ(CAccessAPL_REGN_PDF::Validate(page.records.First()), -1);
    EXPECT_EQ(page.walker.NextFigureOp(), 255);
  }
  // No operators, no data, or another kind of region: nothing to walk.
  FigureBytes empty;
  FigurePage header(empty.Data());
  EXPECT_EQ(header.walker.NextFigureOp(), 255);
  FigurePage none(nullptr);
  EXPECT_EQ(none.walker.NextFigureOp(), 255);
  FigureBytes line;
  line.Op(1).S16(1).S16(1);
  FigurePage picture(line.Data());
  picture.records.First()->attr.kind = 3;
  // FirstRegion already ran in the constructor, when the kind was still 4, so it is called again
  // for the walker to see the change.
  ASSERT_TRUE(picture.walker.FirstRegion(picture.records.First()));
  EXPECT_EQ(picture.walker.NextFigureOp(), 255);

  // A stated length shorter than the bytes ends the walk there.
  FigureBytes two;
  two.Op(1).S16(1).S16(1).Op(2).S16(9).S16(9);
  // 38 bytes are the header and one move (32 + 3 * 2); the line after it lies beyond the stated
  // end.
  FigurePage shorter(two.Data(38));
  EXPECT_EQ(shorter.walker.NextFigureOp(), 1);
  EXPECT_EQ(shorter.walker.NextFigureOp(), 255);
}

TEST(FigureWalk, AnotherRegionStartsItsOwnWalk) {
  FigureBytes a, b;
  a.Op(1).S16(1).S16(2).Op(2).S16(3).S16(4);
  b.Op(34).S32(7);
  PageRecords records;
  for (const uint8_t* data : {a.Data(), b.Data()}) {
    _APL_REGN* r = records.Picture(400);
    r->attr.kind = 4;
    r->extInf.figurePr = data;
  }
  NullSink sink;
  CAccessAPL_REGN_PDF w(&sink);
  ASSERT_TRUE(w.FirstRegion(records.First()));
  EXPECT_EQ(w.NextFigureOp(), 1);
  ASSERT_TRUE(w.NextRegion());
  EXPECT_EQ(w.NextFigureOp(), 34);
  EXPECT_EQ(w.GetFillColor(), 7);
  // The first figure's move to (1, 2) must not carry over as the current point of this one.
  EXPECT_EQ(w.GetFigurePoint(), (FigurePoint{0, 0}));
  EXPECT_EQ(w.NextFigureOp(), 255);
  EXPECT_FALSE(w.NextRegion());
  EXPECT_EQ(w.NextFigureOp(), 255);
}
