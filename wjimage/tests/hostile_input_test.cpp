// Small hostile files: each declares more than its data can hold or a
// sample size the library does not read. They must be refused with their
// code before the image is allocated (the largest allocation stays small).
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <memory>
#include "fax_codec.h"
#include "file_fixture.h"
#include "jpeg_test_streams.h"
#include "platform/global_memory.h"
#include "last_error.h"
#include "memory_watch.h"

using namespace wjtest;

namespace {
class HostileInput : public FileFixture {
 protected:
  static char* C(const std::string& s) { return const_cast<char*>(s.c_str()); }
  void Spit(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Slurp(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // Loads page 1; the result, the last error and the largest allocation made.
  struct Outcome {
    int result;
    unsigned long code;
    size_t largest;
  };
  Outcome Load(const std::string& name, int page = 1) {
    CDIB dib;
    MemoryWatch watch;
    int result = dib.LoadDIBObject(C(Path(name)), page);
    size_t largest = watch.Largest();
    return {result, dib.GetErrorInformation(), largest};
  }
};

void Put16(std::string& s, size_t at, unsigned v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>(v >> (8 * k));
}

// A little-endian classic TIFF: the IFD at offset 8 with the given
// (tag, type, count, value) entries, then extra bytes from offset 8 + IFD.
struct Tag {
  uint16_t tag, type;
  uint32_t count, value;
};
std::string MakeTiff(const std::vector<Tag>& tags, const std::string& extra = "") {
  std::string s("II*\0\x08\0\0\0", 8);
  s.resize(8 + 2 + tags.size() * 12 + 4);
  Put16(s, 8, static_cast<unsigned>(tags.size()));
  for (size_t i = 0; i < tags.size(); ++i) {
    size_t at = 10 + i * 12;
    Put16(s, at, tags[i].tag);
    Put16(s, at + 2, tags[i].type);
    Put32(s, at + 4, tags[i].count);
    Put32(s, at + 8, tags[i].value);
  }
  return s + extra;
}
size_t ExtraAt(size_t tagCount) { return 8 + 2 + tagCount * 12 + 4; }

// A PCX header (version 5, run-length coding).
std::string PcxHeader(int width, int height, int bpp, int planes, int bytesPerLine) {
  std::string h(128, '\0');
  h[0] = 0x0A;
  h[1] = 5;
  h[2] = 1;
  h[3] = static_cast<char>(bpp);
  Put16(h, 8, static_cast<unsigned>(width - 1));
  Put16(h, 10, static_cast<unsigned>(height - 1));
  h[65] = static_cast<char>(planes);
  Put16(h, 66, static_cast<unsigned>(bytesPerLine));
  return h;
}

// A JPEG made by libjpeg from a grey or colour ramp.
std::string MakeJpeg(int w, int h, bool colour, bool progressive) {
  return jpegtest::EncodeJpeg(w, h, colour ? 3 : 1,
                              progressive ? jpegtest::Coding::kProgressive : jpegtest::Coding::kBaseline, 85,
                              [](int y, std::vector<unsigned char>& row) {
                                for (size_t k = 0; k < row.size(); ++k)
                                  row[k] = static_cast<unsigned char>((k * 7 + y * 13) ^ (k * y));
                              });
}

// Sets the frame size of a JPEG (the first SOF marker).
void SetJpegSize(std::string& s, unsigned w, unsigned h) {
  for (size_t k = 2; k + 9 < s.size(); ++k)
    if (static_cast<uint8_t>(s[k]) == 0xFF && (static_cast<uint8_t>(s[k + 1]) & 0xF0) == 0xC0 &&
        static_cast<uint8_t>(s[k + 1]) != 0xC4) {
      s[k + 5] = static_cast<char>(h >> 8), s[k + 6] = static_cast<char>(h);
      s[k + 7] = static_cast<char>(w >> 8), s[k + 8] = static_cast<char>(w);
      return;
    }
}

constexpr size_t kSmall = 64u << 20;  // far below any of the declared images
}  // namespace

TEST_F(HostileInput, RgbTiffWithWideSamplesIsRefused) {
  // libtiff writes 3 x 16-bit and 3 x 8-bit RGB pages of the same size.
  for (int bps : {16, 8}) {
    TIFF* t = TIFFOpen(Path("rgb.tif").c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 3);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    std::vector<uint8_t> row(4 * 3 * bps / 8, 0x5A);
    for (uint32_t y = 0; y < 3; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    TIFFClose(t);
    Outcome o = Load("rgb.tif");
    if (bps == 16) {
      EXPECT_EQ(o.result, 0);
      EXPECT_EQ(o.code, 2001u);
    } else {
      EXPECT_EQ(o.result, 1);
    }
  }
}

TEST_F(HostileInput, TiffStripsThatCannotFillThePageAreRefusedBeforeAllocation) {
  // 40000 x 40000 pages whose strips hold a few hundred bytes: uncompressed
  // grey, LZW grey, T.6 bilevel, and a strip offset past the end.
  const size_t at = ExtraAt(9);
  std::string data(600, '\x11');
  struct Case {
    const char* name;
    uint32_t bits, compression, photometric, offset, count;
  } cases[] = {
      {"grey.tif", 8, 1, 1, static_cast<uint32_t>(at), 600},
      {"lzw.tif", 8, 5, 1, static_cast<uint32_t>(at), 600},
      {"g4.tif", 1, 4, 0, static_cast<uint32_t>(at), 600},
      {"past.tif", 8, 1, 1, 1u << 30, 600},
  };
  for (const Case& c : cases) {
    Spit(c.name, MakeTiff({{256, 4, 1, 40000}, {257, 4, 1, 40000}, {258, 3, 1, c.bits}, {259, 3, 1, c.compression},
                           {262, 3, 1, c.photometric}, {273, 4, 1, c.offset}, {277, 3, 1, 1}, {278, 4, 1, 40000},
                           {279, 4, 1, c.count}},
                          data));
    Outcome o = Load(c.name);
    EXPECT_EQ(o.result, 0) << c.name;
    EXPECT_EQ(o.code, 2007u) << c.name;
    EXPECT_LT(o.largest, kSmall) << c.name;
  }
  // The same header with a page its strip can fill loads.
  std::string rows(40 * 30, '\x40');
  Spit("fits.tif", MakeTiff({{256, 4, 1, 40}, {257, 4, 1, 30}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
                             {273, 4, 1, static_cast<uint32_t>(at)}, {277, 3, 1, 1}, {278, 4, 1, 30},
                             {279, 4, 1, 1200}},
                            rows));
  EXPECT_EQ(Load("fits.tif").result, 1);
}

TEST_F(HostileInput, PcxBombsAreRefusedBeforeAllocation) {
  // 20000 x 20000 x 24 bits from one data byte (129 bytes in all), and the
  // 9825 x 65340 x 24 one from 401 bytes of runs.
  Spit("big.pcx", PcxHeader(20000, 20000, 8, 3, 20000) + "\xC1");
  Spit("tall.pcx", PcxHeader(9825, 65340, 8, 3, 9826) + std::string(401, '\xFF'));
  // The same page as the second page of a DCX file.
  std::string table(4100, '\0');
  Put32(table, 0, 0x3ADE68B1);
  Put32(table, 4, 4100);
  Put32(table, 8, 4100 + 129);
  Spit("pages.dcx", table + PcxHeader(8, 2, 1, 1, 2) + "\x01" + PcxHeader(20000, 20000, 8, 3, 20000) + "\xC1");
  // A plane line shorter than the width.
  Spit("narrow.pcx", PcxHeader(20000, 20000, 8, 3, 1) + std::string(200, '\x01'));
  for (auto [name, page] : {std::pair{"big.pcx", 1}, {"tall.pcx", 1}, {"pages.dcx", 2}, {"narrow.pcx", 1}}) {
    Outcome o = Load(name, page);
    EXPECT_EQ(o.result, 0) << name;
    EXPECT_EQ(o.code, 2001u) << name;
    EXPECT_LT(o.largest, kSmall) << name;
  }
}

TEST_F(HostileInput, PcxRowCutShortByTheDataIsZeroFilled) {
  // 1-bit, 16 x 2: row 0 = 12 34, row 1 = 56 and then the data end.
  Spit("short.pcx", PcxHeader(16, 2, 1, 1, 2) + std::string("\x12\x34\xC1\x56", 4));
  CDIB dib;
  ASSERT_EQ(dib.LoadDIBObject(C(Path("short.pcx")), 1), 1);
  BITMAPINFOHEADER* img = dib.GetOrgDIBPtr();
  EXPECT_EQ(wjimage::DibRowFromTop(img, 0)[0], 0x12);
  EXPECT_EQ(wjimage::DibRowFromTop(img, 0)[1], 0x34);
  EXPECT_EQ(wjimage::DibRowFromTop(img, 1)[0], 0x56);
  EXPECT_EQ(wjimage::DibRowFromTop(img, 1)[1], 0x00);
}

TEST_F(HostileInput, JpegBombsAreRefusedBeforeLibjpegAllocates) {
  // Small progressive files that declare 65500 x 65500 and 20000 x 20000,
  // and a baseline one of 60000 x 60000.
  struct Case {
    const char* name;
    unsigned size;
    bool progressive;
  } cases[] = {{"huge.jpg", 65500, true}, {"big.jpg", 20000, true}, {"wide.jpg", 60000, false}};
  for (const Case& c : cases) {
    std::string s = MakeJpeg(16, 16, true, c.progressive);
    SetJpegSize(s, c.size, c.size);
    Spit(c.name, s);
    Outcome o = Load(c.name);
    EXPECT_EQ(o.result, 0) << c.name;
    EXPECT_EQ(o.code, 2003u) << c.name;
    EXPECT_LT(o.largest, kSmall) << c.name;
  }
}

// The scans of a JPEG file may visit its blocks 64 times in all: a
// progressive page whose first AC scan is repeated 200 times is refused
// with 2003 at the scan that passes the bound; with 20 repeats, or its own
// scans, it loads white.
TEST_F(HostileInput, JpegScansBeyondTheirPassesAreRefused) {
  const std::string progressive = jpegtest::WhiteJpeg(1024, 1024, 1, jpegtest::Coding::kProgressive);
  const struct {
    const char* name;
    int repeats;
    int result;
  } cases[] = {{"own.jpg", 0, 1}, {"few.jpg", 20, 1}, {"many.jpg", 200, 0}};
  for (const auto& c : cases) {
    Spit(c.name, jpegtest::RepeatFirstAcScan(progressive, c.repeats));
    CDIB dib;
    EXPECT_EQ(dib.LoadDIBObject(C(Path(c.name)), 1), c.result) << c.name;
    EXPECT_EQ(dib.GetErrorInformation(), c.result ? 0u : 2003u) << c.name;
    if (c.result) EXPECT_EQ(wjimage::DibRowFromTop(dib.GetOrgDIBPtr(), 700)[600], 255) << c.name;
  }
}

// What libjpeg skips or makes up pays for no page: a frame of 64502 x 10001
// whose scan goes on after a restart marker with 1.26 MB that libjpeg
// skips, a 40000 x 40000 arithmetic-coded frame of a few bytes, valid
// all-zero data of a 144-million-pixel page (a page so large needs dense
// data) and 64 passes of a few bytes each are refused (2003) with no large
// allocation; the all-zero data of an ordinary page loads.
TEST_F(HostileInput, JpegDataLibjpegSkipsOrFillsPaysForNothing) {
  const struct {
    const char* name;
    std::string bytes;
    int result;
  } cases[] = {
      {"restart.jpg", jpegtest::SkippedAfterRestart(64502, 10001, 1265000), 0},
      {"arith.jpg", jpegtest::ForgeFrame(jpegtest::WhiteJpeg(16, 16, 1, jpegtest::Coding::kArithmetic), 40000, 40000),
       0},
      {"zeros.jpg", jpegtest::ZeroDataJpeg(12000, 12000), 0},
      {"passes.jpg",
       jpegtest::RepeatFirstAcScan(jpegtest::WhiteJpeg(2048, 2048, 1, jpegtest::Coding::kProgressive), 58), 0},
      {"blank.jpg", jpegtest::ZeroDataJpeg(2048, 2048), 1},
  };
  for (const auto& c : cases) {
    Spit(c.name, c.bytes);
    const Outcome o = Load(c.name);
    EXPECT_EQ(o.result, c.result) << c.name;
    EXPECT_EQ(o.code, c.result ? 0u : 2003u) << c.name;
    EXPECT_LT(o.largest, c.result ? size_t{8} << 20 : kSmall) << c.name;
  }
}

TEST_F(HostileInput, JpegPixelsAreLibjpegsInDibOrder) {
  // Baseline colour, grey and progressive colour: each pixel as libjpeg
  // decodes it, blue first in the DIB.
  for (auto [colour, progressive] : {std::pair{true, false}, {false, false}, {true, true}}) {
    const int w = 37, h = 21;
    std::string s = MakeJpeg(w, h, colour, progressive);
    Spit("p.jpg", s);
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(s.data()), s.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    int n = d.output_components;
    std::vector<unsigned char> ref(static_cast<size_t>(w) * h * n);
    while (d.output_scanline < d.output_height) {
      JSAMPROW r[1] = {&ref[static_cast<size_t>(d.output_scanline) * w * n]};
      jpeg_read_scanlines(&d, r, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    CDIB dib;
    ASSERT_EQ(dib.LoadDIBObject(C(Path("p.jpg")), 1), 1);
    BITMAPINFOHEADER* img = dib.GetOrgDIBPtr();
    ASSERT_EQ(img->biBitCount, colour ? 24 : 8);
    for (int y = 0; y < h; ++y) {
      const BYTE* row = wjimage::DibRowFromTop(img, y);
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < n; ++k)
          ASSERT_EQ(row[x * n + k], ref[(static_cast<size_t>(y) * w + x) * n + (n - 1 - k)]) << x << "," << y;
      // Row padding is zero.
      for (size_t k = static_cast<size_t>(w) * n; k < wjimage::RowBytes(img->biBitCount, w); ++k) ASSERT_EQ(row[k], 0);
    }
  }
}

TEST_F(HostileInput, FaxDataInAPlainBufferLongerThanTheRawPage) {
  // A dithered 64 x 8 page as one-dimensional T.4 rows with EOLs takes more
  // bytes than the raw page; it sits in an ordinary heap buffer of exactly
  // its size (the sanitizer watches its end).
  const int w = 64, h = 8;
  std::vector<BYTE> page(static_cast<size_t>(w / 8) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 8; ++x) page[static_cast<size_t>(y) * (w / 8) + x] = (y & 1) ? 0x55 : 0xAA;
  std::vector<BYTE> coded;
  wjimage::FaxBitWriter bits(coded);
  for (int y = 0; y < h; ++y) {
    bits.Put(1, 12);  // EOL
    wjimage::EncodeMHRow(&page[static_cast<size_t>(y) * (w / 8)], w, w, bits);
  }
  ASSERT_GT(coded.size(), page.size());
  auto data = std::make_unique<char[]>(coded.size());
  std::memcpy(data.get(), coded.data(), coded.size());
  CDIB dib;
  CSize size(w, h);
  _RESOLUTION r{200, 200, 2};
  ASSERT_EQ(dib.SetFAXObject(data.get(), size, 1, 1, r), 1);
  BITMAPINFOHEADER* img = dib.GetOrgDIBPtr();
  for (int y = 0; y < h; ++y)
    ASSERT_EQ(std::memcmp(wjimage::DibRowFromTop(img, y), &page[static_cast<size_t>(y) * (w / 8)], w / 8), 0) << y;
}

TEST_F(HostileInput, RegionOverhangingA1BitImageIsClipped) {
  // A region that reaches past the right and bottom edges of a 1-bit image
  // is cleared and negated where it lies inside the image.
  CDIB dib;
  _RESOLUTION r{200, 200, 2};
  BITMAPINFOHEADER* img = AllocDIB(1, 32, 16);
  wjimage::DibColors(img)[0] = RGBQUAD{255, 255, 255, 0};
  dib.SetDIBPointer(img, r);
  int rgn[4] = {20, 10, 100, 100};
  std::memcpy(dib.m_rcRgn, rgn, sizeof rgn);
  dib.NegaPosiDIB(0);
  EXPECT_EQ(dib.GetErrorInformation(), 0u);
  img = dib.GetOrgDIBPtr();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(Pixel(img, x, y), (x >= 20 && y >= 10) ? 1u : 0u) << x << "," << y;
  // Clearing paints the same part white (0 bits: entry 0 is white).
  dib.ClearDIB(0);
  EXPECT_EQ(dib.GetErrorInformation(), 0u);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(Pixel(img, x, y), 0u) << x << "," << y;
}

TEST_F(HostileInput, InvertOfACoreHeaderImageComplementsItsColourTable) {
  // 12-byte core header, 1 bit, colour table black, white (3 bytes each).
  const size_t size = 12 + 6 + 4 * 2;
  HGLOBAL mem = GlobalAlloc(GHND, size);
  BYTE* p = static_cast<BYTE*>(GlobalLock(mem));
  const BYTE header[12] = {12, 0, 0, 0, 8, 0, 2, 0, 1, 0, 1, 0};
  std::memcpy(p, header, 12);
  const BYTE colours[6] = {0, 0, 0, 255, 255, 255};
  std::memcpy(p + 12, colours, 6);
  p[18] = 0xA5;
  p[22] = 0x3C;
  CDIB dib;
  EXPECT_EQ(dib.Invert(reinterpret_cast<BITMAPINFOHEADER*>(p)), 1);
  const BYTE inverted[6] = {255, 255, 255, 0, 0, 0};
  EXPECT_EQ(std::memcmp(p + 12, inverted, 6), 0);
  EXPECT_EQ(p[18], 0xA5);
  EXPECT_EQ(p[22], 0x3C);
  FreeDIB(reinterpret_cast<BITMAPINFOHEADER*>(p));
}

TEST_F(HostileInput, RzvPagesThatCannotFillTheirSizeAreRefused) {
  // 6144 x 65535 pages from 30 bytes: raw rows and T.6.
  for (const char* coding : {"RZ", "MZ"}) {
    std::string page(62, '\0');
    page[0] = coding[0];
    page[1] = coding[1];
    Put32(page, 2, 30);
    Put32(page, 6, 6144);
    Put32(page, 10, 65535);
    Put16(page, 14, 1);
    Spit("big.rzv", page + std::string(30, '\0'));
    Outcome o = Load("big.rzv");
    EXPECT_EQ(o.result, 0) << coding;
    EXPECT_EQ(o.code, 2003u) << coding;
    EXPECT_LT(o.largest, kSmall) << coding;
  }
}
