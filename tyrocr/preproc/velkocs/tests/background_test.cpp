// Background recovery: text painted over by the surrounding colour.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "preproc/mono/MonoOps.h"
#include "preproc/velkocs/VelkoCsKinds.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRDib.h"
#include "velko/testing/EngineTest.h"

namespace {
class Background : public EngineThreadTest {};
int Expand(tagTYR_IMAGE* im, const TYR::ITYRRect* r, int n) { return TYR2ImageExpansion(im, r, n); }
uint32_t At(const BITMAPINFOHEADER* d, int x, int y) {  // y from the top, 24 bits
  const unsigned char* p = GetDIBBitsPtr(d) + static_cast<size_t>(std::abs(d->biHeight) - 1 - y) * TYRDibLineBytes(d) + 3 * x;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}
}  // namespace

TEST_F(Background, TextTakesTheBackgroundColour) {
  // 64 x 48 page: left half blue, right half green; a black stroke in each.
  BITMAPINFOHEADER* page = TYRCreateDIBArea(mem, 64, 48, 24);
  std::vector<unsigned char> bits(8 * 48, 0);
  tagTYR_IMAGE current;
  current.bits = bits.data();
  current.width = 64;
  current.height = 48;
  current.bytesPerRow = 8;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool stroke = (x >= 14 && x < 17 && y >= 10 && y < 38) || (x >= 46 && x < 49 && y >= 10 && y < 38);
      unsigned char* p = GetDIBBitsPtr(page) + static_cast<size_t>(47 - y) * TYRDibLineBytes(page) + 3 * x;
      const uint32_t colour = stroke ? 0x000000 : (x < 32 ? 0x2040E0 : 0x20C040);  // red/green/blue packed
      p[0] = colour & 0xFF, p[1] = (colour >> 8) & 0xFF, p[2] = (colour >> 16) & 0xFF;
      if (stroke) bits[y * 8 + x / 8] |= 0x80 >> (x % 8);
    }
  std::unique_ptr<VelkoCs0> cs(new VelkoCs0());
  const TYR::ITYRRect area(0, 0, 64, 48);
  BITMAPINFOHEADER* bg = cs->BackgroundRecovery(&current, &current, &area, page, nullptr, Expand);
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(At(bg, 15, 20), 0x2040E0u);  // the stroke is gone, in the blue half
  EXPECT_EQ(At(bg, 47, 20), 0x20C040u);  // and in the green half
  EXPECT_EQ(At(bg, 2, 2), 0x2040E0u);
  TYR2MemFree(bg);

  // Everything covered: the plain copy comes back.
  std::fill(bits.begin(), bits.end(), 0xFF);
  BITMAPINFOHEADER* plain = cs->BackgroundRecovery(&current, &current, &area, page, nullptr, Expand);
  EXPECT_EQ(At(plain, 15, 20), 0u);
  TYR2MemFree(plain);
  TYR2MemFree(page);

  // A 1-bit page whose entry 0 is white gives an all-white area.
  BITMAPINFOHEADER* one = TYRCreateDIBArea(mem, 32, 8, 1);
  GetDIBBitsPtr(one)[0] = 0xFF;
  const TYR::ITYRRect part(0, 0, 16, 8);
  BITMAPINFOHEADER* white = cs->BackgroundRecovery(&current, &current, &part, one, nullptr, Expand);
  EXPECT_EQ(GetDIBBitsPtr(white)[0], 0x00);  // index 0 = white
  TYR2MemFree(white);
  TYR2MemFree(one);
  const RGBQUAD blackFirst[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  BITMAPINFOHEADER* inverse = TYRCreateDIBArea(mem, 32, 8, 1, blackFirst);
  BITMAPINFOHEADER* white2 = cs->BackgroundRecovery(&current, &current, &part, inverse, nullptr, Expand);
  EXPECT_EQ(GetDIBBitsPtr(white2)[0], 0xFF);  // index 1 = white
  TYR2MemFree(white2);
  TYR2MemFree(inverse);
}

