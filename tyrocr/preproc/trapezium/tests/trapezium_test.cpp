#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "preproc/trapezium/DetTrapezium.h"
#include "preproc/trapezium/HoughTrns.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRDib.h"
#include "velko/testing/EngineTest.h"

namespace {

struct DibFree {
  void operator()(BITMAPINFOHEADER* p) const { TYR2MemFree(p); }
};
using Dib = std::unique_ptr<BITMAPINFOHEADER, DibFree>;

class TrapeziumTest : public EngineThreadTest {
 protected:
  static unsigned char* Row(BITMAPINFOHEADER* d, int y) {
    return GetDIBBitsPtr(d) + static_cast<ptrdiff_t>(y) * TYRDibLineBytes(d);
  }
  IMem* mem = nullptr;
};

struct Pt {
  double x, y;
};

// Whether (x, y) lies inside the convex polygon (corners in order).
bool Inside(const std::vector<Pt>& poly, double x, double y) {
  bool neg = false, pos = false;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
    const double c = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    (c < 0 ? neg : pos) |= c != 0;
  }
  return !(neg && pos);
}

}  // namespace

TEST_F(TrapeziumTest, TransToRectIdentityAndHalfTurn) {
  for (int bits : {8, 24, 32}) {
    const int w = 23, h = 17;
    Dib src(TYRCreateDIBArea(mem, w, h, bits));
    const int bpp = bits / 8;
    std::mt19937 rng(bits);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * bpp; ++x) Row(src.get(), y)[x] = static_cast<unsigned char>(rng());
    DetTrapezium det;
    TyrVector page;  // the corners as Do reports an upright page
    const int pageCorners[8] = {w - 1, h - 1, 0, h - 1, w - 1, 0, 0, 0};
    std::copy_n(pageCorners, 8, page.v);
    Dib same(det.TransToRect(nullptr, page, src.get()));
    TyrVector reversed;
    const int reversedCorners[8] = {0, 0, w - 1, 0, 0, h - 1, w - 1, h - 1};
    std::copy_n(reversedCorners, 8, reversed.v);
    Dib turned(det.TransToRect(nullptr, reversed, src.get()));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < std::min(bpp, 3); ++c) {
          ASSERT_EQ(Row(same.get(), y)[x * bpp + c], Row(src.get(), y)[x * bpp + c]) << bits << " " << x << "," << y;
          ASSERT_EQ(Row(turned.get(), y)[x * bpp + c], Row(src.get(), h - 1 - y)[(w - 1 - x) * bpp + c])
              << bits << " " << x << "," << y;
        }
  }
  Dib mono(TYRCreateDIBArea(mem, 8, 8, 1));
  DetTrapezium det;
  try {
    det.TransToRect(nullptr, TyrVector{}, mono.get());
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 0x10000);
  }
}

TEST_F(TrapeziumTest, TransToRectPaintsOutsideWhite) {
  // A quadrilateral reaching past the source: the outside is white.
  Dib src(TYRCreateDIBArea(mem, 40, 40, 8));
  DetTrapezium det;
  TyrVector c;
  const int corners[8] = {79, 79, -40, 79, 79, -40, -40, -40};
  std::copy_n(corners, 8, c.v);
  Dib out(det.TransToRect(nullptr, c, src.get()));
  EXPECT_EQ(Row(out.get(), 0)[0], 255);
  EXPECT_EQ(Row(out.get(), 20)[20], 0);
}

TEST_F(TrapeziumTest, HoughRefusesBadParameters) {
  Dib edges(TYRCreateDIBArea(mem, 50, 50, 8));
  LineSegment out[4];
  for (auto [rho, angles, threshold] : {std::tuple{0, 180, 10}, {2, 0, 10}, {2, 180, 0}}) {
    try {
      HoughTrns(mem, out, rho, angles, threshold, 10, 2, edges.get(), nullptr);
      FAIL();
    } catch (const TYRException& e) {
      EXPECT_EQ(e.No(), 2);
    }
  }
}

