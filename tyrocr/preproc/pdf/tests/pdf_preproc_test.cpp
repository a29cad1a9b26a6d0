#include <algorithm>
#include <memory>
#include <set>

#include "pdf_fixture.h"
#include "preproc/pdf/PDFCompressor.h"
#include "preproc/pdf/PdfBackPaint.h"
#include "velko/core/TYRException.h"

namespace {
constexpr Rgb8 kWhite{255, 255, 255};
constexpr Rgb8 kBlack{0, 0, 0};
constexpr Rgb8 kRed{200, 0, 0};
// Text as dark as the red for the base converter's whole-page threshold.
constexpr Rgb8 kDark{60, 60, 60};
}  // namespace

TEST_F(PdfTest, DotToPoint) {
  EXPECT_EQ(TYRConvertDotToPoint(0, 0, 100, 50, 11811), 24);
  EXPECT_EQ(TYRConvertDotToPoint(0, 0, 50, 100, 11811), 24);
  EXPECT_EQ(TYRConvertDotToPoint(0, 0, 100, 50, 0), 24);  // no resolution: 300 dpi
}

TEST_F(PdfTest, OneBitPageGivesOneBlackEntry) {
  BITMAPINFOHEADER* page = TYRCreateDIBArea(mem, 40, 20, 1);
  pages.push_back(page);
  tagTYR_IMAGE* bin = Binarise(page);
  bin->bits[0] = 0xF0;
  unsigned char* bits = bin->bits;
  _TYR_MONO_IMAGE_DATA* records = nullptr;
  TYRPdfPreProcBinary(mem, page, bin, Regions({{0, 0, 10, 10, 3}}), &records);
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(records->count, 1);
  ASSERT_EQ(records->entryCount, 1);
  const _TYR_MONO_IMAGE_ENTRY& e = records->entries[0];
  EXPECT_EQ(std::vector<int>({int(e.red), int(e.green), int(e.blue), e.x, e.y, e.cx, e.cy, int(e.width), int(e.rows)}),
            std::vector<int>({0, 0, 0, 0, 0, 40, 20, 40, 20}));
  EXPECT_EQ(e.bits, bits);
  // The receiver frees a 1-bit page's record: the entry's bits, then the array.
  TYR2MemFree(e.bits);
  TYR2MemFree(records);
}

TEST_F(PdfTest, OneBitPageThroughTheConverter) {
  BITMAPINFOHEADER* page = TYRCreateDIBArea(mem, 40, 20, 1);  // bottom-up
  pages.push_back(page);
  GetDIBBitsPtr(page)[0] = 0xFF;  // the last stored row = the page's bottom row
  _TYR_MONO_IMAGE_DATA* records = nullptr;
  TYRPdfPreProc0(mem, page, nullptr, &records);
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(records->entryCount, 1);
  const _TYR_MONO_IMAGE_ENTRY& e = records->entries[0];
  EXPECT_EQ(e.cx, 40);
  EXPECT_EQ(e.cy, 20);
  EXPECT_TRUE(MaskBit(e, 0, 19));
  EXPECT_FALSE(MaskBit(e, 0, 0));
  TYR2MemFree(e.bits);
  TYR2MemFree(records);
}

TEST_F(PdfTest, PicturesAndFiguresOnlyLeaveRecordsUntouched) {
  BITMAPINFOHEADER* page = Page(100, 60, kWhite);
  Word(page, 10, 10, 3, kBlack);
  auto* sentinel = reinterpret_cast<_TYR_MONO_IMAGE_DATA*>(0x1234);
  _TYR_MONO_IMAGE_DATA* records = sentinel;
  TYRPdfPreProcBinary(mem, page, Binarise(page), Regions({{0, 0, 100, 30, 3}, {0, 30, 100, 30, 4}}), &records);
  EXPECT_EQ(records, sentinel);
  EXPECT_EQ(Get(page, 12, 12).r, 0);  // not repainted
}

