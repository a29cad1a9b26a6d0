// The page image objects: binary and current images, weights, the stroke
// filter, reversed blocks, resizing and coordinate mapping.
#include <cstring>
#include <memory>

#include "image_fixture.h"
#include "preproc/velkocs/IVelkoCsImp.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/TYRRectList.h"
#include "velko/image/TYRResizedB.h"

namespace {
using PageImages = ImageTest;

struct ImageDeleter {
  void operator()(ITYRImage* p) const { delete p; }
};
using ImagePtr = std::unique_ptr<ITYRImage, ImageDeleter>;

bool Black(const tagTYR_IMAGE* im, int x, int y) {
  return (im->bits[static_cast<size_t>(y) * im->bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
}
int CountBlack(const tagTYR_IMAGE* im) {
  int n = 0;
  for (int y = 0; y < im->height; ++y)
    for (int x = 0; x < im->width; ++x) n += Black(im, x, y);
  return n;
}
// A 24-bit page, white with a dark bar at rows 10..19, columns 8..47.
BITMAPINFOHEADER* BarPage(IMem* mem, int w, int h, bool topDown, int ppm) {
  BITMAPINFOHEADER* d = TYRCreateDIBArea(mem, w, topDown ? -h : h, 24);
  d->biXPelsPerMeter = d->biYPelsPerMeter = ppm;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixelAt(d, x, y, (y >= 10 && y < 20 && x >= 8 && x < 48) ? 0x202020 : 0xF0F0F0);
  return d;
}
}  // namespace

TEST_F(PageImages, CreateMakesTheRightKind) {
  ImagePtr binary(ITYRImage::Create(mem, ITYRImage::BINARY, nullptr, true));
  ImagePtr resized(ITYRImage::Create(mem, ITYRImage::RESIZED, nullptr, true));
  EXPECT_NE(dynamic_cast<TYRBinary*>(binary.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TYRResizedB*>(binary.get()), nullptr);
  EXPECT_NE(dynamic_cast<TYRResizedB*>(resized.get()), nullptr);
}

TEST_F(PageImages, TopDownOneBitDibIsUsedInPlace) {
  DibGuard d(TYRCreateDIBArea(mem, 20, -6, 1));
  SetPixelAt(d.p, 3, 0, 1);
  TYRBinary page;
  page.SetDIB(d.p, nullptr, false);
  const tagTYR_IMAGE* b = page.GetBinaryImage();
  EXPECT_EQ(b->bits, GetDIBBitsPtr(d.p));
  EXPECT_TRUE(Black(b, 3, 0));
  DibGuard other(TYRCreateDIBArea(mem, 8, 8, 24));
  page.SetDIB(other.p, nullptr, false);  // does not free the first DIB's bits (ASan would tell)
  EXPECT_EQ(GetDIBBitsPtr(d.p)[0], 0x10);

  // The same picture bottom-up with black first gives equal content in new bits.
  const RGBQUAD blackFirst[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  DibGuard up(TYRCreateDIBArea(mem, 20, 6, 1, blackFirst));
  std::memset(GetDIBBitsPtr(up.p), 0xFF, up.p->biSizeImage);
  SetPixelAt(up.p, 3, 0, 0);
  TYRBinary second;
  second.SetDIB(up.p, nullptr, false);
  const tagTYR_IMAGE* b2 = second.GetBinaryImage();
  EXPECT_NE(b2->bits, GetDIBBitsPtr(up.p));
  EXPECT_TRUE(Black(b2, 3, 0));
  EXPECT_EQ(CountBlack(b2), 1);
}

TEST_F(PageImages, ColourPageBinarisesTopRowFirstWithAWorkBlock) {
  for (bool topDown : {false, true}) {
    DibGuard d(BarPage(mem, 64, 32, topDown, 11811));
    std::vector<unsigned char> work(48 + 8 * 96, 0xCC);
    TYRBinary page(work.data(), true);
    page.SetDIB(d.p, nullptr, false);
    const tagTYR_IMAGE* b = page.GetBinaryImage();
    EXPECT_EQ(b->bits, work.data() + 48);
    EXPECT_TRUE(Black(b, 10, 12)) << topDown;
    EXPECT_FALSE(Black(b, 10, 25)) << topDown;
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(work.data());
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 64);
    EXPECT_EQ(h->biHeight, 32);
  }
}

TEST_F(PageImages, SettingsAreClampedAndKeptWhenUnchanged) {
  TYRBinary page;
  page.SetRGBWeight(2000, -5, 601);
  int r, g, b;
  page.GetRGBWeight(&r, &g, &b);
  EXPECT_EQ(r, 1024);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 601);
  std::vector<_TYR_DROPCOLOR> colours(12);
  page.SetCenterRGBs(colours.data(), 12);
  EXPECT_EQ(page.DropColorCount(), 10);
  DibGuard d(BarPage(mem, 64, 32, true, 11811));
  page.SetDIB(d.p, nullptr, false);
  const tagTYR_IMAGE* before = page.GetBinaryImage();
  const unsigned char* bits = before->bits;
  EXPECT_EQ(page.SetVelkoCreator(nullptr), nullptr);  // the built-in one is in use
  EXPECT_EQ(page.GetBinaryImage()->bits, bits);
}

TEST_F(PageImages, DoFilterRemovesThinLinesAndKeepsSquares) {
  std::vector<unsigned char> bits(4 * 20, 0);
  tagTYR_IMAGE im;
  im.bits = bits.data();
  im.width = 32;
  im.height = 20;
  im.bytesPerRow = 4;
  auto dot = [&](int x, int y) { bits[y * 4 + x / 8] |= 0x80 >> (x % 8); };
  for (int x = 2; x < 14; ++x) dot(x, 3);                         // horizontal line
  for (int y = 6; y < 18; ++y) dot(4, y);                         // vertical line
  for (int y = 10; y < 13; ++y)
    for (int x = 20; x < 23; ++x) dot(x, y);                      // 3 x 3 square
  for (int x = 12; x < 30; ++x) dot(x, 16), dot(x, 17);            // 2-pixel thick line
  TYRBinary::FilterStrokes(&im, 1, 0, 0, 32, 20);
  EXPECT_FALSE(Black(&im, 7, 3));
  EXPECT_FALSE(Black(&im, 4, 10));
  EXPECT_EQ(Black(&im, 21, 11) + Black(&im, 20, 10) + Black(&im, 22, 12), 3);
  EXPECT_TRUE(Black(&im, 20, 16));  // level 1 keeps the thick line
  TYRBinary::FilterStrokes(&im, 2, 0, 0, 32, 20);
  EXPECT_FALSE(Black(&im, 20, 16));
  EXPECT_FALSE(Black(&im, 20, 17));

  // Through the object: the current image is rebuilt after the filter.
  DibGuard d(TYRCreateDIBArea(mem, 32, -20, 1));
  std::memcpy(GetDIBBitsPtr(d.p), bits.data(), bits.size());
  TYRBinary page;
  page.SetDIB(d.p, nullptr, false);
  const int revision = (page.GetCurrentImage(), page.GetCurrentRev());
  page.DoFilter(3, nullptr);
  page.GetCurrentImage();
  EXPECT_EQ(page.GetCurrentRev(), revision + 1);
}

TEST_F(PageImages, WhiteOnBlackBlocksAreInverted) {
  // A black block with a white bar in it (a white 一), marked by a checked
  // box. (Pinholes alone would make it a solid mark, which stays black.)
  DibGuard d(TYRCreateDIBArea(mem, 64, -32, 1));
  for (int y = 8; y < 24; ++y)
    for (int x = 16; x < 48; ++x) SetPixelAt(d.p, x, y, (y >= 14 && y < 17 && x >= 20 && x < 44) ? 0 : 1);
  TYRBinary page;
  page.SetDIB(d.p, nullptr, false);
  const TYR::ITYRRect box(16, 8, 48, 24);
  page.GetVelko()->AddToTail(&box, 1, true);
  const tagTYR_IMAGE* cur = page.GetCurrentImage();
  ASSERT_NE(page.GetReversedRects(), nullptr);
  EXPECT_TRUE(page.IsReverseRect(box));
  EXPECT_FALSE(Black(cur, 20, 10));  // the dark ground turned white
  EXPECT_TRUE(Black(cur, 20, 15));   // the white text turned black
  EXPECT_TRUE(Black(page.GetBinaryImage(), 20, 10));  // the binary image is untouched
  EXPECT_TRUE(page.GetVelko()->GetBlockPtr()->reversed);
}

TEST_F(PageImages, ResizeFactorsFollowResolutionAndSize) {
  struct Case {
    int w, h, bpp, xppm, yppm;
    bool low;
    int fx, fy;
  } cases[] = {
      {1024, 768, 24, 2835, 2835, true, 2, 2},   // small 72-dpi colour page
      {1024, 768, 24, 2835, 2835, false, 1, 1},  // low-resolution flag cleared
      {64, 32, 1, 8000, 3937, true, 1, 2},       // fax: only the short axis
      {64, 32, 1, 3937, 8000, true, 2, 1},
      {2000, 2808, 24, 7874, 7874, true, 1, 1},  // too wide for the 200-dpi rule
      {1984, 2808, 24, 7874, 7874, true, 2, 2},
      {1984, 2808, 24, 7875, 7875, true, 1, 1},  // just above 200 dpi
      // Implausible resolutions are unknown (300 dpi): a negative one is not
      // a low resolution, and no product of them overflows.
      {1024, 768, 24, -2835, -2835, true, 1, 1},
      {64, 32, 1, 1 << 29, 1 << 30, true, 1, 1},
      {64, 32, 1, INT32_MIN, 11811, true, 1, 1},
  };
  for (const auto& c : cases) {
    alignas(8) unsigned char block[64] = {};  // header and a 1-bit palette
    BITMAPINFOHEADER& h = *reinterpret_cast<BITMAPINFOHEADER*>(block);
    SetBitmapInfo(&h, c.w, c.h, c.bpp, c.xppm, nullptr);
    h.biYPelsPerMeter = c.yppm;
    // Only the header is read for the factors; the rows are not touched.
    TYRResizedB page;
    page.SetLowResolution(c.low);
    page.SetDIB(&h, GetDIBBitsPtr(&h), false);
    EXPECT_EQ(page.XFactor(), c.fx) << c.w << "x" << c.h << " " << c.xppm;
    EXPECT_EQ(page.YFactor(), c.fy) << c.w << "x" << c.h << " " << c.xppm;
    if (c.w == 1024 && c.low) {
      EXPECT_EQ(page.ResizedResolution(), c.xppm < 0 ? 11811 : 5670);
    }
    if (c.xppm >= (1 << 29) || c.xppm < 0) {
      EXPECT_EQ(page.ResizedDPI(), 300);
    }
    page.SetDIB(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr, false);
  }
}

TEST_F(PageImages, ResizedImagesAndMapping) {
  // Fax page: twice as many rows, content doubled vertically.
  DibGuard fax(TYRCreateDIBArea(mem, 64, -32, 1));
  fax.p->biXPelsPerMeter = 8000;
  fax.p->biYPelsPerMeter = 3937;
  SetPixelAt(fax.p, 5, 3, 1);
  TYRResizedB page;
  page.SetDIB(fax.p, nullptr, false);
  const tagTYR_IMAGE* r = page.GetResizedImage();
  EXPECT_EQ(r->height, 64);
  EXPECT_TRUE(Black(r, 5, 6));
  EXPECT_TRUE(Black(r, 5, 7));
  EXPECT_EQ(CountBlack(r), 2);

  // A small colour page doubled both ways keeps its bar.
  DibGuard small(BarPage(mem, 64, 32, false, 2835));
  TYRResizedB colour;
  colour.SetDIB(small.p, nullptr, false);
  const tagTYR_IMAGE* big = colour.GetResizedImage();
  EXPECT_EQ(big->width, 128);
  EXPECT_TRUE(Black(big, 40, 30));
  EXPECT_FALSE(Black(big, 40, 50));

  // Factors 1: the resized image is the current image.
  DibGuard plain(BarPage(mem, 64, 32, false, 11811));
  TYRResizedB same;
  same.SetDIB(plain.p, nullptr, false);
  EXPECT_EQ(same.GetResizedImage()->bits, same.GetCurrentImage()->bits);

  // FromOrg0 then ToOrg0 gives the values back; bit 9 set, bit 8 cleared.
  _TYRCandInf cand;
  cand.Set2(3, 5, 11, 17);
  cand.sz = 7;
  cand.attr2[1] = 9;
  cand.lineRect = _TYR_RECT{1, 3, 5, 7};
  colour.FromOrg0(&cand);
  EXPECT_EQ(cand.Right(), 22);
  EXPECT_EQ(cand.GetCenterOfRect() & 0x300, 0x300);
  colour.ToOrg0(&cand);
  EXPECT_EQ(cand.Left(), 3);
  EXPECT_EQ(cand.Bottom(), 17);
  EXPECT_EQ(cand.sz, 7);
  EXPECT_EQ(cand.attr2[1], 9);
  EXPECT_EQ(cand.lineRect.height, 7);
  EXPECT_EQ(cand.GetCenterOfRect() & 0x300, 0x200);
  TYR::ITYRRect rect(1, 2, 5, 9);
  colour.FromOrg(&rect);
  EXPECT_EQ(rect.Right(), 10);
  colour.ToOrg(&rect);
  EXPECT_EQ(rect.Right(), 5);
}

TEST_F(PageImages, ClearNoiseRemovesDotsAndDropsTheCurrentImage) {
  DibGuard d(TYRCreateDIBArea(mem, 32, -16, 1));
  SetPixelAt(d.p, 3, 3, 1);  // a lone dot
  for (int y = 6; y < 14; ++y)
    for (int x = 10; x < 20; ++x) SetPixelAt(d.p, x, y, 1);
  // A bottom-up copy so that the binary image has bits of its own.
  DibGuard up(CDib::Rotate(mem, TYR_ROTATE_180, d.p, GetDIBBitsPtr(d.p), nullptr));
  TYRBinary page;
  page.SetDIB(up.p, nullptr, false);
  page.GetCurrentImage();
  const int revision = page.GetCurrentRev();
  EXPECT_EQ(CountBlack(page.GetBinaryImage()), 81);
  page.ClearNoise(2, nullptr);
  EXPECT_EQ(CountBlack(page.GetBinaryImage()), 80);
  page.GetCurrentImage();
  EXPECT_EQ(page.GetCurrentRev(), revision + 1);
  EXPECT_THROW(page.ClearNoise(-1, nullptr), TYRException);
}

TEST_F(PageImages, BackgroundOfAnAreaThroughThePageObject) {
  DibGuard d(BarPage(mem, 64, 32, true, 11811));
  TYRBinary page;
  page.SetDIB(d.p, nullptr, false);
  const TYR::ITYRRect area(0, 0, 64, 32);
  DibGuard bg(page.GetBkGroundImage(&area));
  ASSERT_NE(bg.p, nullptr);
  EXPECT_EQ(PixelAt(bg.p, 20, 15), 0xF0F0F0u);  // the bar is painted over
  const TYR::ITYRRect outside(10, 10, 80, 20);
  EXPECT_EQ(page.GetBkGroundImage(&outside), nullptr);
}

TEST_F(PageImages, TurningKeepsDibAndBinaryImageAlike) {
  DibGuard d(BarPage(mem, 64, 32, false, 11811));
  TYRBinary page;
  page.SetDIB(d.p, nullptr, false);
  const tagTYR_IMAGE* before = page.GetBinaryImage();
  ASSERT_TRUE(Black(before, 10, 12));
  page.Rotate0(TYR_ROTATE_90);
  const tagTYR_IMAGE* after = page.GetBinaryImage();
  EXPECT_EQ(after->width, 32);
  EXPECT_EQ(after->height, 64);
  // Clockwise: picture (x, y) goes to (h - 1 - y, x).
  EXPECT_TRUE(Black(after, 31 - 12, 10));
  EXPECT_FALSE(Black(after, 31 - 25, 10));
  // The DIB turned the same way: binarising it afresh gives the same image.
  TYRBinary fresh;
  fresh.SetDIB(page.GetDIB(), nullptr, false);
  const tagTYR_IMAGE* again = fresh.GetBinaryImage();
  int differ = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x) differ += Black(again, x, y) != Black(after, x, y);
  EXPECT_EQ(differ, 0);
  page.Skew0(0.05, true);
  EXPECT_GT(page.GetBinaryImage()->width, 32);
}

TEST_F(PageImages, PushAndPopKeepThePage) {
  DibGuard d(BarPage(mem, 64, 32, true, 11811));
  TYRBinary page;
  page.SetDIB(d.p, nullptr, false);
  const unsigned char* bits = page.GetBinaryImage()->bits;
  std::vector<unsigned char> other(4 * 8, 0xFF);
  tagTYR_IMAGE look;
  look.bits = other.data();
  look.width = 32;
  look.height = 8;
  look.bytesPerRow = 4;
  EXPECT_EQ(page.PushDIB(&look), d.p);
  EXPECT_EQ(page.GetBinaryImage()->bits, other.data());  // a top-down 1-bit view is used in place
  page.PopDIB();
  EXPECT_EQ(page.GetDIB(), d.p);
  EXPECT_EQ(page.GetBinaryImage()->bits, bits);
  page.PushDIB(&look);  // left pushed: the destructor restores and frees
}
