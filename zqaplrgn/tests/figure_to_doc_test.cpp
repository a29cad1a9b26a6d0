// Figure data to drawing operators.
#include <gtest/gtest.h>

#include "record_builder.h"
#include "zqaplrgn/zq_aplrgn.h"
#include "zqdocument/document.h"
#include "zqdocument/figure.h"
#include "zqdocument/page.h"

namespace {

using Op = CZqDocFigOperator;

class FigureToDoc : public ::testing::Test {
 protected:
  // Converts one figure record at (10, 20) carrying the data.
  CZqDocRegionFigure* Convert(const uint8_t* data) {
    // The record's corner is the origin of the figure data: a point (5, 6) in the data becomes
    // (15, 26) in the model.
    _APL_REGN* r = rb.Region(APL_KIND_FIGURE, 10, 20, 300, 300);
    r->extInf.figurePr = data;
    EXPECT_EQ(conv.AplrgnToZqDoc(0, &doc, r, CSize(1000, 1000), nullptr, 0), 0);
    CZqDocPage* page = doc.GetPage(0);
    // The page exists even when the record yields no region, so the region count decides between
    // the figure and null.
    return page->GetRegionCount() ? dynamic_cast<CZqDocRegionFigure*>(page->GetRegion(0)) : nullptr;
  }
  static std::vector<Op::ZqDocFigOperatorType> Types(CZqDocRegionFigure* f) {
    std::vector<Op::ZqDocFigOperatorType> out;
    for (int i = 0; i < f->GetOperatorCount(); ++i) out.push_back(f->GetOperator(i)->GetOperatorType());
    return out;
  }

  RecordBuilder rb;
  CZqDocDocument doc;
  CZqAplrgn conv;
  FigureBytes fb;
};

TEST_F(FigureToDoc, ArcTakesBoundsAndTruncatedEndPoints) {
  // The words are the operator, centre, radius and two angles in degrees. The centre moves to
  // (110, 120), so radius 50 gives bounds of 60 to 160 and 70 to 170. Angle 0 ends at (160, 120)
  // on the right and angle 90 at (110, 70) on top, as angles run upwards while y grows downwards.
  CZqDocRegionFigure* f = Convert(fb.W(5).W(100).W(100).W(50).W(0).W(90).Data());
  // The data holds just the arc; the converter puts the begin of the path before it.
  ASSERT_EQ(Types(f), (std::vector{Op::OpBeginPath, Op::OpArc}));
  auto* arc = dynamic_cast<CZqDocArc*>(f->GetOperator(1));
  CRect b = arc->GetRect();
  EXPECT_EQ(std::vector<LONG>({b.left, b.top, b.right, b.bottom}), std::vector<LONG>({60, 70, 160, 170}));
  EXPECT_EQ(arc->GetStart(), CPoint(160, 120));
  EXPECT_EQ(arc->GetEnd(), CPoint(110, 70));
}

TEST_F(FigureToDoc, OperatorsBecomeModelOperators) {
  // 2, 2, 16 stroke an open path; the following 17 only fills.
  fb.W(1).W(0).W(0).W(2).W(5).W(6).W(16).W(17);
  fb.W(3).W(2).W(1).W(1).W(2).W(2);   // poly-line of two points
  // Three points make one Bezier operator. It continues the path of the poly-line, so no second
  // OpBeginPath appears.
  fb.W(6).W(0).W(0).W(1).W(1).W(2).W(2);
  // Widths and styles are 16-bit words but colours take 32 bits. The unknown operator 77 adds
  // nothing to the list.
  fb.W(32).W(3).W(33).W(3).W(33).W(9).W(34).D(0x00FF00).W(35).D(0x0000FF).W(77);
  CZqDocRegionFigure* f = Convert(fb.Data());
  EXPECT_EQ(Types(f), (std::vector{Op::OpBeginPath, Op::OpMoveTo, Op::OpLineTo, Op::OpEndPath, Op::OpStroke,
                                   Op::OpFill, Op::OpBeginPath, Op::OpLineTo, Op::OpLineTo, Op::OpBezierTo,
                                   Op::OpSetLineWidth, Op::OpSetLineType, Op::OpSetLineType, Op::OpSetFillColor,
                                   Op::OpSetLineColor}));
  EXPECT_EQ(dynamic_cast<CZqDocLineTo*>(f->GetOperator(2))->GetPosition(), CPoint(15, 26));
  EXPECT_EQ(dynamic_cast<CZqDocFill*>(f->GetOperator(5))->GetMode(), 2);
  // The poly-line opens a path and turns both its points into lines, without a move. Its second
  // point (2, 2) lands at (12, 22).
  EXPECT_EQ(dynamic_cast<CZqDocLineTo*>(f->GetOperator(8))->GetPosition(), CPoint(12, 22));
  EXPECT_EQ(dynamic_cast<CZqDocBezierTo*>(f->GetOperator(9))->Points().back().x, 12);
  EXPECT_EQ(dynamic_cast<CZqDocSetLineWidth*>(f->GetOperator(10))->GetLineWidth(), 3);
  // Style 3 is line type 2; style 9 is line type 0.
  EXPECT_EQ(dynamic_cast<CZqDocSetLineType*>(f->GetOperator(11))->GetLineType(), 2);
  EXPECT_EQ(dynamic_cast<CZqDocSetLineType*>(f->GetOperator(12))->GetLineType(), 0);
  // Figure colours pass through with their bytes in the same order, unlike the colours of table
  // cells.
  EXPECT_EQ(dynamic_cast<CZqDocSetFillColor*>(f->GetOperator(13))->GetFillColor(), 0x00FF00u);
  EXPECT_EQ(dynamic_cast<CZqDocSetLineColor*>(f->GetOperator(14))->GetLineColor(), 0x0000FFu);
}

TEST_F(FigureToDoc, EndAndLengthLimits) {
  // Operator 255 first: a figure without operators.
  EXPECT_EQ(Convert(fb.W(255).W(1).W(0).W(0).Data())->GetOperatorCount(), 0);
}

TEST_F(FigureToDoc, OperandsPastTheLengthEndTheFigure) {
  // A move whose operands lie past the stated length, and a poly-line
  // claiming more points than there are bytes: nothing beyond is read.
  FigureBytes a;
  // Length 36 covers the 32-byte header, the operator and its x. The y is in the buffer but past
  // the length, so the operator is dropped whole.
  EXPECT_EQ(Convert(a.W(2).W(1).W(1).W(1).W(7).Data(36))->GetOperatorCount(), 0);
  CZqDocDocument d2;
  FigureBytes b;
  // The count claims 30000 points, or 120000 bytes, while the data holds a single point.
  b.W(3).W(30000).W(1).W(1);
  _APL_REGN* r = rb.Region(APL_KIND_FIGURE, 0, 0, 1, 1);
  r->next = nullptr;
  r->extInf.figurePr = b.Data();
  ASSERT_EQ(conv.AplrgnToZqDoc(0, &d2, r, CSize(10, 10), nullptr, 0), 0);
  // The region is still there, only empty. A record with a null data pointer, as in the next test,
  // gives no region at all.
  EXPECT_EQ(dynamic_cast<CZqDocRegionFigure*>(d2.GetPage(0)->GetRegion(0))->GetOperatorCount(), 0);
}

TEST_F(FigureToDoc, FigureWithoutDataAddsNoRegion) { EXPECT_EQ(Convert(nullptr), nullptr); }

}  // namespace