TEST_F(PdfTest, BlackAndRedTextGiveTwoEntries) {
  // Through the base converter (dark grey text, which its page threshold
  // keeps black next to the red) and on a caller's binarisation (true black).
  for (const bool converter : {true, false}) {
    const Rgb8 dark = converter ? kDark : kBlack;
    BITMAPINFOHEADER* page = Page(200, 60, kWhite);
    Word(page, 10, 20, 5, dark);
    Word(page, 100, 20, 5, kRed);
    _TYR_MONO_IMAGE_DATA* records = nullptr;
    if (converter)
      TYRPdfPreProc0(mem, page, Regions({{5, 10, 190, 40, 1}}), &records);
    else
      TYRPdfPreProcBinary(mem, page, Binarise(page), Regions({{5, 10, 190, 40, 1}}), &records);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->count, 1);
    ASSERT_EQ(records->entryCount, 2) << converter;
    std::set<std::vector<int>> colours;
    for (int i = 0; i < 2; ++i) {
      const _TYR_MONO_IMAGE_ENTRY& e = records->entries[i];
      colours.insert({int(e.red), int(e.green), int(e.blue)});
      EXPECT_EQ(std::vector<int>({e.x, e.y, e.cx, e.cy, int(e.stride)}), std::vector<int>({5, 10, 190, 40, 24}));
      const bool isDark = e.red == static_cast<uint32_t>(dark.r);
      // The entry's mask holds its own word only.
      EXPECT_EQ(MaskBit(e, 10 - 5, 20 - 10), isDark);
      EXPECT_EQ(MaskBit(e, 100 - 5, 20 - 10), !isDark);
    }
    EXPECT_EQ(colours, (std::set<std::vector<int>>{{dark.r, dark.g, dark.b}, {200, 0, 0}})) << converter;
    TYRFreeRegionImage0(regions.data(), records);
  }
}

TEST_F(PdfTest, BinaryOfAnotherSizeIsRefused) {
  // The component colours are read from the page where the binary image
  // has its pixels: a smaller page would be read beyond its rows.
  BITMAPINFOHEADER* big = Page(120, 60, kWhite);
  Word(big, 10, 20, 8, kBlack);
  BITMAPINFOHEADER* page = Page(40, 30, kWhite);
  _TYR_MONO_IMAGE_DATA* records = nullptr;
  try {
    TYRPdfPreProcBinary(mem, page, Binarise(big), Regions({{0, 0, 120, 60, 1}}), &records);
    FAIL() << "accepted";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 2);
  }
  EXPECT_EQ(records, nullptr);  // and the binary image's bits are freed (LeakSanitizer)
}

TEST_F(PdfTest, WhiteTextOnDarkBandIsReversed) {
  // Region 1: white text on a dark blue band; region 2 below: black text.
  BITMAPINFOHEADER* page = Page(200, 100, kWhite);
  const Rgb8 band{20, 30, 90};
  Fill(page, 0, 0, 200, 45, band);
  Word(page, 20, 15, 6, {240, 240, 240});
  Word(page, 20, 65, 6, kBlack);
  _TYR_MONO_IMAGE_DATA* records = nullptr;
  TYRPdfPreProc0(mem, page, Regions({{5, 5, 180, 35, 1}, {5, 55, 180, 35, 1}}), &records);
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(records[0].count, 2);
  ASSERT_EQ(records[0].entryCount, 1);
  const _TYR_MONO_IMAGE_ENTRY& light = records[0].entries[0];
  EXPECT_EQ(std::vector<int>({int(light.red), int(light.green), int(light.blue)}), std::vector<int>({240, 240, 240}));
  EXPECT_TRUE(MaskBit(light, 20 - 5, 15 - 5));   // a white letter
  EXPECT_FALSE(MaskBit(light, 18 - 5, 15 - 5));  // the band between letters
  ASSERT_EQ(records[1].entryCount, 1);
  EXPECT_EQ(records[1].entries[0].red, 0u);
  EXPECT_TRUE(MaskBit(records[1].entries[0], 20 - 5, 65 - 55));
  // The white letters are repainted with the band's chroma at a luma of 100
  // (no tile fill for light-on-dark text).
  // Band (20, 30, 90): Cb 159, Cr 118, so (85, 96, 154) at luma 100.
  const Rgb8 corner = Get(page, 20, 15);
  EXPECT_EQ(std::vector<int>({corner.r, corner.g, corner.b}), std::vector<int>({85, 96, 154}));
  const Rgb8 letter = Get(page, 23, 20);
  EXPECT_LT(letter.r, 120);
  EXPECT_GT(letter.b, letter.r);
  TYRFreeRegionImage0(regions.data(), records);
}

