// The zoomed display copy: kernels, SetZoom, fit rules, rectangles,
// magnification, drawing through the device context and printing.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include "file_fixture.h"
#include "gui_app.h"
#include "platform/global_memory.h"
#include "test_images.h"
#include "wjimage/cdib.h"
#include "zoom_kernels.h"

using namespace wjtest;
using wjimage::SpreadBlocks;

namespace {

// Exposes the reduction dispatch.
class ZoomDib : public CDIB {
 public:
  using CDIB::ReduceDIB;
};

// A 1-bit image whose pixels are black where black(x, y) holds (palette
// white first, or black first with the bits complemented).
template <typename F>
BITMAPINFOHEADER* MonoImage(int w, int h, F black, bool blackFirst = false) {
  BITMAPINFOHEADER* img = AllocDIB(1, w, h);
  RGBQUAD* pal = wjimage::DibColors(img);
  pal[blackFirst ? 1 : 0] = RGBQUAD{255, 255, 255, 0};
  pal[blackFirst ? 0 : 1] = RGBQUAD{0, 0, 0, 0};
  for (int y = 0; y < h; ++y) {
    BYTE* row = wjimage::DibRowFromTop(img, y);
    for (int x = 0; x < w; ++x)
      if (black(x, y) != blackFirst) row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
  }
  return img;
}

// Colour of a pixel (RGB) as drawn, whatever the depth.
QRgb Shown(BITMAPINFOHEADER* img, long x, long y) {
  uint32_t v = Pixel(img, x, y);
  if (img->biBitCount <= 8) {
    const RGBQUAD& c = wjimage::DibColors(img)[v];
    return qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
  }
  return qRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

}  // namespace

TEST(ZoomKernels, RemaindersAreSpreadEvenly) {
  struct Case {
    uint32_t n, m, unit;
    std::vector<uint32_t> blocks;
  } cases[] = {
      {10, 3, 65536, {4, 3, 3}}, {11, 3, 65536, {4, 3, 4}}, {9, 3, 65536, {3, 3, 3}},
      {7, 4, 65536, {2, 1, 2, 2}}, {7, 4, 256, {2, 1, 2, 2}}, {3, 3, 65536, {1, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(SpreadBlocks(c.n, c.m, c.unit), c.blocks) << c.n << " into " << c.m;
  // Large sizes: every pixel is given out.
  for (uint32_t n : {65535u, 40000u, 12345u}) {
    std::vector<uint32_t> b = SpreadBlocks(n, 777);
    uint64_t sum = 0;
    for (uint32_t v : b) sum += v;
    EXPECT_EQ(sum, n);
  }
}

TEST(ZoomKernels, TwoColourReductionByMode) {
  // Columns 0..9 of one row: black at 1, 4 and 9; 10 into 3 gives blocks 0-3, 4-6, 7-9.
  auto pattern = [](int x, int) { return x == 1 || x == 4 || x == 9; };
  DibPtr row(MonoImage(10, 2, pattern));
  struct Case {
    int mode;
    std::vector<uint32_t> expect;  // target pixels (bit or grey index)
  } cases[] = {
      {0, {1, 1, 0}},        // the block with the extra pixel gives its second one: columns 1, 4, 7
      {1, {1, 1, 1}},        // any black in the block's first row
      {2, {1, 1, 1}},
      {3, {192, 168, 168}},  // 2 set bits of 8, of 6 and of 6 pixels (two rows a block)
  };
  for (const Case& c : cases) {
    DibPtr out(wjimage::ReduceMono(row.get(), 3, 1, c.mode));
    ASSERT_TRUE(out) << c.mode;
    EXPECT_EQ(out->biBitCount, c.mode == 3 ? 8 : 1);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(out.get(), x, 0), c.expect[x]) << "mode " << c.mode << " x " << x;
  }
  EXPECT_EQ(wjimage::ReduceMono(row.get(), 3, 1, 4), nullptr);
  // Block OR reads every row of its block, row OR only the first.
  DibPtr second(MonoImage(4, 2, [](int x, int y) { return y == 1 && x == 0; }));
  DibPtr rowOr(wjimage::ReduceMono(second.get(), 1, 1, 1)), blockOr(wjimage::ReduceMono(second.get(), 1, 1, 2));
  // Rows are counted in memory order: the first row is the bottom one (y == 1).
  EXPECT_EQ(Pixel(rowOr.get(), 0, 0), 1u);
  EXPECT_EQ(Pixel(blockOr.get(), 0, 0), 1u);
}

TEST(ZoomKernels, GreyAverageOfAWhitePageWithBlackFirst) {
  // 3000 x 2000 all white, palette entry 0 black: 4 x 4 blocks of white become grey 255.
  DibPtr page(MonoImage(3000, 2000, [](int, int) { return false; }, true));
  ZoomDib dib;
  dib.SetZoomMode(3);
  DibPtr grey(dib.ReduceDIB(page.get(), CSize(750, 500)));
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->biBitCount, 8);
  EXPECT_EQ(Pixel(grey.get(), 0, 0), 0u);
  EXPECT_EQ(Pixel(grey.get(), 749, 499), 0u);
  EXPECT_EQ(wjimage::DibColors(grey.get())[0].rgbRed, 255);
  // A quarter of each block black: 12 of 16 set bits give 64, shown as grey 191.
  DibPtr quarter(MonoImage(8, 8, [](int x, int y) { return (x % 4) < 2 && (y % 4) < 2; }, true));
  DibPtr q(dib.ReduceDIB(quarter.get(), CSize(2, 2)));
  EXPECT_EQ(Pixel(q.get(), 1, 1), 64u);
  EXPECT_EQ(wjimage::DibColors(q.get())[64].rgbGreen, 191);
  // Larger than the source, or zero: no reduction.
  EXPECT_EQ(dib.ReduceDIB(quarter.get(), CSize(9, 8)), nullptr);
  EXPECT_EQ(dib.ReduceDIB(quarter.get(), CSize(0, 8)), nullptr);
}

TEST(ZoomKernels, OtherDepthsTakeTheFirstPixelAndEnlargementsReplicate) {
  for (int bits : {4, 8, 24}) {
    for (bool topDown : {false, true}) {
      DibPtr img(MakeImage(bits, 11, 7, topDown, static_cast<unsigned>(bits)));
      DibPtr small(wjimage::ReduceOther(img.get(), 3, 2));
      ASSERT_TRUE(small);
      // Column blocks 4,3,4 start at 0, 4, 7; row blocks of 7 into 2 (4, 3) in memory
      // order start at the bottom row of a bottom-up image, at the top of a top-down one.
      const long firstRows[2] = {topDown ? 0 : 6, topDown ? 4 : 2};
      const long picRows[2] = {topDown ? 0 : 1, topDown ? 1 : 0};
      const long firstColumns[3] = {0, 4, 7};
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
          EXPECT_EQ(Pixel(small.get(), i, picRows[j]), Pixel(img.get(), firstColumns[i], firstRows[j]))
              << bits << " bits, top-down " << topDown;
      DibPtr big(wjimage::EnlargeOther(img.get(), 23, 15));
      ASSERT_TRUE(big);
      // 11 into 23: blocks of 2 with one extra pixel for the first column.
      EXPECT_EQ(Pixel(big.get(), 0, 7), Pixel(big.get(), 2, 7));
      EXPECT_EQ(Pixel(big.get(), 3, 7), Pixel(big.get(), 4, 7));
    }
  }
  DibPtr mono(MonoImage(3, 3, [](int x, int y) { return x == y; }));
  DibPtr big(wjimage::EnlargeMono(mono.get(), 9, 9));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(Pixel(big.get(), x, y), x / 3 == y / 3 ? 1u : 0u);
  EXPECT_EQ(wjimage::EnlargeMono(mono.get(), 2, 9), nullptr);
}

TEST(Zoom, SetZoomChoosesTheShowFlag) {
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  dib.SetDIBPointer(MakeImage(24, 40, 30), r);
  CSize own(40, 30);
  ASSERT_EQ(dib.SetZoom(own), 1);
  EXPECT_EQ(dib.GetShowFlag(), 1);
  EXPECT_EQ(dib.GetZoomDIBAddress(), nullptr);
  CSize zeroWidth(0, 12);
  EXPECT_EQ(dib.SetZoom(zeroWidth), 1);
  EXPECT_EQ(dib.GetShowFlag(), 1);
  CSize zeroHeight(20, 0);
  ASSERT_EQ(dib.SetZoom(zeroHeight), 1);
  EXPECT_EQ(zeroHeight.cy, 1);
  EXPECT_EQ(dib.GetShowFlag(), 2);
  EXPECT_EQ(dib.GetShowDIBSize().cx, 20);
  EXPECT_FLOAT_EQ(dib.GetXZoom(), 0.5f);
  CSize twice(80, 60);
  ASSERT_EQ(dib.SetZoom(twice), 1);
  EXPECT_EQ(dib.GetShowFlag(), 2);
  EXPECT_EQ(dib.GetZoomDIBAddress()->biWidth, 80);
  dib.SetFlagMagnifyMemory(0);
  ASSERT_EQ(dib.SetZoom(twice), 1);
  EXPECT_EQ(dib.GetShowFlag(), 3);
  // Sixteen-bit images are stretched when drawn even with enlargement in memory.
  DibPtr sixteen(AllocDIB(16, 10, 10));
  CDIB wide;
  CSize more(20, 20);
  ASSERT_EQ(wide.SetZoom(sixteen.get(), more), 1);
  EXPECT_EQ(wide.GetShowFlag(), 3);
  EXPECT_EQ(wide.GetZoomDIBAddress(), nullptr);
  // One side growing, the other shrinking: two-colour images only.
  CSize mixed(80, 10);
  EXPECT_EQ(dib.SetZoom(mixed), 0);
  CDIB mono;
  mono.SetDIBPointer(MonoImage(40, 30, [](int x, int) { return x < 20; }), r);
  ASSERT_EQ(mono.SetZoom(mixed), 1);
  EXPECT_EQ(mono.GetZoomDIBAddress()->biWidth, 80);
  EXPECT_EQ(Pixel(mono.GetZoomDIBAddress(), 39, 5), 1u);
  EXPECT_EQ(Pixel(mono.GetZoomDIBAddress(), 40, 5), 0u);
  // No image.
  CDIB empty;
  EXPECT_EQ(empty.SetZoom(own), 0);
  EXPECT_EQ(empty.GetErrorInformation(), 2008u);
}

TEST(Zoom, FitRulesFollowTheResolution) {
  CDIB dib;
  struct Case {
    int x, y;
    CSize width, height, window;
  } cases[] = {
      {200, 200, CSize(100, 150), CSize(66, 100), CSize(66, 100)},
      {100, 200, CSize(100, 75), CSize(133, 100), CSize(100, 75)},
      {200, 100, CSize(100, 300), CSize(33, 100), CSize(33, 100)},
  };
  for (const Case& c : cases) {
    _RESOLUTION res{c.x, c.y, 2};
    CRect target(0, 0, 100, 100);
    CSize image(200, 300);
    CSize w = dib.GetFitWidthSize(target, image, res), h = dib.GetFitHeightSize(target, image, res),
          win = dib.GetFitSize(target, image, res);
    EXPECT_EQ(w.cx, c.width.cx) << c.x << "x" << c.y;
    EXPECT_EQ(w.cy, c.width.cy) << c.x << "x" << c.y;
    EXPECT_EQ(h.cx, c.height.cx) << c.x << "x" << c.y;
    EXPECT_EQ(h.cy, c.height.cy) << c.x << "x" << c.y;
    EXPECT_EQ(win.cx, c.window.cx) << c.x << "x" << c.y;
    EXPECT_EQ(win.cy, c.window.cy) << c.x << "x" << c.y;
  }
  // The first image a zoom builds: mixed sizes go through the enlarged side.
  EXPECT_EQ(dib.GetSetZoomSize(CSize(300, 100), CSize(200, 200)).cy, 200);
  EXPECT_EQ(dib.GetSetZoomSize(CSize(100, 300), CSize(200, 200)).cx, 200);
  EXPECT_EQ(dib.GetSetZoomSize(CSize(0, 0), CSize(200, 200)).cx, 200);
  // FitWindow zooms the selected image.
  _RESOLUTION r{200, 200, 2};
  dib.SetDIBPointer(MakeImage(8, 200, 300), r);
  CRect box(0, 0, 100, 100);
  ASSERT_EQ(dib.FitWindow(box), 1);
  EXPECT_EQ(dib.GetShowDIBSize().cx, 66);
  EXPECT_EQ(dib.GetShowDIBSize().cy, 100);
}

TEST(Zoom, RectanglesAndTheirDisplay) {
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  dib.SetDIBPointer(MakeImage(8, 100, 80), r);
  ASSERT_EQ(dib.SetDisplayRect(5, 6, 70, 60), 1);
  EXPECT_EQ(dib.SetDisplayRect(-1, 0, 10, 10), 0);
  CRect d = dib.GetDisplayRect();
  EXPECT_EQ(d.right, 75);
  EXPECT_EQ(d.bottom, 66);
  dib.SetSrcDisplayRect(10, 20, -30, 40);
  EXPECT_EQ(dib.GetSrcDisplayWidth(), 30);
  EXPECT_EQ(dib.GetSrcDisplayTop(), 20);
  // The whole image, and a rectangle clipped to it.
  dib.SetRgnRect(CRect(-1, -1, 5, 5), 1);
  CRect got;
  dib.GetRgnRect(got, 0);
  EXPECT_EQ(got.right, 100);
  EXPECT_EQ(got.bottom, 80);
  dib.SetRgnRect(CRect(10, 10, 500, 500), 1);
  dib.GetRgnRect(got, 0);
  EXPECT_EQ(got.right, 100);
  EXPECT_EQ(got.top, 10);
  // The region drawn on a half-size display copy is twice as large in the image.
  CSize half(50, 40);
  ASSERT_EQ(dib.SetZoom(half), 1);
  dib.SetRgnDisplay(CRect(5, 5, 20, 10));
  dib.GetRgnRect(got, 0);
  EXPECT_EQ(got.left, 10);
  EXPECT_EQ(got.right, 40);
  dib.GetRgnDisplay(got);
  EXPECT_EQ(got.right, 20);
  EXPECT_EQ(got.bottom, 10);
  // Rectangles between zoom sizes: 10 columns into 3 (blocks 0-3, 4-6, 7-9).
  CRect map(4 + 0, 0, 9 + 2, 2 + 2);  // lowered by 2 inside: columns 4..9, rows 0..2
  dib.SetZoomRect(CSize(10, 10), CSize(3, 3), map);
  EXPECT_EQ(map.left, 1);
  EXPECT_EQ(map.right, 2 + 2);
  CRect back(1, 1, 2 + 2, 2 + 2);
  dib.SetZoomRect(CSize(3, 3), CSize(10, 10), back);
  EXPECT_EQ(back.left, 4);
  EXPECT_EQ(back.right, 7 + 2);
}

TEST(Zoom, MagnifiedRectangle) {
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  dib.SetDIBPointer(MakeImage(24, 100, 80), r);
  EXPECT_EQ(dib.MagnifyRectDIB(CRect(10, 10, 30, 20), CSize(0, 5)), 1);
  EXPECT_EQ(dib.MagnifyRectDIB(CRect(10, 10, 30, 20), CSize(20, 10)), 0);
  EXPECT_EQ(dib.MagnifyRectDIB(CRect(10, 10, 30, 20), CSize(40, 5)), 0);
  ASSERT_EQ(dib.MagnifyRectDIB(CRect(13, 10, 33, 20), CSize(80, 40)), 1);
  EXPECT_EQ(dib.GetShowFlag(), 4);
  BITMAPINFOHEADER* z = dib.GetZoomDIBAddress();
  ASSERT_TRUE(z);
  EXPECT_EQ(z->biWidth, 80);
  EXPECT_EQ(Pixel(z, 3, 3), Pixel(dib.GetOrgDIBPtr(), 13, 10));
  EXPECT_EQ(Pixel(z, 79, 39), Pixel(dib.GetOrgDIBPtr(), 32, 19));
  EXPECT_EQ(dib.m_ptMagnify[2], 5);
  CDIB empty;
  EXPECT_EQ(empty.MagnifyRectDIB(CRect(0, 0, 2, 2), CSize(4, 4)), 0);
  EXPECT_EQ(empty.GetErrorInformation(), 2008u);
}

class ZoomView : public FileFixture {};

TEST_F(ZoomView, ViewsAtAQuarterFullAndFourTimesMatchTheKernels) {
  NeedGuiApp();
  for (int bits : {1, 8, 24}) {
    CDIB dib;
    _RESOLUTION r{200, 200, 2};
    BITMAPINFOHEADER* img = bits == 1 ? MonoImage(120, 80, [](int x, int y) { return (x * 7 + y * 3) % 5 == 0; })
                                      : MakeImage(bits, 120, 80, false, 3);
    dib.SetDIBPointer(img, r);
    for (int percent : {25, 100, 400}) {
      CSize size(120 * percent / 100, 80 * percent / 100);
      ASSERT_EQ(dib.SetZoom(size), 1);
      QImage canvas(size.cx + 10, size.cy + 10, QImage::Format_RGB32);
      canvas.fill(Qt::magenta);
      {
        QPainter painter(&canvas);
        CDC dc(&painter, canvas.width(), canvas.height(), 96, 96);
        CPoint at(5, 5);
        dib.ShowDIB(&dc, at);
      }
      std::string png = Path("view", bits * 1000 + percent, ".png");
      ASSERT_TRUE(canvas.save(QString::fromStdString(png)));
      QImage shown(QString::fromStdString(png));
      BITMAPINFOHEADER* expect = dib.GetShowFlag() == 2 ? dib.GetZoomDIBAddress() : dib.GetOrgDIBPtr();
      int wrong = 0;
      for (long y = 0; y < size.cy; ++y)
        for (long x = 0; x < size.cx; ++x)
          if ((shown.pixel(static_cast<int>(x + 5), static_cast<int>(y + 5)) & 0xFFFFFF) != (Shown(expect, x, y) & 0xFFFFFF)) ++wrong;
      EXPECT_EQ(wrong, 0) << bits << " bits at " << percent << " %";
      EXPECT_EQ(shown.pixel(2, 2) & 0xFFFFFF, QColor(Qt::magenta).rgb() & 0xFFFFFF);
      EXPECT_EQ(shown.pixel(static_cast<int>(size.cx + 6), static_cast<int>(size.cy + 6)) & 0xFFFFFF,
                QColor(Qt::magenta).rgb() & 0xFFFFFF);
    }
  }
}

TEST_F(ZoomView, PrintingWritesAOnePagePdfOfTheImageSize) {
  NeedGuiApp();
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  // 2 x 3 inches of flat colour blocks (a page the PDF keeps losslessly).
  BITMAPINFOHEADER* page = AllocDIB(24, 400, 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 400; ++x) {
      BYTE* p = wjimage::DibRowFromTop(page, y) + x * 3;
      // Blocks of 48 pixels: whole coding blocks if the writer chooses JPEG.
      p[0] = static_cast<BYTE>((x / 48) * 30), p[1] = static_cast<BYTE>((y / 48) * 20), p[2] = static_cast<BYTE>(((x / 48 + y / 48) % 2) * 200);
    }
  dib.SetDIBPointer(page, r);
  std::string pdf = Path("print.pdf");
  {
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(200);
    writer.setPageSize(QPageSize(QSizeF(2, 3), QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    CDC dc(&painter, writer.width(), writer.height(), 200, 200, true);
    EXPECT_EQ(dib.PrintDIB(&dc, 0, 0, 0, 0, 0), 1);
  }
  std::string info = RunText({"pdfinfo", pdf});
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("144 x 216 pts"), std::string::npos) << info;
  // Rendered back at the image's resolution, the page is the image.
  ASSERT_EQ(Run({"pdftoppm", "-r", "200", "-png", "-singlefile", pdf, Path("back")}), 0);
  QImage back(QString::fromStdString(Path("back.png")));
  ASSERT_EQ(back.width(), 400);
  ASSERT_EQ(back.height(), 600);
  int far = 0;
  for (int y = 3; y < 600; y += 7)
    for (int x = 3; x < 400; x += 7) {
      // Colour edges may blend (the writer may keep the page as subsampled JPEG).
      if (x % 48 < 3 || x % 48 > 44 || y % 48 < 3 || y % 48 > 44) continue;
      QRgb a = back.pixel(x, y), b = Shown(dib.GetOrgDIBPtr(), x, y);
      if (std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 || std::abs(qBlue(a) - qBlue(b)) > 8) ++far;
    }
  EXPECT_EQ(far, 0);
  // Fitted with no rectangle: the printable width or height is filled, proportions kept.
  QImage sheet(300, 300, QImage::Format_RGB32);
  sheet.fill(Qt::magenta);
  {
    QPainter painter(&sheet);
    CDC dc(&painter, 300, 300, 100, 100, true);
    EXPECT_EQ(dib.PrintDIB(&dc, 1, 0, 0, 0, 0), 1);
  }
  EXPECT_NE(sheet.pixel(199, 299) & 0xFFFFFF, QColor(Qt::magenta).rgb() & 0xFFFFFF);
  EXPECT_EQ(sheet.pixel(201, 150) & 0xFFFFFF, QColor(Qt::magenta).rgb() & 0xFFFFFF);
  CDIB empty;
  QPainter none;
  CDC noDevice(&none, 1, 1, 1, 1);
  EXPECT_EQ(empty.PrintDIB(&noDevice, 0, 0, 0, 0, 0), 0);
}

TEST(ToolkitImages, QtImageToDibAndBack) {
  NeedGuiApp();
  EXPECT_EQ(DDBToDIB(nullptr), nullptr);
  QImage picture(37, 11, QImage::Format_ARGB32);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) picture.setPixel(x, y, qRgba(x * 6, y * 20, (x * y) & 0xFF, 255));
  HGLOBAL mem = DDBToDIB(&picture);
  ASSERT_TRUE(mem);
  auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(mem));
  EXPECT_EQ(dib->biBitCount, 24);
  EXPECT_EQ(dib->biWidth, 37);
  EXPECT_EQ(dib->biHeight, 11);
  EXPECT_EQ(dib->biSizeImage, 112u * 11u);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(Shown(dib, x, y) & 0xFFFFFF, picture.pixel(x, y) & 0xFFFFFF) << x << "," << y;
  // And back: the same pixels drawn 1:1.
  QImage again(37, 11, QImage::Format_RGB32);
  {
    QPainter painter(&again);
    CDC dc(&painter, 37, 11, 96, 96);
    dc.SetDIBitsToDevice(0, 0, 37, 11, 0, 0, 0, 11, nullptr, reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS);
  }
  EXPECT_EQ(again.convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));
  GlobalUnlock(mem);
  GlobalFree(mem);
}

