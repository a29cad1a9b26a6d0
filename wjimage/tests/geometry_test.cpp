/*
 * Checks the operations that move pixels: quarter turns, free rotation, perspective, shift, scale,
 * mirror, shear and deskew. Small images are compared with hand-written rows or with a
 * pixel-by-pixel formula; larger pictures are sent as raw RGB through ImageMagick's convert and
 * compared with its result, exactly for quarter turns and by mean difference where both sides
 * interpolate. The helpers count rows from the top, whereas the free transforms count from the
 * bottom around pixel (w / 2, h / 2), so the comparisons convert between the two.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include "file_fixture.h"
#include "last_error.h"
#include "geometry_internal.h"
#include "processing_fixture.h"

using namespace wjtest;

namespace {
class GeoDib : public CDIB {
 public:
  using CDIB::PersParam;
};
// Exposes the block copy.
class CopyDib : public CDIB {
 public:
  // The copy comes back as a char pointer to a block that starts with the header; the caller takes
  // ownership, as the shear test does with a DibPtr.
  char* CopyDIBOf(BITMAPINFOHEADER* img) { return CopyDIB(img); }
};

// Pixel at (x, y from the top) moved by a quarter turn of a w x h image.
void Turned(int quarter, long w, long h, long x, long y, long* tx, long* ty) {
  // Quarter 1 is clockwise. In a 3 x 2 image the top-left pixel goes to (1, 0) for quarter 1, to
  // (2, 1) for quarter 2 and to (0, 2) for quarter 3.
  if (quarter == 1) *tx = h - 1 - y, *ty = x;
  else if (quarter == 2) *tx = w - 1 - x, *ty = h - 1 - y;
  else *tx = y, *ty = w - 1 - x;
}

uint32_t Pixel16(BITMAPINFOHEADER* img, long x, long y) {
  // Two bytes a pixel, low byte first, whatever the byte order of the machine.
  const BYTE* row = wjimage::DibRowFromTop(img, y);
  return static_cast<uint32_t>(row[x * 2] | (row[x * 2 + 1] << 8));
}
uint32_t AnyPixel(BITMAPINFOHEADER* img, long x, long y) {
  return img->biBitCount == 16 ? Pixel16(img, x, y) : Pixel(img, x, y);
}

// A smooth 24-bit picture with edges, from and to ImageMagick's raw RGB.
BITMAPINFOHEADER* FromRgb(const std::string& rgb, int w, int h) {
  BITMAPINFOHEADER* img = AllocDIB(24, w, h);
  for (int y = 0; y < h; ++y) {
    BYTE* row = wjimage::DibRowFromTop(img, y);
    for (int x = 0; x < w; ++x) {
      const char* p = rgb.data() + (static_cast<size_t>(y) * w + x) * 3;
      // A 24-bit DIB stores blue, green, red, so the outer two channels change places. The raw RGB
      // side has no row padding, which is why its offset is computed from w alone.
      row[x * 3] = static_cast<BYTE>(p[2]);
      row[x * 3 + 1] = static_cast<BYTE>(p[1]);
      row[x * 3 + 2] = static_cast<BYTE>(p[0]);
    }
  }
  return img;
}
std::string ToRgb(BITMAPINFOHEADER* img) {
  std::string out;
  // A negative biHeight marks a top-down image, so the row count is its absolute value.
  for (long y = 0; y < std::labs(img->biHeight); ++y) {
    const BYTE* row = wjimage::DibRowFromTop(img, y);
    for (long x = 0; x < img->biWidth; ++x) {
      out += static_cast<char>(row[x * 3 + 2]);
      out += static_cast<char>(row[x * 3 + 1]);
      out += static_cast<char>(row[x * 3]);
    }
  }
  return out;
}
std::string TestPicture(int w, int h) {
  std::string s;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The disc sits off centre, at a third of the width, and the ramps run in different
      // directions, so a picture turned or mirrored the wrong way cannot match. At 120 x 80 the
      // disc has centre (40, 40) and radius 20.
      bool disc = (x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < (h / 4) * (h / 4);
      s += static_cast<char>(disc ? 230 : x * 255 / w);
      s += static_cast<char>(y * 255 / h);
      s += static_cast<char>(disc ? 20 : ((x / 8 + y / 8) % 2) * 200 + 30);
    }
  return s;
}

class Geometry : public FileFixture {
 protected:
  std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // ImageMagick's result of args applied to a w x h raw RGB picture.
  std::string Magick(const std::string& rgb, int w, int h, const std::vector<std::string>& args) {
    // Raw RGB carries no header, so size and depth must come before the input name. The result has
    // no size either: callers must know its dimensions, and both files are overwritten by the next
    // call.
    Spit(Path("in.rgb"), rgb);
    std::vector<std::string> argv{"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "-depth", "8",
                                  "rgb:" + Path("in.rgb")};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("rgb:" + Path("out.rgb"));
    EXPECT_EQ(Run(argv), 0);
    return Slurp(Path("out.rgb"));
  }
  // Mean absolute channel difference over the pixels whose 5 x 5
  // neighbourhood lies inside both pictures' defined area (mask true).
  static double MeanDiff(const std::string& a, const std::string& b, int w, int h,
                         const std::function<bool(int, int)>& use) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!use(x, y)) continue;
        for (int k = 0; k < 3; ++k) {
          size_t o = (static_cast<size_t>(y) * w + x) * 3 + k;
          // The casts matter where char is signed: a stored 230 would otherwise count as -26.
          sum += std::abs(static_cast<uint8_t>(a[o]) - static_cast<uint8_t>(b[o]));
        }
        n += 3;
      }
    // n counts channel values, hence the factor 3: more than a quarter of the pixels must have
    // been compared, or the mean says little. With none at all, 999 keeps an empty comparison from
    // passing as a close match.
    EXPECT_GT(n, w * h / 4 * 3);
    return n ? sum / n : 999;
  }
};
}  // namespace

TEST(QuarterTurn, ThreeByTwoMonoImage) {
  // Top-left pixel black only.
  for (int quarter : {1, 3}) {
    CDIB dib;
    Hold(dib, Mono({"#..", "..."}));
    ASSERT_EQ(dib.Rotate(quarter), 1);
    CSize size = dib.GetDIBSize();
    EXPECT_EQ(size.cx, 2);
    EXPECT_EQ(size.cy, 3);
    if (quarter == 1)
      EXPECT_EQ(Rows(dib.GetSrcDIBPointer()), (std::vector<std::string>{".#", "..", ".."}));
    else
      EXPECT_EQ(Rows(dib.GetSrcDIBPointer()), (std::vector<std::string>{"..", "..", "#."}));
  }
  // Thirteen columns fill one byte and five bits of the next. Reversing the order of bytes and
  // bits alone would leave the three padding bits in front, so a half turn also has to shift each
  // row.
  CDIB dib;
  Hold(dib, Mono({"##..#.#....#.", "#............", ".....##.....#"}));
  ASSERT_EQ(dib.Rotate(2), 1);
  EXPECT_EQ(Rows(dib.GetSrcDIBPointer()),
            (std::vector<std::string>{"#.....##.....", "............#", ".#....#.#..##"}));
}

TEST(QuarterTurn, EveryDepthAndSizeMovesEachPixel) {
  for (int bits : {1, 4, 8, 16, 24})
    for (auto [w, h] : {std::pair{1, 1}, std::pair{13, 7}, std::pair{16, 9}, std::pair{33, 17}})
      for (int quarter : {1, 2, 3})
        for (bool topDown : {false, true}) {
          DibPtr before(MakeImage(bits, w, h, topDown, static_cast<unsigned>(w + quarter)));
          // TurnDIB returns a new image and leaves its source alone, so both can be compared
          // afterwards; the DibPtr objects free them.
          DibPtr turned(wjimage::TurnDIB(before.get(), quarter));
          ASSERT_TRUE(turned) << bits;
          BITMAPINFOHEADER* out = turned.get();
          bool across = quarter != 2;
          ASSERT_EQ(out->biWidth, across ? h : w);
          ASSERT_EQ(std::labs(out->biHeight), across ? w : h);
          EXPECT_EQ(out->biBitCount, before->biBitCount);
          // The loops stop at the first wrong pixel, so a broken turn gives one message per case
          // instead of one per pixel.
          bool same = true;
          for (long y = 0; y < h && same; ++y)
            for (long x = 0; x < w && same; ++x) {
              long tx, ty;
              Turned(quarter, w, h, x, y, &tx, &ty);
              same = AnyPixel(before.get(), x, y) == AnyPixel(out, tx, ty);
              EXPECT_TRUE(same) << bits << " bits " << w << "x" << h << " quarter " << quarter << " at " << x << "," << y;
            }
          if (bits <= 8) {
            // The table has 2^bits entries of 4 bytes, for example 1024 bytes at 8 bits.
            EXPECT_EQ(0, std::memcmp(wjimage::DibColors(out), wjimage::DibColors(before.get()), 4u << bits));
          }
          // The padding of every row stays clear.
          if (bits == 1 && out->biWidth % 8) {
            // The mask covers the unused low bits of the last byte: a width of 13 gives 0xFF >> 5
            // = 0x07.
            for (long y = 0; y < std::labs(out->biHeight); ++y)
              EXPECT_EQ(wjimage::DibRowFromTop(out, y)[(out->biWidth - 1) / 8] & (0xFF >> (out->biWidth % 8)), 0);
          }
        }
}

TEST(QuarterTurn, ResolutionRegionAndFailures) {
  CDIB dib;
  EXPECT_EQ(dib.Rotate(1), 0);
  EXPECT_EQ(dib.GetErrorInformation(), wjimage::kErrNoImage);
  BITMAPINFOHEADER* img = MakeImage(8, 50, 60);
  _RESOLUTION r{200, 400, 2};
  dib.SetDIBPointer(img, r);
  int rgn[4] = {10, 20, 30, 40};
  std::memcpy(dib.m_rcRgn, rgn, sizeof rgn);
  // A quarter count of 4 is refused without recording an error, so a caller must look at the
  // result and not at the last error.
  EXPECT_EQ(dib.Rotate(4), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 0u);
  ASSERT_EQ(dib.Rotate(2), 1);
  EXPECT_EQ(dib.GetDIBResolution().x, 200);
  // A half turn keeps the resolution and the region's coordinates. The quarter turn below swaps x
  // with y in both: 200 x 400 becomes 400 x 200, and 10, 20, 30, 40 becomes 20, 10, 40, 30.
  EXPECT_EQ(dib.m_rcRgn[0], 10);
  EXPECT_EQ(dib.m_rcRgn[2], 30);
  ASSERT_EQ(dib.Rotate(1), 1);
  EXPECT_EQ(dib.GetDIBResolution().x, 400);
  EXPECT_EQ(dib.GetDIBResolution().y, 200);
  EXPECT_EQ(std::vector<int>(dib.m_rcRgn, dib.m_rcRgn + 4), (std::vector<int>{20, 10, 40, 30}));
  EXPECT_EQ(dib.GetDIBSize().cx, 60);
  // Only the selected image can be turned.
  DibPtr other(MakeImage(8, 4, 4));
  EXPECT_EQ(dib.Rotate(other.get(), 1), 0);
}

TEST_F(Geometry, QuarterTurnsMatchImageMagick) {
  const int w = 37, h = 21;
  std::string rgb = TestPicture(w, h);
  for (int quarter : {1, 2, 3}) {
    CDIB dib;
    Hold(dib, FromRgb(rgb, w, h));
    ASSERT_EQ(dib.Rotate(quarter), 1);
    // Quarter turns move whole pixels without interpolation, so exact equality can be demanded
    // here.
    EXPECT_EQ(ToRgb(dib.GetSrcDIBPointer()), Magick(rgb, w, h, {"-rotate", std::to_string(90 * quarter)})) << quarter;
  }
}

TEST_F(Geometry, FreeRotationMatchesImageMagick) {
  const int w = 120, h = 80;
  std::string rgb = TestPicture(w, h);
  CDIB dib;
  Hold(dib, FromRgb(rgb, w, h));
  ASSERT_EQ(dib.RotationLDIB(30, 0), 1);
  std::string ours = ToRgb(dib.GetSrcDIBPointer());
  // Our centre is pixel (w / 2, h / 2 counted from the bottom); ImageMagick
  // counts pixel centres at +0.5 from the top.
  double cx = w / 2 + 0.5, cy = (h - 1 - h / 2) + 0.5;
  // At 120 x 80 the centre is 60.5,39.5, followed by the angle in degrees.
  char centre[64];
  std::snprintf(centre, sizeof centre, "%.1f,%.1f 30", cx, cy);
  std::string theirs = Magick(rgb, w, h, {"-virtual-pixel", "black", "-interpolate", "bilinear", "-filter", "point",
                                          "-distort", "SRT", centre});
  // MeanDiff indexes both strings by the same w and h, so their sizes must agree first.
  ASSERT_EQ(theirs.size(), ours.size());
  // Compare where the rotated picture is well inside the source.
  auto inside = [&](int x, int y) {
    // Turns the target pixel back by 30 degrees to its place in the source. The margin of 3 pixels
    // keeps out the edge, where interpolation mixes in the background.
    double dx = x + 0.5 - cx, dy = y + 0.5 - cy, t = 30 * M_PI / 180;
    double sx = dx * std::cos(t) + dy * std::sin(t) + cx, sy = -dx * std::sin(t) + dy * std::cos(t) + cy;
    return sx > 3 && sx < w - 3 && sy > 3 && sy < h - 3;
  };
  EXPECT_LT(MeanDiff(ours, theirs, w, h, inside), 4.0);
  // The same picture turned the other way differs plainly.
  std::string other = Magick(rgb, w, h, {"-virtual-pixel", "black", "-interpolate", "bilinear", "-filter", "point",
                                         "-distort", "SRT", std::string(centre, std::strlen(centre) - 2) + "-30"});
  // Dropping the last two characters removes the 30 and leaves the space, so -30 can follow. This
  // check shows that the measure can tell the directions apart, which gives the limit of 4.0 above
  // its meaning.
  EXPECT_GT(MeanDiff(ours, other, w, h, inside), 20.0);
}

TEST_F(Geometry, PerspectiveMatchesImageMagick) {
  const int w = 96, h = 64;
  std::string rgb = TestPicture(w, h);
  struct Case {
    float sx, sy, ay, az, ax, tx, ty, tz, v, s;
  };
  for (const Case& c : {Case{1, 1, 20, 0, 0, 0, 0, 0, 3, 3}, Case{1.2f, 0.9f, 10, 15, 25, 0.1f, -0.2f, 0.3f, 4, 3}}) {
    CDIB dib;
    BITMAPINFOHEADER* src = FromRgb(rgb, w, h);
    Hold(dib, src);
    DibPtr target(AllocDIB(24, w, h));
    dib.PerspectLDIB(src, target.get(), c.sx, c.sy, c.ay, c.az, c.ax, c.tx, c.ty, c.tz, c.v, c.s);
    GeoDib geo;
    float p[9];
    // PersParam takes the shifts before the angles and the angles as ax, ay, az, while
    // PerspectLDIB takes ay, az, ax and then the shifts. Both calls must describe the same
    // mapping, or the reference picture is built from another one.
    geo.PersParam(p, c.sx, c.sy, c.tx, c.ty, c.tz, c.ax, c.ay, c.az, c.v, c.s, w / 2, h / 2);
    // Four target points and the source positions the mapping gives them,
    // in ImageMagick's coordinates (pixel centres at +0.5, rows from the top).
    std::string points;
    // At 96 x 64 the point (-30, -20) becomes column 18.5 and row 51.5.
    auto im = [&](float X, float Y, double* col, double* row) {
      *col = X + w / 2 + 0.5;
      *row = (h - 1 - (Y + h / 2)) + 0.5;
    };
    // A perspective mapping has eight free values, so four point pairs fix it, provided no three
    // of the points lie on one line.
    for (auto [X, Y] : {std::pair{-30.f, -20.f}, std::pair{30.f, -20.f}, std::pair{30.f, 20.f}, std::pair{-30.f, 20.f}}) {
      // p maps a target point back to the source: its first three values give the weight, the next
      // three x and the last three y, both divided by the weight.
      float wgt = p[0] * X + p[1] * Y + p[2];
      float xs = (p[3] * X + p[4] * Y + p[5]) / wgt, ys = (p[6] * X + p[7] * Y + p[8]) / wgt;
      double sc, sr, tc, tr;
      im(xs, ys, &sc, &sr);
      im(X, Y, &tc, &tr);
      char buf[128];
      // ImageMagick expects the source position first and then the target position in each pair.
      std::snprintf(buf, sizeof buf, "%.4f,%.4f %.4f,%.4f ", sc, sr, tc, tr);
      points += buf;
    }
    std::string theirs = Magick(rgb, w, h, {"-virtual-pixel", "black", "-interpolate", "bilinear", "-filter", "point",
                                            "-distort", "Perspective", points});
    std::string ours = ToRgb(target.get());
    auto inside = [&](int x, int y) {
      float X = static_cast<float>(x - w / 2), Y = static_cast<float>(h - 1 - y - h / 2);
      float wgt = p[0] * X + p[1] * Y + p[2];
      float xs = (p[3] * X + p[4] * Y + p[5]) / wgt, ys = (p[6] * X + p[7] * Y + p[8]) / wgt;
      // A zero weight gives infinity or NaN in the float divisions above rather than a trap, and
      // the first test then drops the pixel.
      return wgt != 0 && xs > -w / 2 + 3 && xs < w / 2 - 3 && ys > -h / 2 + 3 && ys < h / 2 - 3;
    };
    EXPECT_LT(MeanDiff(ours, theirs, w, h, inside), 4.0) << points;
  }
}

TEST(Perspective, NeutralParametersReproduceAndShallowImagesAreLeft) {
  CDIB dib;
  BITMAPINFOHEADER* src = MakeImage(24, 20, 10);
  Hold(dib, src);
  DibPtr target(AllocDIB(24, 20, 10));
  // Unit scales, no angles, no shifts and equal last two arguments make the mapping the identity,
  // so even the interpolated result must match byte for byte.
  dib.PerspectLDIB(src, target.get(), 1, 1, 0, 0, 0, 0, 0, 0, 5, 5);
  EXPECT_EQ(Bytes(target.get()), Bytes(src));
  BITMAPINFOHEADER* mono = MakeImage(8, 20, 10);
  DibPtr monoTarget(AllocDIB(8, 20, 10));
  auto before = Bytes(monoTarget.get());
  dib.PerspectLDIB(mono, monoTarget.get(), 1, 1, 10, 10, 10, 0, 0, 0, 5, 5);
  EXPECT_EQ(Bytes(monoTarget.get()), before);
  // Hold was not called for this image, so dib does not own it and the test must free it; src is
  // left to dib.
  FreeDIB(mono);
}

TEST(Affine, NeutralTransformReproducesEvenImages) {
  for (int bits : {1, 4, 8, 16, 24}) {
    CDIB dib;
    BITMAPINFOHEADER* img = bits == 1 ? Mono({"#..#.##.", "..##....", "#......#", ".######."}) : MakeImage(bits, 16, 10);
    if (bits == 8) {
      // Distinct colours, so the nearest entry of each is itself.
      for (int i = 0; i < 256; ++i) wjimage::DibColors(img)[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    }
    if (bits == 4)
      for (int i = 0; i < 16; ++i) wjimage::DibColors(img)[i] = RGBQUAD{static_cast<BYTE>(i * 16), 0, static_cast<BYTE>(255 - i * 16), 0};
    DibPtr keep(img);
    DibPtr n(AllocDIB(bits, img->biWidth, img->biHeight)), l(AllocDIB(bits, img->biWidth, img->biHeight));
    // The targets get the source's colours before the transform, 4u << bits bytes of them, such as
    // 64 at 4 bits, so that equal indices mean equal colours. Images of 16 and 24 bits copy none.
    std::memcpy(wjimage::DibColors(n.get()), wjimage::DibColors(img), bits <= 8 ? 4u << bits : 0);
    std::memcpy(wjimage::DibColors(l.get()), wjimage::DibColors(img), bits <= 8 ? 4u << bits : 0);
    dib.AffineNDIB(img, n.get(), 1, 1, 0, 0, 0);
    dib.AffineLDIB(img, l.get(), 1, 1, 0, 0, 0);
    EXPECT_EQ(Bytes(n.get()), Bytes(img)) << bits;
    // At 16 bits only AffineNDIB is held to an exact copy.
    if (bits != 16) {
      EXPECT_EQ(Bytes(l.get()), Bytes(img)) << bits;
    }
  }
}

TEST(Affine, RotationSizeAndBackground) {
  CDIB dib;
  BITMAPINFOHEADER* img = Grey24(200, 100, [](int, int) { return 128; });
  Hold(dib, img);
  int w = 0, h = 0;
  ASSERT_EQ(dib.RotationSize(img, 30, &w, &h), 1);
  // a = 100, b = 50: 50 * 0.5 + 100 * 0.866 = 111.6 -> 112; 50 * 0.866 + 100 * 0.5 = 93.3 -> 93.
  EXPECT_EQ(w, 224);
  EXPECT_EQ(h, 186);
  ASSERT_EQ(dib.RotationLDIB(30, 1), 1);
  EXPECT_EQ(dib.GetSrcDIBPointer()->biWidth, 224);
  EXPECT_EQ(std::labs(dib.GetSrcDIBPointer()->biHeight), 186);
  EXPECT_EQ(dib.GetDIBSize().cx, 200);  // the recorded size stays
  // Enlarge 0: same size, corners black for 24 bits, the centre kept.
  CDIB deep;
  Hold(deep, Grey24(200, 100, [](int, int) { return 128; }));
  ASSERT_EQ(deep.RotationLDIB(30, 0), 1);
  EXPECT_EQ(Pixel(deep.GetSrcDIBPointer(), 0, 0), 0u);
  EXPECT_EQ(Pixel(deep.GetSrcDIBPointer(), 100, 50), 0x808080u);
  // Palette images take the entry nearest the background colour (white).
  CDIB pal;
  BITMAPINFOHEADER* p8 = AllocDIB(8, 200, 100);
  for (int i = 0; i < 256; ++i) wjimage::DibColors(p8)[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  std::memset(wjimage::DibBits(p8), 60, p8->biSizeImage);
  Hold(pal, p8);
  ASSERT_EQ(pal.RotationNDIB(30, 0), 1);
  EXPECT_EQ(Pixel(pal.GetSrcDIBPointer(), 0, 0), 0u);  // nearest: outside is index 0
  // This turns the result of the rotation before it, not the original. The centre has index 60
  // throughout both turns, while the corner now takes entry 255, the white one.
  ASSERT_EQ(pal.RotationLDIB(30, 0), 1);
  EXPECT_EQ(Pixel(pal.GetSrcDIBPointer(), 0, 0), 255u);
  EXPECT_EQ(Pixel(pal.GetSrcDIBPointer(), 100, 50), 60u);
  CDIB none;
  EXPECT_EQ(none.ShiftNDIB(1, 1), 0);
  // The affine operations report a missing image as kErrFormat, whereas Rotate reports
  // kErrNoImage.
  EXPECT_EQ(none.GetErrorInformation(), wjimage::kErrFormat);
}

TEST(Affine, ShiftAndScaleMovePixels) {
  CDIB dib;
  Hold(dib, Grey24(16, 16, [](int x, int y) { return x == 8 && y == 8 ? 200 : 0; }));
  // Positive shiftY moves the picture up (rows counted from the top fall).
  ASSERT_EQ(dib.ShiftNDIB(3, 2), 1);
  // The bright pixel goes from (8, 8) to (8 + 3, 8 - 2) = (11, 6).
  EXPECT_EQ(Pixel(dib.GetSrcDIBPointer(), 11, 6) & 0xFF, 200u);
  CDIB big;
  Hold(big, Grey24(16, 16, [](int x, int) { return x < 8 ? 0 : 250; }));
  // Scaling works around the centre, so the edge at column 8 of 16 stays there and columns 7 and 9
  // keep to their dark and bright sides.
  ASSERT_EQ(big.ScaleNDIB(2, 2), 1);
  EXPECT_EQ(Pixel(big.GetSrcDIBPointer(), 7, 3) & 0xFF, 0u);
  EXPECT_EQ(Pixel(big.GetSrcDIBPointer(), 9, 3) & 0xFF, 250u);
}

TEST(Mirror, WholeImageAndRegion) {
  CDIB dib;
  Hold(dib, Mono({"##...", "#....", "....#"}));
  ASSERT_EQ(dib.MirrorDIB(), 1);
  EXPECT_EQ(Rows(dib.GetSrcDIBPointer()), (std::vector<std::string>{"...##", "....#", "#...."}));
  // The flip acts on the mirrored picture, so the expected rows are those above in reverse order.
  ASSERT_EQ(dib.FlipDIB(), 1);
  EXPECT_EQ(Rows(dib.GetSrcDIBPointer()), (std::vector<std::string>{"#....", "....#", "...##"}));
  // Even sizes lose no column or row.
  CDIB even;
  Hold(even, Mono({"#..#..", "......", "......", ".....#"}));
  ASSERT_EQ(even.MirrorDIB(), 1);
  EXPECT_EQ(Rows(even.GetSrcDIBPointer()), (std::vector<std::string>{"..#..#", "......", "......", "#....."}));
  ASSERT_EQ(even.FlipDIB(), 1);
  EXPECT_EQ(Rows(even.GetSrcDIBPointer()), (std::vector<std::string>{"#.....", "......", "......", "..#..#"}));
  // A region: only its pixels move.
  CDIB part;
  Hold(part, Mono({"##......", "#.......", "........"}));
  // Left, top, right and bottom, the last two exclusive: columns 0 to 3 of rows 0 and 1 are
  // mirrored, so the black pixel in column 0 of the second row lands in column 3.
  part.m_rcRgn[0] = 0, part.m_rcRgn[1] = 0, part.m_rcRgn[2] = 4, part.m_rcRgn[3] = 2;
  ASSERT_EQ(part.MirrorDIB(), 1);
  EXPECT_EQ(Rows(part.GetSrcDIBPointer()), (std::vector<std::string>{"..##....", "...#....", "........"}));
  CDIB none;
  EXPECT_EQ(none.MirrorDIB(), 0);
}

TEST(Shear, LinesLeanByTheAngle) {
  // No angle: nothing moves.
  for (int vertical : {0, 1}) {
    CopyDib flat;
    BITMAPINFOHEADER* img = MakeImage(8, 9, 7);
    // The copy must be taken before SkewDIB runs, because the held image is what the operation
    // changes or replaces.
    DibPtr before(reinterpret_cast<BITMAPINFOHEADER*>(flat.CopyDIBOf(img)));
    Hold(flat, img);
    ASSERT_EQ(flat.SkewDIB(vertical, 0), 1);
    for (long y = 0; y < 7; ++y)
      for (long x = 0; x < 9; ++x) ASSERT_EQ(Pixel(flat.GetSrcDIBPointer(), x, y), Pixel(before.get(), x, y)) << vertical;
  }
  // A vertical line through the centre leans by one column a row at 45 degrees.
  CDIB dib;
  Hold(dib, Mono({"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#..."}));
  ASSERT_EQ(dib.SkewDIB(0, -45), 1);
  auto rows = Rows(dib.GetSrcDIBPointer());
  std::vector<int> cols;
  // The first and last rows are left out, as they lie farthest from the centre and are shifted the
  // most.
  for (int y = 1; y < 7; ++y) {
    ASSERT_EQ(std::count(rows[y].begin(), rows[y].end(), '#'), 1) << y;
    cols.push_back(static_cast<int>(rows[y].find('#')));
  }
  // Rounding may repeat a column, so neighbours may be equal. Six rows at 45 degrees make five
  // steps, and at least four are required.
  for (size_t k = 1; k < cols.size(); ++k) EXPECT_LE(cols[k], cols[k - 1]);
  EXPECT_GE(cols.front() - cols.back(), 4);
}

TEST(Deskew, BandIsTwentyMillimetresClippedToTheImage) {
  // 200 dots an inch are 7.87 a millimetre, cut to 7, times 20 gives 140 rows. Likewise 300 gives
  // 11.81, cut to 11, and 220 rows; an image of 50 rows limits the band to 50.
  EXPECT_EQ(wjimage::DeskewBandRows(1000, 200), 140);  // 7 dots a millimetre
  EXPECT_EQ(wjimage::DeskewBandRows(1000, 300), 220);
  EXPECT_EQ(wjimage::DeskewBandRows(50, 200), 50);
  EXPECT_EQ(wjimage::DeskewBandRows(1000, 10), 20);  // below one dot a millimetre: one
  // Images lower than the band are deskewed within their own rows.
  for (int bits : {1, 8, 24}) {
    CDIB dib;
    // 30 rows are far fewer than the 140 the band would take at 200 dots an inch, so a band not
    // clipped to the image would reach outside it.
    BITMAPINFOHEADER* img = MakeImage(bits, 64, 30);
    _RESOLUTION r{200, 200, 2};
    dib.SetDIBPointer(img, r);
    EXPECT_EQ(dib.DeskewDIB(), 1) << bits;
    EXPECT_EQ(dib.GetSrcDIBPointer()->biWidth, 64);
  }
  CDIB none;
  EXPECT_EQ(none.DeskewDIB(), 0);
  EXPECT_EQ(none.GetErrorInformation(), wjimage::kErrFormat);
}