TEST_F(PdfTest, KindsAndFreeingFollowTheRegionList) {
  // Table (2) gets masks, picture (3) does not, an unknown kind (5) counts
  // as text; the free function walks the same list (a picture between).
  BITMAPINFOHEADER* page = Page(300, 60, kWhite);
  Word(page, 10, 20, 3, kBlack);
  Word(page, 110, 20, 3, kBlack);
  Word(page, 210, 20, 3, kBlack);
  _TYR_MONO_IMAGE_DATA* records = nullptr;
  TYRPdfPreProcBinary(mem, page, Binarise(page),
                      Regions({{0, 5, 100, 50, 2}, {100, 5, 100, 50, 3}, {200, 5, 100, 50, 5}}), &records);
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(records[0].count, 2);
  EXPECT_EQ(records[0].entries[0].x, 0);
  EXPECT_EQ(records[1].entries[0].x, 200);
  // LeakSanitizer and AddressSanitizer check that exactly this is freed.
  TYRFreeRegionImage0(regions.data(), records);
}

TEST_F(PdfTest, RepaintTurnsBlackWordNearWhite) {
  for (int bits : {24, 8}) {
    BITMAPINFOHEADER* page = Page(160, 60, {250, 250, 250}, bits);
    Word(page, 30, 20, 6, kBlack);
    _TYR_MONO_IMAGE_DATA* records = nullptr;
    TYRPdfPreProc0(mem, page, Regions({{20, 10, 100, 40, 1}}), &records);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->entries[0].red, 0u);
    for (int y = 10; y < 50; ++y)
      for (int x = 20; x < 120; ++x) ASSERT_GT(Get(page, x, y).g, 230) << bits << " " << x << "," << y;
    TYRFreeRegionImage0(regions.data(), records);
  }
}

TEST_F(PdfTest, EightBitPageWithoutGreyRampGetsNoTileFill) {
  // A colour table that is not the grey ramp (entry 0 is dark blue): the
  // ring around the word is repainted, the word's pixels keep their index.
  BITMAPINFOHEADER* page = Page(160, 60, {250, 250, 250}, 8);
  GetDIBPalettePtr(page)[0] = RGBQUAD{120, 0, 0, 0};
  Word(page, 30, 20, 6, kBlack);
  _TYR_MONO_IMAGE_DATA* records = nullptr;
  TYRPdfPreProcBinary(mem, page, Binarise(page), Regions({{20, 10, 100, 40, 1}}), &records);
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(std::vector<int>({int(records->entries[0].red), int(records->entries[0].green),
                              int(records->entries[0].blue)}),
            std::vector<int>({0, 0, 120}));  // the colour through the table
  EXPECT_EQ(Get(page, 33, 25).r, 0);         // text pixel: no tile fill
  EXPECT_EQ(Get(page, 29, 25).r, 250);       // ring pixel: neighbour fill
  TYRFreeRegionImage0(regions.data(), records);
}