TEST(Zoom, RectImagesByMode) {
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  dib.SetDIBPointer(MakeImage(8, 100, 80), r);
  CRect part(10, 20, 30, 60);  // 20 x 40 at (10, 20)
  ASSERT_EQ(dib.SetRectImage(part, CSize(50, 40), 0), 1);  // zooms to half size first
  EXPECT_EQ(dib.GetShowDIBSize().cx, 50);
  CRect img, zoomed;
  dib.GetRectImage(img, 0);
  dib.GetRectImage(zoomed, 1);
  EXPECT_EQ(img.left, 10);
  EXPECT_EQ(img.right, 20);   // right holds the width
  EXPECT_EQ(img.bottom, 40);  // bottom holds the height
  EXPECT_EQ(zoomed.left, 5);
  EXPECT_EQ(zoomed.top, static_cast<LONG>((80 - 40 - 20 - 1) * 0.5f + 0.5f));
  EXPECT_EQ(zoomed.right, 10);
  // Mode 1 sets only the zoomed rectangle, other modes both.
  ASSERT_EQ(dib.SetRectImage(CRect(1, 2, 4, 8), CSize(50, 40), 1), 1);
  dib.GetRectImage(img, 0);
  dib.GetRectImage(zoomed, 1);
  EXPECT_EQ(img.left, 10);
  EXPECT_EQ(zoomed.right, 3);
  ASSERT_EQ(dib.SetRectImage(CRect(1, 2, 4, 8), CSize(50, 40), 7), 1);
  dib.GetRectImage(img, 0);
  EXPECT_EQ(img.left, 1);
  EXPECT_EQ(img.bottom, 6);
  // The zoom overload: a zoom above 100 answers 0; no image fails with 2008.
  EXPECT_EQ(dib.SetRectImage(part, CSize(50, 40), 101.0f, 0), 0);
  CDIB empty;
  EXPECT_EQ(empty.SetRectImage(part, CSize(5, 5), 0), 0);
  EXPECT_EQ(empty.GetErrorInformation(), 2008u);
}