TEST_F(TrapeziumTest, HoughFindsLongLinesAndClearsThem) {
  // A horizontal and a vertical line crossing, with short marks that no
  // segment may take.
  Dib edges(TYRCreateDIBArea(mem, 400, 300, 8));
  for (int x = 20; x < 380; ++x) Row(edges.get(), 150)[x] = 255;
  for (int y = 40; y < 280; ++y) Row(edges.get(), y)[300] = 255;
  for (int i = 0; i < 40; ++i) Row(edges.get(), 30 + i)[50 + (i * 7) % 13] = 255;
  std::unique_ptr<LineSegment[]> out(new LineSegment[kTYRHoughMaxSegments]);
  const int n = HoughTrns(mem, out.get(), 1, 180, 50, 200, 10, edges.get(), nullptr);
  ASSERT_EQ(n, 2);
  std::sort(out.get(), out.get() + 2, [](const LineSegment& a, const LineSegment& b) { return a.x1 < b.x1; });
  EXPECT_EQ(std::vector<int>({out[0].x1, out[0].y1, out[0].x2, out[0].y2}), std::vector<int>({20, 150, 379, 150}));
  // Equal x: the second end comes first.
  EXPECT_EQ(out[1].x1, 300);
  EXPECT_EQ(out[1].x2, 300);
  EXPECT_EQ(std::min(out[1].y1, out[1].y2), 40);
  EXPECT_EQ(std::max(out[1].y1, out[1].y2), 279);
  int left = 0;
  for (int x = 20; x < 380; ++x) left += Row(edges.get(), 150)[x] != 0;
  for (int y = 40; y < 280; ++y) left += Row(edges.get(), y)[300] != 0;
  EXPECT_EQ(left, 0);
}

TEST_F(TrapeziumTest, FindsCornersOfPhotographedPage) {
  // A light page on a dark table, turned and in perspective; with and
  // without a light card on the table above the page, whose edges the edge
  // check drops (dark on both sides), and with no resolution in the header.
  struct Case {
    bool strayRule;
    int ppm;
  };
  for (const Case& k : {Case{false, 11811}, Case{true, 11811}, Case{false, 0}}) {
    const int w = 800, h = 600;
    Dib img(TYRCreateDIBArea(mem, w, h, 8));
    img->biXPelsPerMeter = img->biYPelsPerMeter = k.ppm;
    const std::vector<Pt> quad = {{150, 100}, {650, 80}, {700, 520}, {120, 500}};
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int base = Inside(quad, x + 0.5, y + 0.5) ? 215 : 40;
        Row(img.get(), y)[x] = static_cast<unsigned char>(base + static_cast<int>(rng() % 11) - 5);
      }
    if (k.strayRule)
      for (int y = 15; y < 45; ++y)
        for (int x = 340; x < 520; ++x) Row(img.get(), y)[x] = 215;
    // The card's edges are shorter than the default minimum segment length.
    int params[13];
    std::copy_n(g_nDefaultParams, 13, params);
    params[5] = 150;
    DetTrapezium det(k.strayRule ? params : nullptr);
    TyrVector c;
    ASSERT_EQ(det.Do(c, img.get()), 4) << k.strayRule << " " << k.ppm;
    // First: greatest row and column; then greatest row, least column; least
    // row, greatest column; least row and column.
    const Pt expected[4] = {{700, 520}, {120, 500}, {650, 80}, {150, 100}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(c[2 * i], expected[i].x, 3) << "corner " << i << " case " << k.strayRule << " " << k.ppm;
      EXPECT_NEAR(c[2 * i + 1], expected[i].y, 3) << "corner " << i << " case " << k.strayRule << " " << k.ppm;
    }
    if (k.strayRule) {
      // Without the edge check the card is taken for the top edge.
      DetTrapezium unchecked(params);
      unchecked.SetDLineSideBrightness(0, 0);
      TyrVector u;
      unchecked.Do(u, img.get());
      EXPECT_LT(u[5], 50);
    }
  }
}

TEST_F(TrapeziumTest, TooSmallImages) {
  Dib tiny(TYRCreateDIBArea(mem, 5, 40, 8));
  Dib small(TYRCreateDIBArea(mem, 32, 40, 8));
  DetTrapezium det;
  TyrVector c;
  LineSegment lines[4];
  for (int which = 0; which < 2; ++which) {
    try {
      if (which == 0)
        det.Do(c, tiny.get());
      else
        det.Do(c, 20, lines, 2, lines + 2, 2, small.get());
      FAIL();
    } catch (const TYRException& e) {
      EXPECT_EQ(e.No(), 18);
    }
  }
}

TEST_F(TrapeziumTest, GroupedLineMeanAngleRoundsNegativeSumsTowardZero) {
  // A level segment (0 mrad) and one just below level (3141 mrad, added to
  // the line as -1): the angle sum -1 over 2 segments gives the mean
  // (-1 + 1) / 2 = 0, so a segment at 99 mrad is within the 100 mrad
  // tolerance and joins (it would not against a mean of -1).
  Dib image(TYRCreateDIBArea(mem, 1200, 400, 8));
  const LineSegment segments[] = {{0, 100, 1000, 100}, {0, 101, 1000, 99}, {0, 101, 1000, 200}};
  LineSegment out[3 + 5];
  int horizontal = 0, vertical = 0;
  EXPECT_EQ(GroupLines(100, mem, out, &horizontal, &vertical, image.get(), segments, 3, 100), 1);
  EXPECT_EQ(horizontal, 1);
  EXPECT_EQ(vertical, 0);
}