TEST_F(PdfTest, RegionAtPageEdgesStaysInsideThePage) {
  // Words touching the left, top and right page edges; the sanitizer build
  // reports any access outside the page.
  BITMAPINFOHEADER* page = Page(64, 40, kWhite);
  Fill(page, 0, 0, 8, 12, kBlack);
  Fill(page, 12, 0, 8, 12, kBlack);
  Fill(page, 56, 20, 8, 12, kBlack);
  Fill(page, 44, 20, 8, 12, kBlack);
  _TYR_MONO_IMAGE_DATA* records = nullptr;
  TYRPdfPreProcBinary(mem, page, Binarise(page), Regions({{0, 0, 64, 40, 1}}), &records);
  ASSERT_NE(records, nullptr);
  ASSERT_GE(records->entryCount, 1);
  EXPECT_GT(Get(page, 14, 4).r, 200);
  TYRFreeRegionImage0(regions.data(), records);
}

TEST_F(PdfTest, RegionAtLeftEdgeNeitherReadsNorWritesBeyondIt) {
  // A pixel left of column 0 would be the last pixel of the neighbouring
  // stored row, inside the block where the sanitizer cannot see it. That
  // column holds a marker: it must stay as it was and must not bleed into
  // the repainted words at the left edge.
  for (int bits : {24, 8}) {
    const Rgb8 marker = bits == 24 ? Rgb8{0, 255, 0} : Rgb8{150, 150, 150};  // light: not text
    BITMAPINFOHEADER* page = Page(64, 40, kWhite, bits);
    Fill(page, 63, 0, 1, 40, marker);
    for (int y : {4, 24}) {  // letters 6 wide: each mask byte keeps some background
      Fill(page, 0, y, 6, 12, kBlack);
      Fill(page, 10, y, 6, 12, kBlack);
    }
    _TYR_MONO_IMAGE_DATA* records = nullptr;
    TYRPdfPreProcBinary(mem, page, Binarise(page), Regions({{0, 0, 40, 40, 1}}), &records);
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->entryCount, 1);
    for (int y = 0; y < 40; ++y) {
      const Rgb8 m = Get(page, 63, y);
      ASSERT_EQ(std::vector<int>({m.r, m.g, m.b}), std::vector<int>({marker.r, marker.g, marker.b})) << bits << " " << y;
      for (int x = 0; x < 40; ++x) ASSERT_GT(Get(page, x, y).r, 230) << bits << " " << x << "," << y;
    }
    TYRFreeRegionImage0(regions.data(), records);
  }
}

TEST_F(PdfTest, TallPageBeyondSixteenBitRows) {
  // Mask positions are 16-bit: a region reaching below row 32767 keeps its
  // rows up to the cut, and nothing is read or written outside the page.
  BITMAPINFOHEADER* page = Page(24, 32900, kWhite);
  Fill(page, 4, 32735, 8, 12, kBlack);  // a letter the cut leaves whole
  Fill(page, 4, 32750, 8, 20, kBlack);  // one that crosses the cut
  Fill(page, 4, 32800, 8, 20, kBlack);  // one wholly below row 32767
  _TYR_MONO_IMAGE_DATA* records = nullptr;
  TYRPdfPreProcBinary(mem, page, Binarise(page), Regions({{0, 32730, 24, 150, 1}}), &records);
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(records->entryCount, 1);
  const _TYR_MONO_IMAGE_ENTRY& e = records->entries[0];
  EXPECT_EQ(std::vector<int>({e.x, e.y, e.cx}), std::vector<int>({0, 32730, 24}));
  EXPECT_LE(e.y + e.cy, 32767);
  EXPECT_TRUE(MaskBit(e, 4, 32735 - 32730));
  TYRFreeRegionImage0(regions.data(), records);
}

