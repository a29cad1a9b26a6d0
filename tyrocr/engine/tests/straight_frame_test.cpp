// The straight copy of a skewed page and the rectangles that cross between
// page and copy: ink of the page lands in the copy where the mapping puts
// it, and a straight rectangle handed to the page as its upright box comes
// back as itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/StraightFrame.h"
#include "jchar/layout/TYRRegn.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRBinary.h"

namespace {
using engine::StraightFrame;

struct Page {
  std::vector<unsigned char> bits;
  TYR::tagTYR_IMAGE image;
  Page(int w, int h) : bits(static_cast<size_t>((w + 31) / 32 * 4) * h, 0) {
    image.bits = bits.data();
    image.width = w;
    image.height = h;
    image.bytesPerRow = (w + 31) / 32 * 4;
  }
  void Block(const TYR::ITYRRect& r) {
    for (int y = r.Top(); y < r.Bottom(); ++y)
      for (int x = r.Left(); x < r.Right(); ++x) bits[static_cast<size_t>(y) * image.bytesPerRow + x / 8] |= 0x80 >> (x % 8);
  }
};

double Radians(double degrees) { return degrees * M_PI / 180; }

// The centre of the ink inside a rectangle and its amount.
struct Ink {
  double x = 0, y = 0;
  int n = 0;
};
Ink InkIn(const TYR::tagTYR_IMAGE& im, const TYR::ITYRRect& r) {
  Ink ink;
  for (int y = std::max(r.Top(), 0); y < std::min(r.Bottom(), im.height); ++y)
    for (int x = std::max(r.Left(), 0); x < std::min(r.Right(), im.width); ++x)
      if ((im.bits[static_cast<size_t>(y) * im.bytesPerRow + x / 8] >> (7 - x % 8)) & 1) ink.x += x, ink.y += y, ++ink.n;
  if (ink.n > 0) ink.x /= ink.n, ink.y /= ink.n;
  return ink;
}

// Squares of ink near the corners and the middle of a wide page, turned
// straight by angles either way: each square's ink lies in the copy
// centred on the square mapped there, none is lost or smeared, and the
// mapped square boxed on the page again holds the square.
TEST(StraightFrame, InkLandsWhereTheMappingPutsIt) {
  constexpr int kW = 2480, kH = 1600;
  const TYR::ITYRRect squares[] = {{60, 60, 104, 104}, {2380, 70, 2424, 114}, {1200, 780, 1244, 824},
                                   {80, 1480, 124, 1524}, {2350, 1500, 2394, 1544}};
  for (double degrees : {0.3, -0.6, 1.5, -3.0}) {
    SCOPED_TRACE(degrees);
    Page page(kW, kH);
    for (const auto& s : squares) page.Block(s);
    TYR::tagTYR_IMAGE straight;
    StraightFrame::Straighten(IMem::Create(), page.image, Radians(degrees), &straight);
    ASSERT_NE(straight.bits, nullptr);
    EXPECT_EQ(straight.width, kW);
    EXPECT_EQ(straight.height, kH);
    int total = 0;
    for (const auto& s : squares) {
      const TYR::ITYRRect there = StraightFrame::ToStraight(s, Radians(degrees), kW, kH);
      const Ink ink = InkIn(straight, TYR::ITYRRect(there.Left() - 10, there.Top() - 10, there.Right() + 10,
                                                    there.Bottom() + 10));
      EXPECT_NEAR(ink.x, (there.Left() + there.Right() - 1) / 2.0, 1.5);
      EXPECT_NEAR(ink.y, (there.Top() + there.Bottom() - 1) / 2.0, 1.5);
      EXPECT_NEAR(ink.n, s.Area(), s.Area() / 10);
      total += ink.n;
      const TYR::ITYRRect back = StraightFrame::ToPage(there, Radians(degrees), kW, kH);
      EXPECT_TRUE(back.IsInclude(s)) << back.Left() << "," << back.Top() << " " << back.Right() << "," << back.Bottom();
    }
    EXPECT_EQ(InkIn(straight, TYR::ITYRRect(0, 0, kW, kH)).n, total);
    TYR2MemFree(straight.bits);
  }
}

// Every pixel of the copy, the white stretches passed over byte by byte
// included, is the bilinear vote of the four page pixels around the point
// the turn puts there: sparse single pixels and thin strokes on pages whose
// width is no multiple of 8, turned both ways.
TEST(StraightFrame, EveryPixelIsTheVoteOfItsFourPagePixels) {
  for (const int w : {301, 1203}) {
    const int h = 257;
    Page page(w, h);
    unsigned seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000003u; };
    for (int i = 0; i < w * h / 200; ++i) {
      const int x = static_cast<int>(next() % w), y = static_cast<int>(next() % h);
      page.Block(TYR::ITYRRect(x, y, x + 1, y + 1));
    }
    page.Block(TYR::ITYRRect(0, 100, w, 101));              // a hair line across
    page.Block(TYR::ITYRRect(w - 1, 0, w, h));              // the last column
    page.Block(TYR::ITYRRect(w / 2, 10, w / 2 + 3, 240));  // a thin stroke down
    for (double degrees : {0.25, -0.7, 1.5, -4.0}) {
      SCOPED_TRACE(degrees);
      const double a = Radians(degrees);
      TYR::tagTYR_IMAGE straight;
      StraightFrame::Straighten(IMem::Create(), page.image, a, &straight);
      auto black = [&](int64_t x, int64_t y) -> int {
        if (x < 0 || x >= w || y < 0 || y >= h) return 0;
        return (page.bits[static_cast<size_t>(y) * page.image.bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
      };
      const double c = std::cos(a), s = std::sin(a);
      const int cx = w / 2, cy = h / 2, px = (w - 1) / 2, py = (h - 1) / 2;
      const auto du = static_cast<int64_t>(std::llround(c * 65536)), dv = static_cast<int64_t>(std::llround(-s * 65536));
      int wrong = 0;
      for (int y = 0; y < h; ++y) {
        auto U = static_cast<int64_t>(std::llround(((0 - cx) * c + (y - cy) * s + px) * 65536));
        auto V = static_cast<int64_t>(std::llround((-(0 - cx) * s + (y - cy) * c + py) * 65536));
        for (int x = 0; x < w; ++x, U += du, V += dv) {
          const int64_t iu = U >> 16, iv = V >> 16;
          const int fu = static_cast<int>((U >> 8) & 255), fv = static_cast<int>((V >> 8) & 255);
          const int sum = black(iu, iv) * (256 - fu) * (256 - fv) + black(iu + 1, iv) * fu * (256 - fv) +
                          black(iu, iv + 1) * (256 - fu) * fv + black(iu + 1, iv + 1) * fu * fv;
          const int want = sum >= 32768 ? 1 : 0;
          const int got = (straight.bits[static_cast<size_t>(y) * straight.bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
          wrong += want != got;
        }
      }
      EXPECT_EQ(wrong, 0) << w;
      TYR2MemFree(straight.bits);
    }
  }
}

// The straight copy of a page image is kept: asked again for the same
// image, or for an image of the page made anew with the same bits (at
// another address), the frame gives the copy it made; an image with other
// bits gets a copy of its own, and the frame keeps two.
TEST(StraightFrame, CopiesAreKeptForTheSameBits) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  {
    Page page(800, 600);
    page.Block(TYR::ITYRRect(100, 100, 700, 140));
    TYRBinary owner;
    owner.SetDIB(&page.image, 11811);
    StraightFrame frame;
    frame.SetAngle(&owner, Radians(1.0));
    IMem* mem = IMem::Create();
    const TYR::tagTYR_IMAGE* first = frame.Copy(mem, &owner, &page.image);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(frame.Copy(mem, &owner, &page.image), first);
    Page again(800, 600);  // the same bits made anew
    again.Block(TYR::ITYRRect(100, 100, 700, 140));
    EXPECT_EQ(frame.Copy(mem, &owner, &again.image), first);
    Page other(800, 600);
    other.Block(TYR::ITYRRect(100, 300, 700, 340));
    const TYR::tagTYR_IMAGE* second = frame.Copy(mem, &owner, &other.image);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_GT(InkIn(*second, TYR::ITYRRect(80, 280, 720, 360)).n, 0);
    EXPECT_EQ(InkIn(*second, TYR::ITYRRect(80, 80, 720, 160)).n, 0);
    EXPECT_EQ(frame.Copy(mem, &owner, &again.image), first);
    frame.SetAngle(&owner, 0.0);  // straight: no copy
    EXPECT_EQ(frame.Copy(mem, &owner, &page.image), nullptr);
  }
  TYRTermVelko();
}

// A rectangle of the copy, boxed on the page and mapped back, is itself
// within a pixel or two; the whole page stays the whole page; a thin page
// rectangle that is no such box maps to the box of its turned corners.
TEST(StraightFrame, RectanglesCrossBothWays) {
  constexpr int kW = 2480, kH = 3508;
  const double a = Radians(1.2);
  const TYR::ITYRRect straightOnes[] = {{240, 300, 2240, 344}, {1900, 240, 1944, 3200}, {300, 1000, 1100, 1900}};
  for (const auto& r : straightOnes) {
    const TYR::ITYRRect box = StraightFrame::ToPage(r, a, kW, kH);
    EXPECT_GT(box.Height(), r.Height());
    const TYR::ITYRRect back = StraightFrame::ToStraight(box, a, kW, kH);
    EXPECT_LE(std::abs(back.Left() - r.Left()), 2);
    EXPECT_LE(std::abs(back.Top() - r.Top()), 2);
    EXPECT_LE(std::abs(back.Right() - r.Right()), 2);
    EXPECT_LE(std::abs(back.Bottom() - r.Bottom()), 2);
  }
  const TYR::ITYRRect whole(0, 0, kW, kH);
  EXPECT_TRUE(StraightFrame::ToStraight(whole, a, kW, kH) == whole);
  const TYR::ITYRRect thin(200, 500, 2200, 520);
  const TYR::ITYRRect turned = StraightFrame::ToStraight(thin, a, kW, kH);
  EXPECT_GE(turned.Height(), 20 + 40);  // 2000 pixels at 1.2 degrees rise by about 42
  EXPECT_LE(turned.Height(), 20 + 44);
}

// Boxes at the copy's edges and corners (the regions and characters of a
// picture that reaches the sheet's edges) come to the page as boxes on it:
// their turned corners reach past the page's edge, where nothing of the
// page lies. A region list and a candidate chain are mapped alike.
TEST(StraightFrame, BoxesAtTheEdgesStayOnThePage) {
  constexpr int kW = 1800, kH = 1400;
  const TYR::ITYRRect edges[] = {{0, 0, 40, 30},       {900, 0, 960, 12},    {1760, 0, 1800, 50}, {0, 700, 10, 760},
                                 {1790, 600, 1800, 640}, {0, 1380, 300, 1400}, {1700, 1390, 1800, 1400},
                                 {0, 0, kW, 8}};
  for (const double degrees : {1.2, -1.5, 3.0}) {
    SCOPED_TRACE(degrees);
    for (const auto& r : edges) {
      const TYR::ITYRRect box = StraightFrame::ToPage(r, Radians(degrees), kW, kH);
      EXPECT_TRUE(TYR::ITYRRect(0, 0, kW, kH).IsInclude(box))
          << box.Left() << "," << box.Top() << " " << box.Right() << "," << box.Bottom();
      EXPECT_GE(box.Width(), 1);
      EXPECT_GE(box.Height(), 1);
    }
    TYR::tagTYRRegn region;
    region.Set2(0, 0, 40, 30);
    StraightFrame::ToPage(&region, Radians(degrees), kW, kH);
    EXPECT_GE(std::min(region.Left(), region.Top()), 0);
    TYR::tagITYRCandInf record(TYR::ITYRRect(1760, 1380, 1800, 1400));
    StraightFrame::ToPage(&record, Radians(degrees), kW, kH);
    EXPECT_LE(record.Right(), kW);
    EXPECT_LE(record.Bottom(), kH);
  }
}

}  // namespace
