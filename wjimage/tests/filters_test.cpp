#include <gtest/gtest.h>
#include "processing_fixture.h"

using namespace wjtest;

namespace {
int Grey(CDIB& dib, int x, int y) { return static_cast<int>(Pixel(dib.GetSrcDIBPointer(), x, y) & 0xFF); }
}  // namespace

TEST(Median, RemovesALonePixelAndKeepsTheRest) {
  for (int n : {3, 7}) {
    CDIB dib;
    Hold(dib, Grey24(15, 15, [](int x, int y) { return x == 7 && y == 7 ? 250 : 100; }));
    ASSERT_EQ(dib.MedianDIB(n), 1);
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) EXPECT_EQ(Grey(dib, x, y), 100) << n << " at " << x << "," << y;
  }
  // A window of one pixel changes nothing; so does a window larger than the image.
  for (int n : {1, 16}) {
    CDIB dib;
    BITMAPINFOHEADER* img = MakeImage(24, 15, 15);
    auto before = Bytes(img);
    Hold(dib, img);
    ASSERT_EQ(dib.MedianDIB(n), 1);
    EXPECT_EQ(Bytes(dib.GetOrgDIBPtr()), before) << n;
  }
}

TEST(Median, ChannelsAreTakenApartAndPaletteEntriesChanged) {
  // Blue varies along rows, red along columns: each channel's median is its own.
  CDIB dib;
  BITMAPINFOHEADER* img = AllocDIB(24, 3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      BYTE* p = wjimage::DibRow(img, y) + x * 3;
      p[0] = static_cast<BYTE>(10 * x);
      p[1] = 50;
      p[2] = static_cast<BYTE>(100 + 30 * y);
    }
  wjimage::DibRow(img, 1)[3] = 200;  // centre blue
  Hold(dib, img);
  ASSERT_EQ(dib.MedianDIB(3), 1);
  const BYTE* centre = wjimage::DibRow(dib.GetOrgDIBPtr(), 1) + 3;
  EXPECT_EQ(centre[0], 10);
  EXPECT_EQ(centre[1], 50);
  EXPECT_EQ(centre[2], 130);

  // An 8-bit image: the centre pixel's palette entry takes the median colour.
  CDIB pal;
  BITMAPINFOHEADER* p8 = AllocDIB(8, 3, 3);
  RGBQUAD* c = wjimage::DibColors(p8);
  c[0] = RGBQUAD{40, 40, 40, 0};
  c[1] = RGBQUAD{220, 220, 220, 0};
  wjimage::DibRow(p8, 1)[1] = 1;
  Hold(pal, p8);
  ASSERT_EQ(pal.MedianDIB(3), 1);
  EXPECT_EQ(wjimage::DibColors(pal.GetOrgDIBPtr())[1].rgbBlue, 40);
  EXPECT_EQ(wjimage::DibRow(pal.GetOrgDIBPtr(), 1)[1], 1);
}

TEST(Filters, RefusalsAndImagesLeftAlone) {
  CDIB none;
  EXPECT_EQ(none.SmoothingDIB(), 0);
  EXPECT_EQ(none.GetErrorInformation(), 2001u);
  CDIB mono;
  Hold(mono, Mono({"#.", ".#"}));
  int (*ops[])(CDIB&) = {[](CDIB& d) { return d.SmoothingDIB(); },    [](CDIB& d) { return d.MedianDIB(3); },
                         [](CDIB& d) { return d.SharpnessDIB(10); },  [](CDIB& d) { return d.GradientDIB(1); },
                         [](CDIB& d) { return d.TemplateEdgeDIB(0); }, [](CDIB& d) { return d.LaplacianEdgeDIB(); },
                         [](CDIB& d) { return d.HistoContrastDIB(10); }};
  for (auto op : ops) {
    EXPECT_EQ(op(mono), 0);
    EXPECT_EQ(mono.GetErrorInformation(), 2001u);
  }
  CDIB grey;
  Hold(grey, MakeImage(24, 9, 9));
  EXPECT_EQ(grey.MedianDIB(0), 0);
  EXPECT_EQ(grey.GetErrorInformation(), 2001u);
  // 4-bit images pass through smoothing and the median unchanged; images
  // without a 5 x 5 window through smoothing.
  for (auto [bits, side] : {std::pair{4, 9}, std::pair{24, 4}}) {
    CDIB dib;
    BITMAPINFOHEADER* img = MakeImage(bits, side, side);
    auto before = Bytes(img);
    Hold(dib, img);
    EXPECT_EQ(dib.SmoothingDIB(), 1);
    if (bits == 4) EXPECT_EQ(dib.MedianDIB(3), 1);
    EXPECT_EQ(Bytes(dib.GetOrgDIBPtr()), before) << bits;
  }
}