TEST_F(PdfTest, PaletteMergesSimilarColoursOfOneKind) {
  using C = PDFCompressor::Rgb;
  struct Case {
    std::vector<C> colours;
    size_t paletteSize;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {0, 0, 0}, {60, 60, 60}}, 2},       // achromatic, but distance 10800 > 9216
      {{{0, 0, 0}, {0, 0, 0}, {50, 50, 50}}, 1},       // distance 7500: one colour
      {{{0, 0, 0}, {0, 0, 0}, {120, 0, 0}}, 2},        // dark red and black: never similar
      {{{200, 0, 0}, {200, 0, 0}, {216, 16, 16}}, 1},  // two reds at distance 768
  };
  for (const Case& k : cases) {
    const std::vector<C> palette = PDFCompressor::Palette(k.colours, std::vector<bool>(k.colours.size(), true));
    EXPECT_EQ(palette.size(), k.paletteSize) << k.colours.back().r;
  }
  EXPECT_TRUE(PDFCompressor::Achromatic({60, 60, 60}));
  EXPECT_TRUE(PDFCompressor::Achromatic({70, 60, 55}));  // squared spread 158
  EXPECT_FALSE(PDFCompressor::Achromatic({80, 60, 50}));
}

TEST_F(PdfTest, TileFillMeanTakesTheWholeLastMaskByte) {
  // Text 5 pixels wide fills its part of the one mask byte; the 3 pixels of
  // that byte past the region's width are background in the page.
  for (int bits : {24, 8}) {
    BITMAPINFOHEADER* page = Page(32, 16, {200, 200, 200}, bits);
    Fill(page, 8, 4, 5, 8, kBlack);
    std::vector<uint8_t> mask(8 * 4, 0);
    for (int v = 0; v < 8; ++v) mask[v * 4] = 0xF8;
    auto records = std::make_unique<_TYR_MONO_IMAGE_DATA>();
    records->count = records->entryCount = 1;
    _TYR_MONO_IMAGE_ENTRY& e = records->entries[0];
    e.bits = mask.data();
    e.width = 5, e.rows = 8, e.stride = 4;
    e.x = 8, e.y = 4, e.cx = 5, e.cy = 8;
    TYRPdf::RegionNode node;
    node.x = 8, node.y = 4, node.width = 5, node.height = 8;
    TYRPdf::RepaintBackground(mem, page, {node}, records.get());
    for (int y = 4; y < 12; ++y)
      for (int x = 8; x < 13; ++x) ASSERT_EQ(Get(page, x, y).g, 200) << bits << " " << x << "," << y;
  }
}

TEST_F(PdfTest, NeighbourFillCarriesTheFillColourFoundOutsideThePage) {
  // Masks reaching above and left of the page: mask pixel (u, v) is page
  // pixel (u - 2, v - 3). Text at page (2, 0); the thickened mask covers page
  // columns 0..4 and rows -1..2. The first fill colour is found above the
  // page, next to page column 5; page pixel (0, 0) has no neighbour of its
  // own outside T and takes it.
  for (int bits : {24, 8}) {
    BITMAPINFOHEADER* page = Page(8, 8, {200, 200, 200}, bits);
    Fill(page, 5, 0, 1, 8, {40, 40, 40});
    std::vector<uint8_t> mBits(16 * 4, 0), tBits(16 * 4, 0);
    tagTYR_IMAGE M, T;
    M.bits = mBits.data(), T.bits = tBits.data();
    M.width = T.width = 16, M.height = T.height = 16, M.bytesPerRow = T.bytesPerRow = 4;
    mBits[3 * 4] = 0x08;  // pixel (4, 3)
    for (int v = 2; v <= 5; ++v) tBits[v * 4] = 0x3E;  // columns 2..6
    if (bits == 24)
      QHNBackPaint(mem, page, &T, &M, 0, 0, 15, 15, -2, -3, 1, 0);
    else
      QHNBackPaint8(mem, page, &T, &M, 0, 0, 15, 15, -2, -3, 1, 0);
    EXPECT_EQ(Get(page, 0, 0).g, 40) << bits;
    EXPECT_EQ(Get(page, 1, 0).g, 40) << bits;
  }
}
