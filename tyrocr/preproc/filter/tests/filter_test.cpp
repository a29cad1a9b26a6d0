#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filter_fixture.h"
#include "preproc/filter/IFilterEngine.h"
#include "velko/core/TYRException.h"

namespace {

struct DibFree {
  void operator()(BITMAPINFOHEADER* p) const { TYR2MemFree(p); }
};
using Dib = std::unique_ptr<BITMAPINFOHEADER, DibFree>;

class Probe : public IFilterEngine {
 public:
  using IFilterEngine::getSobelKernelsX;
};

}  // namespace

TEST_F(FilterTest, CreateRefusesEvenKernels) {
  const int k2[2] = {1, 1};
  const int k3[3] = {1, 2, 1};
  for (auto [x, nx, y, ny] : {std::tuple{k2, 2, k3, 3}, std::tuple{k3, 3, k2, 2}}) {
    try {
      delete IFilterEngine::Create(mem, x, nx, y, ny);
      FAIL() << "even kernel accepted";
    } catch (const TYRException& e) {
      EXPECT_EQ(e.No(), 2);
    }
  }
}

TEST_F(FilterTest, ApplyRepeatsBordersAndUsesLongKernels) {
  // A 7 x 5 box sum (kernels of 7 and 5 taps, stored outside the object) of
  // a ramp: the borders repeat the outer pixels and rows.
  const int w = 9, h = 6;
  std::vector<unsigned char> src(static_cast<size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src[static_cast<size_t>(y * w + x)] = static_cast<unsigned char>(x + 10 * y);
  const int kx[7] = {1, 1, 1, 1, 1, 1, 1};
  const int ky[5] = {1, 1, 1, 1, 1};
  std::unique_ptr<IFilterEngine> f(IFilterEngine::Create(mem, kx, 7, ky, 5));
  std::vector<int16_t> out(static_cast<size_t>(w * h));
  f->Apply(out.data(), w * 2, src.data(), w, h, w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum = 0;
      for (int j = -2; j <= 2; ++j)
        for (int i = -3; i <= 3; ++i)
          sum += src[static_cast<size_t>(std::clamp(y + j, 0, h - 1) * w + std::clamp(x + i, 0, w - 1))];
      EXPECT_EQ(out[static_cast<size_t>(y * w + x)], sum) << x << "," << y;
    }
}

TEST_F(FilterTest, SobelKernelsAndStep) {
  int kx[3], ky[3];
  Probe::getSobelKernelsX(kx, ky, 1, 2);
  EXPECT_EQ(std::vector<int>(kx, kx + 3), (std::vector<int>{-1, 0, 1}));
  EXPECT_EQ(std::vector<int>(ky, ky + 3), (std::vector<int>{1, -2, 1}));

  // A vertical step from 0 to 255 between columns 4 and 5.
  Dib src(Gray(10, 6));
  for (int y = 0; y < 6; ++y)
    for (int x = 5; x < 10; ++x) Px(src.get(), x, y) = 255;
  Dib dst(TYRFilterDib::NewLike(mem, src.get(), 10, 6, 16));
  IFilterEngine::SobelX(mem, dst.get(), src.get(), 1, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Px16(dst.get(), x, y), (x == 4 || x == 5) ? 1020 : 0) << x << "," << y;

  Dib other(TYRFilterDib::NewLike(mem, src.get(), 10, 7, 16));
  try {
    IFilterEngine::SobelX(mem, other.get(), src.get(), 1, 0);
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 2);
  }
}

TEST_F(FilterTest, MedianRemovesLonePixelAndRepeatsBorders) {
  Dib src(Gray(7, 5));
  Px(src.get(), 3, 2) = 255;  // a lone white pixel
  Px(src.get(), 0, 0) = 200;  // a corner pixel counts 4 times in its window
  Px(src.get(), 1, 0) = 200;
  Dib dst(Gray(7, 5, 9));
  IFilterEngine::Median(mem, dst.get(), src.get(), 1);
  EXPECT_EQ(Px(dst.get(), 3, 2), 0);
  // Window of (0,0): rows -1..1 and columns -1..1 repeated: 200 counts
  // 2x2 (corner) + 2 (column 1 of rows -1, 0) = 6 of 9.
  EXPECT_EQ(Px(dst.get(), 0, 0), 200);
  EXPECT_EQ(Px(dst.get(), 2, 0), 0);
}