TEST(Filters, SmoothingKeepsFlatAreasAndWeighsTheWindow) {
  CDIB dib;
  // A bright pixel in the only place with a whole 5 x 5 window: pulled
  // down by the kernel's weights; the rest stays.
  Hold(dib, Grey24(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 255 : 80; }));
  ASSERT_EQ(dib.SmoothingDIB(), 1);
  EXPECT_EQ(Grey(dib, 2, 2), 80 + (255 - 80) * 27 / 175);
  EXPECT_EQ(Grey(dib, 1, 2), 80);
  EXPECT_EQ(Grey(dib, 4, 4), 80);
  // A flat area stays flat (the weights sum to 175) in place.
  CDIB flat;
  BITMAPINFOHEADER* img = Grey24(12, 9, [](int, int) { return 131; });
  auto before = Bytes(img);
  Hold(flat, img);
  ASSERT_EQ(flat.SmoothingDIB(), 1);
  EXPECT_EQ(Bytes(flat.GetOrgDIBPtr()), before);
}

TEST(Morphology, ExpansionByConnectivityAndContraction) {
  const std::vector<std::string> dot = {".......", ".......", ".......", "...#...", ".......", ".......", "......."};
  CDIB four, eight;
  Hold(four, Mono(dot));
  Hold(eight, Mono(dot));
  ASSERT_EQ(four.ExpansionDIB(0, 4), 1);
  ASSERT_EQ(eight.ExpansionDIB(0, 8), 1);
  EXPECT_EQ(Rows(four.GetOrgDIBPtr()),
            (std::vector<std::string>{".......", ".......", "...#...", "..###..", "...#...", ".......", "......."}));
  EXPECT_EQ(Rows(eight.GetOrgDIBPtr()),
            (std::vector<std::string>{".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}));
  // Across byte boundaries, and contraction of a one-pixel line: gone
  // except where it lies in the border columns.
  CDIB wide;
  Hold(wide, Mono({"..................", "..................", "##################", "..................",
                   ".................."}));
  ASSERT_EQ(wide.ContractionDIB(0, 4), 1);
  EXPECT_EQ(Rows(wide.GetOrgDIBPtr())[2], "#................#");
  CDIB block;
  Hold(block, Mono({"..........", ".########.", ".########.", ".########.", ".........."}));
  ASSERT_EQ(block.ContractionDIB(0, 8), 1);
  EXPECT_EQ(Rows(block.GetOrgDIBPtr()),
            (std::vector<std::string>{"..........", "..........", "..######..", "..........", ".........."}));
  // The colour table comes along; an image of one colour entry is refused.
  EXPECT_EQ(wjimage::DibColors(block.GetOrgDIBPtr())[0].rgbRed, 255);
  CDIB one;
  BITMAPINFOHEADER* img = Mono({"#."});
  img->biClrUsed = 1;
  Hold(one, img);
  EXPECT_EQ(one.ExpansionDIB(0, 8), 0);
  EXPECT_EQ(one.GetErrorInformation(), 2001u);
}

TEST(Edges, FlatImagesAndASinglePixel) {
  auto flat = [] { return Grey24(6, 5, [](int, int) { return 90; }); };
  struct Case {
    const char* name;
    int (*run)(CDIB&);
  } cases[] = {{"gradient 0", [](CDIB& d) { return d.GradientDIB(0); }},
               {"gradient sobel", [](CDIB& d) { return d.GradientDIB(1); }},
               {"gradient prewitt", [](CDIB& d) { return d.GradientDIB(2); }},
               {"gradient roberts", [](CDIB& d) { return d.GradientDIB(7); }},
               {"template prewitt", [](CDIB& d) { return d.TemplateEdgeDIB(0); }},
               {"template sobel", [](CDIB& d) { return d.TemplateEdgeDIB(1); }},
               {"template kirsch", [](CDIB& d) { return d.TemplateEdgeDIB(2); }},
               {"laplacian", [](CDIB& d) { return d.LaplacianEdgeDIB(); }}};
  for (const Case& c : cases) {
    CDIB dib;
    Hold(dib, flat());
    ASSERT_EQ(c.run(dib), 1) << c.name;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        bool border = x == 0 || y == 0 || x == 5 || y == 4;
        EXPECT_EQ(Grey(dib, x, y), border ? 90 : 0) << c.name << " " << x << "," << y;
      }
  }
  CDIB lap;
  Hold(lap, Grey24(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 100 : 0; }));
  ASSERT_EQ(lap.LaplacianEdgeDIB(), 1);
  EXPECT_EQ(Grey(lap, 2, 2), 255);
  EXPECT_EQ(Grey(lap, 1, 2), 0);
  EXPECT_EQ(Grey(lap, 2, 1), 0);
  // Sobel of a vertical step: |gx| = 4 * step, limited to 255.
  CDIB step;
  Hold(step, Grey24(6, 5, [](int x, int) { return x < 3 ? 10 : 40; }));
  ASSERT_EQ(step.GradientDIB(1), 1);
  EXPECT_EQ(Grey(step, 2, 2), 120);
  EXPECT_EQ(Grey(step, 1, 2), 0);
}

TEST(Edges, SharpnessStrengthAndPaletteImages) {
  CDIB same;
  BITMAPINFOHEADER* img = MakeImage(24, 7, 6);
  auto before = Bytes(img);
  Hold(same, img);
  ASSERT_EQ(same.SharpnessDIB(0), 1);
  EXPECT_NE(same.GetOrgDIBPtr(), img);
  EXPECT_EQ(Bytes(same.GetOrgDIBPtr()), before);
  // Strength 100: 5 * centre - the four edge neighbours.
  CDIB sharp;
  Hold(sharp, Grey24(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 60 : 50; }));
  ASSERT_EQ(sharp.SharpnessDIB(100), 1);
  EXPECT_EQ(Grey(sharp, 1, 1), 100);
  // A palette image: the centre's entry takes the result, its index stays.
  CDIB pal;
  BITMAPINFOHEADER* p8 = AllocDIB(8, 3, 3);
  wjimage::DibColors(p8)[0] = RGBQUAD{50, 50, 50, 0};
  wjimage::DibColors(p8)[1] = RGBQUAD{60, 60, 60, 0};
  wjimage::DibRow(p8, 1)[1] = 1;
  Hold(pal, p8);
  ASSERT_EQ(pal.SharpnessDIB(100), 1);
  EXPECT_EQ(wjimage::DibColors(pal.GetOrgDIBPtr())[1].rgbGreen, 100);
  EXPECT_EQ(wjimage::DibRow(pal.GetOrgDIBPtr(), 1)[1], 1);
}

