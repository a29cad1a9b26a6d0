// The 8-bit paths of error diffusion, free rotation and the median give
// exactly what they gave when every palette image went through 24-bit
// copies and nearest-colour searches: the digests below were taken from
// those slower paths on the same fixtures.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include "processing_fixture.h"

using namespace wjtest;

namespace {
// A grey page in miniature: grain, dark strokes and a gradient, 8 bits
// with the palette given by entry(i); an odd size on purpose.
BITMAPINFOHEADER* GreyFixture(int w, int h, unsigned colours, const std::function<RGBQUAD(unsigned)>& entry,
                              bool topDown = false) {
  BITMAPINFOHEADER* img = AllocDIB(8, w, h);
  RGBQUAD* pal = wjimage::DibColors(img);
  for (unsigned i = 0; i < 256; ++i) pal[i] = entry(i);
  img->biClrUsed = colours == 256 ? 0 : colours;
  unsigned s = 777;
  for (int y = 0; y < h; ++y) {
    BYTE* row = wjimage::DibRowFromTop(img, y);
    for (int x = 0; x < w; ++x) {
      s = s * 1103515245u + 12345u;
      int v = 225 + static_cast<int>((s >> 16) % 15) - 7;
      if (y > h / 2) v = x * 255 / w / 2 + (y - h / 2) * 255 / h + static_cast<int>((s >> 16) % 9) - 4;
      else if ((x % 11) < 3 || (y % 13) < 2) v = 30 + static_cast<int>((s >> 16) % 5);
      v = v < 0 ? 0 : v > 255 ? 255 : v;
      row[x] = static_cast<BYTE>(colours == 256 ? v : v * static_cast<int>(colours + 2) / 256);
    }
  }
  if (topDown) img->biHeight = -img->biHeight;
  return img;
}

RGBQUAD Ramp(unsigned i) { return RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0}; }
// Sixteen grey levels (indices past them read black).
RGBQUAD Ramp16(unsigned i) {
  BYTE v = static_cast<BYTE>(i < 16 ? i * 17 : 0);
  return RGBQUAD{v, v, v, 0};
}
// A grey ramp run backwards and one with a tint, which is no longer grey.
RGBQUAD Inverse(unsigned i) { return Ramp(255 - i); }
RGBQUAD Tinted(unsigned i) {
  return RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(std::min(255u, i + 9)), 0};
}

// FNV-1a over the header, palette and pixels of an image.
std::string Digest(const BITMAPINFOHEADER* img) {
  uint64_t h = 1469598103934665603ull;
  for (BYTE b : Bytes(img)) h = (h ^ b) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

struct Fixture {
  const char* name;
  int w, h;
  unsigned colours;
  RGBQUAD (*entry)(unsigned);
  bool topDown;
  // Floyd-Steinberg on the luminance, on the green plane; rotation by 3
  // degrees kept in size and by -7 degrees enlarged; median 3 and 5.
  const char* floyd;
  const char* floydGreen;
  const char* rotate3;
  const char* rotateMinus7;
  const char* median3;
  const char* median5;
};

const Fixture kFixtures[] = {
    {"ramp", 123, 77, 256, Ramp, false,
     "668f6c3598785959", "eff9c02086e00b71", "f7826e5f72f0f808",
     "7361097f2966b05b", "2cabfe58c4cf39ee", "cb37d1cba312b9eb"},
    {"ramp top-down", 64, 41, 256, Ramp, true,
     "136b9a1ffe586102", "fc14085eed94a970", "bbfe81a51e03d2a6",
     "76fca7052a14b397", "eb77e6bb6fa0be88", "768c74defcf80a6a"},
    {"sixteen levels", 97, 53, 16, Ramp16, false,
     "008266dd5c994d2f", "0f392bed03d68621", "e75539d0fb1eff76",
     "55ee24131bec6da3", "7e6c27d0c06297f2", "1696736d0c6b58ac"},
    {"inverse ramp", 80, 60, 256, Inverse, false,
     "3d99711d321fd102", "321a08a2b0457ad4", "f61e5c757a698ad6",
     "0333d50ceea96cdf", "d86c13e6a61c3a4d", "1aee20a79872a34f"},
    {"tinted", 71, 45, 256, Tinted, false,
     "5088db3feeeab4c9", "1783d8d53360bce5", "e08d67594148b5c3",
     "e6bb9cc9b1930ddc", "6f394e6ba22f79ad", "68ad2329e20ddc6f"},
};

std::string Outcome(const Fixture& f, const std::function<void(CDIB&)>& op, bool binarised) {
  CDIB dib;
  Hold(dib, GreyFixture(f.w, f.h, f.colours, f.entry, f.topDown));
  op(dib);
  return Digest(binarised ? dib.GetBinaryDIBPointer() : dib.GetOrgDIBPtr());
}
}  // namespace

TEST(GreyPaths, SameResultsAsBefore) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Outcome(f, [](CDIB& d) { ASSERT_EQ(d.BinaryDIB(3, 2, 12, 0), 1); }, true), f.floyd);
    EXPECT_EQ(Outcome(f, [](CDIB& d) { ASSERT_EQ(d.BinaryDIB(1, 2, 12, 0), 1); }, true), f.floydGreen);
    EXPECT_EQ(Outcome(f, [](CDIB& d) { ASSERT_EQ(d.RotationLDIB(3.0f, 0), 1); }, false), f.rotate3);
    EXPECT_EQ(Outcome(f, [](CDIB& d) { ASSERT_EQ(d.RotationLDIB(-7.0f, 1), 1); }, false), f.rotateMinus7);
    EXPECT_EQ(Outcome(f, [](CDIB& d) { ASSERT_EQ(d.MedianDIB(3), 1); }, false), f.median3);
    EXPECT_EQ(Outcome(f, [](CDIB& d) { ASSERT_EQ(d.MedianDIB(5), 1); }, false), f.median5);
  }
}