TEST_F(Background, ThirtyTwoBitFieldsAreReadAndWrittenThroughTheirMasks) {
  // A 64 x 48 page of 32 bits with a long header whose masks put red, green
  // and blue in bytes 1, 2 and 3: red-brown paper with a blue stroke.
  const int w = 64, h = 48, head = 108;
  auto* page = static_cast<BITMAPINFOHEADER*>(mem->MemAlloc(head + 4 * w * h));
  page->biSize = head;
  page->biWidth = w;
  page->biHeight = h;
  page->biPlanes = 1;
  page->biBitCount = 32;
  page->biCompression = BI_BITFIELDS;
  page->biSizeImage = 4 * w * h;
  const uint32_t masks[3] = {0x0000FF00, 0x00FF0000, 0xFF000000};
  std::memcpy(reinterpret_cast<unsigned char*>(page) + 40, masks, 12);
  std::vector<unsigned char> bits(8 * h, 0);
  tagTYR_IMAGE current;
  current.bits = bits.data();
  current.width = w;
  current.height = h;
  current.bytesPerRow = 8;
  unsigned char* px = reinterpret_cast<unsigned char*>(page) + head;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool stroke = x >= 14 && x < 17 && y >= 10 && y < 38;
      unsigned char* p = px + static_cast<size_t>(h - 1 - y) * 4 * w + 4 * x;
      p[0] = 0, p[1] = stroke ? 0 : 200, p[2] = stroke ? 0 : 20, p[3] = stroke ? 255 : 20;
      if (stroke) bits[y * 8 + x / 8] |= 0x80 >> (x % 8);
    }
  std::unique_ptr<VelkoCs0> cs(new VelkoCs0());
  const TYR::ITYRRect area(0, 0, w, h);
  BITMAPINFOHEADER* bg = cs->BackgroundRecovery(&current, &current, &area, page, nullptr, Expand);
  ASSERT_NE(bg, nullptr);
  for (int x : {15, 16}) {  // (16, 20) is also the sample of its reduced pixel
    const unsigned char* q = GetDIBBitsPtr(bg) + static_cast<size_t>(h - 1 - 20) * TYRDibLineBytes(bg) + 4 * x;
    EXPECT_EQ(q[1], 200) << x;  // red
    EXPECT_EQ(q[2], 20) << x;   // green
    EXPECT_EQ(q[3], 20) << x;   // blue: the stroke's blue is gone
  }
  TYR2MemFree(bg);
  TYR2MemFree(page);
}

TEST_F(Background, ReductionsSampleAndOrByFours) {
  // An 8 x 8 1-bit DIB with the pixels (0,0), (4,4) and (5,5) black (rows
  // from the top): sampling keeps (0,0) and (1,1), ORing gives both blocks.
  BITMAPINFOHEADER* one = TYRCreateDIBArea(mem, 8, 8, 1);
  auto set = [&](int x, int y) { GetDIBBitsPtr(one)[(7 - y) * 4] |= static_cast<unsigned char>(0x80 >> x); };
  set(0, 0), set(4, 4), set(5, 5);
  std::unique_ptr<VelkoCs0> cs(new VelkoCs0());
  BITMAPINFOHEADER* r = cs->Reduce4(one, 2, 2);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->biWidth, 2);
  EXPECT_EQ(GetDIBBitsPtr(r)[4] & 0xC0, 0x80);  // top row (stored last): (0,0)
  EXPECT_EQ(GetDIBBitsPtr(r)[0] & 0xC0, 0x40);  // bottom row: (1,1)
  EXPECT_EQ(cs->Reduce4(one, 0, 2), nullptr);
  TYR2MemFree(r);
  TYR2MemFree(one);

  std::vector<unsigned char> src(4 * 8, 0);
  tagTYR_IMAGE s;
  s.bits = src.data();
  s.width = 9;
  s.height = 8;
  s.bytesPerRow = 4;
  src[5 * 4] = 0x04;      // (5, 5)
  src[7 * 4 + 1] = 0x80;  // (8, 7): the last, partial column group
  tagTYR_IMAGE out;
  cs->OrReduce(&s, &out, 3, 2, 4);
  EXPECT_EQ(out.bytesPerRow, 4);
  EXPECT_EQ(out.bits[0], 0x00);
  EXPECT_EQ(out.bits[4] & 0xE0, 0x60);  // (1,1) and (2,1)
  TYR2MemFree(out.bits);
}