TEST(Edges, HistogramContrast) {
  CDIB same;
  BITMAPINFOHEADER* img = MakeImage(24, 7, 6);
  auto before = Bytes(img);
  Hold(same, img);
  ASSERT_EQ(same.HistoContrastDIB(0), 1);
  EXPECT_EQ(Bytes(same.GetOrgDIBPtr()), before);
  // Values 100 ... 200 (middle 150), amount 50: input span 50 ... 202 stretched to 0 ... 255.
  CDIB dib;
  Hold(dib, Grey24(2, 1, [](int x, int) { return x ? 200 : 100; }));
  ASSERT_EQ(dib.HistoContrastDIB(50), 1);
  float ratio = 255.0f / 152.0f;
  EXPECT_EQ(Grey(dib, 0, 0), static_cast<int>(ratio * 50));
  EXPECT_EQ(Grey(dib, 1, 0), static_cast<int>(ratio * 150));
}

TEST(Median, InPlaceOnRandomImagesMatchesASortedWindow) {
  // Each pixel takes the middle of its window's sorted channel values, the
  // window already holding the results of the pixels before it.
  for (int bits : {24, 32})
    for (int n : {3, 4, 5}) {
      CDIB dib;
      BITMAPINFOHEADER* img = MakeImage(bits, 11, 9, false, static_cast<unsigned>(n + bits));
      wjtest::DibPtr ref(MakeImage(bits, 11, 9, false, static_cast<unsigned>(n + bits)));
      dib.SetSrcDIB(GlobalHandle(img), 0);  // adopted as it is, 32 bits included
      ASSERT_EQ(dib.MedianDIB(n), 1);
      size_t step = bits / 8;
      int half = n / 2;
      for (int y = half; y < 9 - half; ++y)
        for (int x = half; x < 11 - half; ++x)
          for (size_t c = 0; c < 3; ++c) {
            std::vector<BYTE> v;
            for (int j = y - half; j < y - half + n; ++j)
              for (int i = x - half; i < x - half + n; ++i) v.push_back(wjimage::DibRow(ref.get(), j)[i * step + c]);
            std::sort(v.begin(), v.end());
            wjimage::DibRow(ref.get(), y)[x * step + c] = v[static_cast<size_t>(half) * (n + 1)];
          }
      EXPECT_EQ(Bytes(dib.GetOrgDIBPtr()), Bytes(ref.get())) << bits << " " << n;
    }
}