TEST_F(FilterTest, MedianOfRadiusZeroCopies) {
  // The window of radius 0 is the pixel itself, on every row.
  Dib src(Gray(5, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) Px(src.get(), x, y) = static_cast<unsigned char>(20 + 40 * y + x);
  Dib dst(Gray(5, 4, 9));
  IFilterEngine::Median(mem, dst.get(), src.get(), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(dst.get(), x, y), Px(src.get(), x, y)) << x << "," << y;
}

TEST_F(FilterTest, MedianMatchesImageMagick) {
  // Random noise, radius 1 and 2, compared with ImageMagick's median
  // statistic (its edge pixels repeat as here).
  const int w = 37, h = 23;
  Dib src(Gray(w, h));
  std::mt19937 rng(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Px(src.get(), x, y) = static_cast<unsigned char>(rng() % 256);
  const std::string dir = ::testing::TempDir();
  const std::string in = dir + "/median_in.pgm";
  {
    std::ofstream f(in, std::ios::binary);
    f << "P5\n" << w << " " << h << "\n255\n";
    for (int y = 0; y < h; ++y) f.write(reinterpret_cast<const char*>(&Px(src.get(), 0, y)), w);
  }
  for (int r : {1, 2}) {
    const std::string out = dir + "/median_out" + std::to_string(r) + ".gray";
    const std::string size = std::to_string(2 * r + 1);
    const std::string cmd = "convert " + in + " -statistic Median " + size + "x" + size + " -depth 8 gray:" + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream f(out, std::ios::binary);
    std::vector<char> expected((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::remove(out.c_str());
    ASSERT_EQ(expected.size(), static_cast<size_t>(w * h));
    Dib dst(Gray(w, h));
    IFilterEngine::Median(mem, dst.get(), src.get(), r);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(Px(dst.get(), x, y), static_cast<unsigned char>(expected[static_cast<size_t>(y * w + x)]))
            << "radius " << r << " at " << x << "," << y;
  }
  std::remove(in.c_str());
}

TEST_F(FilterTest, CannyFindsStepAndIgnoresThresholdOrder) {
  Dib src(Gray(40, 30, 20));
  for (int y = 8; y < 22; ++y)
    for (int x = 10; x < 30; ++x) Px(src.get(), x, y) = 220;
  Px(src.get(), 2, 2) = 40;  // weak noise below the low threshold's edge strength
  Dib a(Gray(40, 30)), b(Gray(40, 30));
  IFilterEngine::CannyX(mem, a.get(), src.get(), 50, 150);
  IFilterEngine::CannyX(mem, b.get(), src.get(), 150, 50);
  int edges = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      ASSERT_EQ(Px(a.get(), x, y), Px(b.get(), x, y));
      EXPECT_TRUE(Px(a.get(), x, y) == 0 || Px(a.get(), x, y) == 255);
      edges += Px(a.get(), x, y) != 0;
    }
  EXPECT_EQ(Px(a.get(), 2, 2), 0);
  // The rectangle's outline is closed: each of its sides shows edge pixels
  // one pixel off the step at most.
  for (int y = 10; y < 20; ++y) EXPECT_TRUE(Px(a.get(), 9, y) || Px(a.get(), 10, y)) << y;
  for (int x = 12; x < 28; ++x) EXPECT_TRUE(Px(a.get(), x, 7) || Px(a.get(), x, 8)) << x;
  EXPECT_GT(edges, 2 * (20 + 14) - 8);
  EXPECT_LT(edges, 3 * 2 * (20 + 14));

  // The edge map has one byte a pixel: a destination of another depth is
  // refused before anything is written.
  Dib mono(TYRCreateDIBArea(mem, 40, 30, 1));
  try {
    IFilterEngine::CannyX(mem, mono.get(), src.get(), 50, 150);
    FAIL() << "1-bit destination accepted";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 2);
  }
}

TEST_F(FilterTest, ResizeCases) {
  // (1, 1) copies the rows; (0.5, 0.5) of 101 x 101 gives 50 x 50.
  Dib src(Gray(101, 101));
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 101; ++x) Px(src.get(), x, y) = static_cast<unsigned char>(2 * x);
  Dib same(IFilterEngine::Resize(mem, src.get(), 1.0, 1.0));
  ASSERT_EQ(same->biWidth, 101);
  ASSERT_EQ(same->biHeight, 101);
  for (int y = 0; y < 101; ++y)
    ASSERT_EQ(0, std::memcmp(&Px(same.get(), 0, y), &Px(src.get(), 0, y), 101));
  Dib half(IFilterEngine::Resize(mem, src.get(), 0.5, 0.5));
  EXPECT_EQ(half->biWidth, 50);
  EXPECT_EQ(half->biHeight, 50);
  EXPECT_EQ(Px(half.get(), 10, 10), 40);  // source column 20
  // Growing by 2 interpolates between the pixels.
  Dib grown(IFilterEngine::Resize(mem, src.get(), 2.0, 2.0));
  EXPECT_EQ(grown->biWidth, 202);
  EXPECT_EQ(Px(grown.get(), 21, 150), 21);

  // Growing in height: every output row interpolates between the two
  // source rows it falls between (row a + ((row b - row a) * f + ey / 2) /
  // ey, f advancing by 256 a row), whatever the factor.
  for (const double fy : {1.5234375, 1.3, 2.0, 3.3}) {
    for (const int h : {3, 7, 20}) {
      Dib col(Gray(3, h));
      std::mt19937 rng(h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3; ++x) Px(col.get(), x, y) = static_cast<unsigned char>(rng() % 256);
      Dib tall(IFilterEngine::Resize(mem, col.get(), 1.0, fy));
      const int ey = static_cast<int>(fy * 256);
      ASSERT_EQ(tall->biHeight, h * ey / 256);
      if (tall->biHeight == h) continue;  // same height: rows copied
      int a = 0, f = 0;
      for (int y = 0; y < tall->biHeight; ++y) {
        const int b = std::min(a + 1, h - 1);
        for (int x = 0; x < 3; ++x) {
          const int pa = Px(col.get(), x, a), pb = Px(col.get(), x, b);
          ASSERT_EQ(Px(tall.get(), x, y), pa + ((pb - pa) * f + ey / 2) / ey) << fy << " " << h << " " << x << "," << y;
        }
        for (f += 256; f >= ey; f -= ey) a = std::min(a + 1, h - 1);
      }
    }
  }

  // A 1-bit image keeps its width and interpolates its row bytes.
  Dib mono(TYRCreateDIBArea(mem, 16, -2, 1));
  GetDIBBitsPtr(mono.get())[0] = 0;
  GetDIBBitsPtr(mono.get())[TYRDibLineBytes(mono.get())] = 200;
  Dib taller(IFilterEngine::Resize(mem, mono.get(), 1.0, 2.0));
  EXPECT_EQ(taller->biHeight, -4);
  EXPECT_EQ(GetDIBBitsPtr(taller.get())[TYRDibLineBytes(taller.get())], 100);
  try {
    Dib bad(IFilterEngine::Resize(mem, mono.get(), 2.0, 1.0));
    FAIL();
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 0x10000);
  }
}
