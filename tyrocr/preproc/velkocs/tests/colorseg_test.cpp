// Colour segmentation: text-like bar regions give boxes, flat pages none.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "preproc/velkocs/ColorSegmentation.h"
#include "preproc/velkocs/VelkoCsKinds.h"
#include "velko/core/IMem.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRDib.h"
#include "velko/testing/EngineTest.h"

namespace {
class ColourSegments : public EngineThreadTest {};

// A 24-bit page of 400 x 300 at 50 dpi, pale yellow, with `bars` dark blue
// bars of 6 rows every 11 rows from row 100, columns 60 to 339.
BITMAPINFOHEADER* BarsPage(IMem* mem, int bars) {
  BITMAPINFOHEADER* d = TYRCreateDIBArea(mem, 400, 300, 24);
  d->biXPelsPerMeter = d->biYPelsPerMeter = 1969;
  unsigned char* b = GetDIBBitsPtr(d);
  const size_t s = TYRDibLineBytes(d);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const int band = (y - 100) / 11, in = (y - 100) % 11;
      const bool bar = y >= 100 && band < bars && in < 6 && x >= 60 && x < 340;
      unsigned char* p = b + static_cast<size_t>(299 - y) * s + 3 * x;  // bottom-up: picture row y
      p[0] = bar ? 90 : 200, p[1] = bar ? 30 : 240, p[2] = bar ? 30 : 250;
    }
  return d;
}
}  // namespace

TEST_F(ColourSegments, ThreeBarsGiveATextBoxTwoDoNotAndAFlatPageNone) {
  struct Case {
    int bars;
    bool box;
  } cases[] = {{3, true}, {5, true}, {2, false}, {0, false}};
  for (const auto& c : cases) {
    BITMAPINFOHEADER* page = BarsPage(mem, c.bars);
    std::unique_ptr<VelkoCs0> cs(new VelkoCs0());
    cs->ColorSegmentation(page, nullptr);
    const OCRBOX* box = cs->GetBlockPtr();
    EXPECT_EQ(box != nullptr, c.box) << c.bars;
    if (box != nullptr) {
      EXPECT_EQ(box->kind, 1);
      EXPECT_TRUE(box->check);
      // The box lies around the bars, in picture coordinates from the top.
      EXPECT_LE(box->Top(), 100);
      EXPECT_GE(box->Bottom(), 100 + 11 * (c.bars - 1));
      EXPECT_LE(box->Left(), 64);
      EXPECT_GE(box->Right(), 330);
      EXPECT_TRUE(cs->IsEdited());
    }
    TYR2MemFree(page);
  }
}

TEST_F(ColourSegments, WideBitFieldMasksAreRead) {
  // A flat 16-bit page whose red mask is 10 bits wide: read without a
  // negative shift, and flat, so no box.
  BITMAPINFOHEADER* page = TYRCreateDIBArea(mem, 40, 30, 16);
  const uint32_t masks[3] = {0xFFC0, 0x0038, 0x0007};
  std::memcpy(reinterpret_cast<unsigned char*>(page) + 40, masks, 12);
  auto* px = reinterpret_cast<uint16_t*>(GetDIBBitsPtr(page));
  for (int i = 0; i < 40 * 30; ++i) px[i] = 0xFFC0;
  std::unique_ptr<VelkoCs0> cs(new VelkoCs0());
  cs->ColorSegmentation(page, nullptr);
  EXPECT_EQ(cs->GetBlockPtr(), nullptr);
  TYR2MemFree(page);
}

TEST_F(ColourSegments, ProfileAndHsvHelpers) {
  const double three[] = {0, 5, 0, 0, 5, 0, 0, 5, 0, 0};
  const double two[] = {0, 5, 0, 0, 5, 0, 0, 0, 0, 0};
  const double uneven[] = {0, 5, 0, 5, 0, 0, 0, 0, 0, 5, 0};
  EXPECT_TRUE(TYRTextLikeProfile(three, 10));
  EXPECT_FALSE(TYRTextLikeProfile(two, 10));
  EXPECT_FALSE(TYRTextLikeProfile(uneven, 11));
  double h, s, v;
  const unsigned char zero = 0;
  rgbToHsv(zero, zero, zero, h, s, v);
  EXPECT_DOUBLE_EQ(h, 127.5);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(v, 0);
}

TEST_F(ColourSegments, NoBoxFromTheTwoHundredFiftySixthBlobOn) {
  // A 512 x 512 page at 10 dpi: `dots` small dark squares (one blob each,
  // not text-like) in rows from the top, then three bars (a text-like blob)
  // below them. The bars are blob dots + 1 in the order of discovery.
  auto page = [&](int dots) {
    BITMAPINFOHEADER* d = TYRCreateDIBArea(mem, 512, 512, 24);
    d->biXPelsPerMeter = d->biYPelsPerMeter = 394;
    unsigned char* b = GetDIBBitsPtr(d);
    const size_t s = TYRDibLineBytes(d);
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) {
        const int i = (x - 10) / 20, j = (y - 10) / 20;
        const bool dot = x >= 10 && y >= 10 && i < 24 && j * 24 + i < dots && (x - 10) % 20 < 4 && (y - 10) % 20 < 4;
        const bool bar = y >= 420 && y < 420 + 33 && (y - 420) % 11 < 6 && x >= 100 && x < 400;
        unsigned char* p = b + static_cast<size_t>(511 - y) * s + 3 * x;  // bottom-up: picture row y
        p[0] = dot || bar ? 90 : 200, p[1] = dot || bar ? 30 : 240, p[2] = dot || bar ? 30 : 250;
      }
    return d;
  };
  struct Case {
    int dots;
    bool box;
  } cases[] = {{254, true}, {256, false}, {300, false}};
  for (const auto& c : cases) {
    BITMAPINFOHEADER* d = page(c.dots);
    std::unique_ptr<VelkoCs0> cs(new VelkoCs0());
    cs->ColorSegmentation(d, nullptr);
    const OCRBOX* box = cs->GetBlockPtr();
    EXPECT_EQ(box != nullptr, c.box) << c.dots;
    if (box != nullptr) EXPECT_GE(box->Top(), 400) << c.dots;
    TYR2MemFree(d);
  }
}
