// The hosted imaging control's other formats: every format code, from
// every kind of page, is refused with its code or reads back as written
// (through Load and through ImageMagick's own decoding), with the file
// information naming the code; the codes it does not write are refused
// without touching the target, and a file of each format that declares a
// huge size in a few bytes is refused without a large allocation.
#include <chrono>
#include <cmath>
#include <cstring>
#include "control_format_table.h"
#include "file_fixture.h"
#include "memory_watch.h"
#include "processing_fixture.h"

using namespace wjtest;

namespace {
class Codes : public CDIB {
 public:
  using CDIB::FormatConvToWjI;
  using CDIB::GetLeadFormat;
};

class OtherFormats : public FileFixture {
 protected:
  // ImageMagick's decoding of the first page of each file as raw RGB,
  // transparent parts on white (one run for all of them).
  std::vector<std::string> References(const std::vector<std::string>& files) {
    std::vector<std::string> argv{"convert"};
    for (const std::string& f : files) argv.push_back(f + "[0]");
    for (const char* a : {"-background", "white", "-alpha", "remove", "-alpha", "off", "-depth", "8", "+adjoin"})
      argv.push_back(a);
    argv.push_back("rgb:" + Path("ref-%d.rgb"));
    EXPECT_EQ(Run(argv), 0) << files.front();
    std::vector<std::string> out;
    for (size_t k = 0; k < files.size(); ++k) {
      out.push_back(Slurp(Path("ref-" + std::to_string(k) + ".rgb")));
      std::remove(Path("ref-" + std::to_string(k) + ".rgb").c_str());
    }
    return out;
  }
  static std::string Rgb(BITMAPINFOHEADER* img) { return RgbOf(img); }
};

// A colour page of smooth bands and sharp rings (palette pages are made
// of random indices instead).
BITMAPINFOHEADER* Picture(int w, int h) {
  BITMAPINFOHEADER* img = AllocDIB(24, w, h);
  for (int y = 0; y < h; ++y) {
    BYTE* row = wjimage::DibRowFromTop(img, y);
    for (int x = 0; x < w; ++x) {
      bool ring = static_cast<int>(std::hypot(x - w / 2, y - h / 2)) / 6 % 3 == 0;
      row[3 * x] = static_cast<BYTE>(ring ? 30 : x * 4);
      row[3 * x + 1] = static_cast<BYTE>(ring ? 200 : y * 6);
      row[3 * x + 2] = static_cast<BYTE>((x + y) * 3);
    }
  }
  return img;
}

std::string Be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string Le16(unsigned v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
}  // namespace

namespace {
// The pages every code is tried on.
enum PageKind { kOneBit, kFourBit, kEightBit, kGrey, kColour, kPageKinds };
constexpr unsigned kAll = 0x1F, kBlackWhite = 1u << kOneBit, kPalette = kAll & ~(1u << kColour),
                   kDeep = 1u << kEightBit | 1u << kGrey | 1u << kColour;
const char* const kPageNames[] = {"1-bit", "4-bit palette", "8-bit palette", "8-bit grey", "24-bit"};

BITMAPINFOHEADER* PageOf(PageKind kind, unsigned seed) {
  if (kind == kColour) return Picture(61, 37);
  BITMAPINFOHEADER* img = MakeImage(kind == kOneBit ? 1 : kind == kFourBit ? 4 : 8, 61, 37, false, seed);
  if (kind == kGrey)
    for (int k = 0; k < 256; ++k) wjimage::DibColors(img)[k] = RGBQUAD{BYTE(k), BYTE(k), BYTE(k), 0};
  return img;
}

// How near a decoding must come to the page: the same pixels; or, for
// JPEG at quality 95 (whose colour may be subsampled) and a fax page's
// dithering, the same grey within 4 of 255 on average, of each pixel for
// JPEG and of each 8 x 8 block for the fax page (which is also padded
// with white to the fax width).
enum Loss { kExact, kJpeg, kDithered };

double Grey(const std::string& rgb, size_t at) {
  return 0.30 * static_cast<uint8_t>(rgb[at]) + 0.59 * static_cast<uint8_t>(rgb[at + 1]) +
         0.11 * static_cast<uint8_t>(rgb[at + 2]);
}
// The mean difference of the 8 x 8 blocks' grey of two RGB images w wide.
double BlockGreyDifference(const std::string& a, const std::string& b, long w) {
  const long h = static_cast<long>(a.size()) / 3 / w;
  double sum = 0;
  int blocks = 0;
  for (long by = 0; by < h; by += 8)
    for (long bx = 0; bx < w; bx += 8) {
      double ga = 0, gb = 0;
      for (long y = by; y < std::min(by + 8, h); ++y)
        for (long x = bx; x < std::min(bx + 8, w); ++x) {
          size_t at = static_cast<size_t>(y * w + x) * 3;
          ga += Grey(a, at), gb += Grey(b, at);
        }
      const long n = (std::min(by + 8, h) - by) * (std::min(bx + 8, w) - bx);
      sum += std::abs(ga - gb) / static_cast<double>(n);
      ++blocks;
    }
  return sum / blocks;
}
// The RGB page padded on the right with white to width.
std::string PadWhite(const std::string& rgb, long w, long width) {
  std::string out;
  for (size_t row = 0; row < rgb.size(); row += static_cast<size_t>(w) * 3)
    out += rgb.substr(row, static_cast<size_t>(w) * 3) + std::string(static_cast<size_t>(width - w) * 3, '\xFF');
  return out;
}
// Empty when got is near enough to want, else what is wrong.
std::string Compare(const std::string& got, const std::string& want, Loss loss, long width) {
  if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " for " + std::to_string(want.size());
  double off = 0;
  switch (loss) {
    case kExact: {
      size_t wrong = 0;
      for (size_t k = 0; k < got.size(); k += 3) wrong += got.compare(k, 3, want, k, 3) != 0;
      return wrong ? std::to_string(wrong) + " pixels differ" : "";
    }
    case kJpeg:
      for (size_t k = 0; k < got.size(); k += 3) off += std::abs(Grey(got, k) - Grey(want, k));
      off /= static_cast<double>(got.size() / 3);
      break;
    case kDithered: off = BlockGreyDifference(got, want, width); break;
  }
  return off <= 4.0 ? "" : "off by " + std::to_string(off);
}
}  // namespace

// Every code from 1-, 4- and 8-bit palette, 8-bit grey and 24-bit pages:
// Save refuses the pages the format cannot hold with its code and leaves
// no file; otherwise Load, with and without the library's own readers,
// and ImageMagick read the page back (the nearest the format holds, for
// JPEG and fax pages), and the file information, asked of an object that
// has not loaded the file, names the code's format and the depth, size and
// page count the file holds the page in.
// Codes the table does not list are refused with 20016 whatever the page.
TEST_F(OtherFormats, EveryCodeFromEveryPageReadsBackAsWritten) {
  struct Row {
    int code;
    const char* ext;
    unsigned takes = kAll;  // the pages it writes
    unsigned long refusal = 0;  // the code for the others
    Loss loss = kExact;
  } rows[] = {
      {1, "tif"},  {2, "bmp"},  {3, "pcx"},  {4, "dcx"},  {5, "jpg", kDeep, 2004, kJpeg},
      {6, "tif", kAll, 0, kDithered},        {7, "tga"},  {8, "gif", kPalette, 20027},
      {9, "jpg", kAll, 0, kJpeg},            {10, "jp2"}, {11, "tif", kAll, 0, kJpeg},
      {12, "tif"}, {13, "tif"}, {15, "tif"}, {16, "tif"}, {17, "tif"}, {18, "tif"}, {19, "tif"},
      {20, "tif"}, {21, "tif"}, {22, "tif"}, {23, "tif"}, {24, "tif", kAll, 0, kJpeg},
      {25, "bmp"}, {26, "bmp", kPalette, 20027}, {27, "bmp"}, {29, "ico"}, {30, "cur"},
      {35, "tif"}, {36, "tif"}, {37, "tif"}, {38, "tif"}, {41, "psd"}, {42, "png"}, {43, "ras"},
      {45, "sgi"}, {46, "tif"}, {49, "ppm"}, {50, "tif", kBlackWhite, 20027}, {51, "tif", kBlackWhite, 20027},
      {52, "tif", kBlackWhite, 20027}, {53, "jbg", kBlackWhite, 20027}, {65, "cal", kBlackWhite, 20027},
      {67, "xbm", kBlackWhite, 20027}, {68, "wbmp", kBlackWhite, 20027},
  };
  // Differencing is not written for black-and-white and palette pages, so
  // those TIFF kinds read back as their plain twins.
  Codes codes;
  auto infoFormat = [&](int code, PageKind page) {
    const bool palette = page == kOneBit || page == kFourBit || page == kEightBit;
    if (palette && (code == 12 || code == 15)) return code + 1;
    // The library's own writers: TIFF codes bilevel pages T.6 (group 4),
    // a DCX file is PCX pages, its JPEG is baseline JPEG, its fax pages
    // group 3 one-dimensional.
    switch (code) {
      case 1: return page == kOneBit ? 52 : 1;
      case 2: case 3: case 42: return code;
      case 4: return 3;
      case 5: return 9;
      case 6: return 50;
      default: return codes.FormatConvToWjI(codes.GetLeadFormat(code));
    }
  };
  // The depth a file holds a page in: the page's own, where its format
  // has it; else the depth the format (as written) takes the page to.
  auto storedBits = [&](int code, PageKind page) {
    const int own = page == kOneBit ? 1 : page == kFourBit ? 4 : page == kColour ? 24 : 8;
    const bool palette = page == kFourBit || page == kEightBit, greyish = page == kOneBit || page == kGrey;
    switch (code) {
      case 6: return 1;                                  // fax
      case 5: case 10: return 24;                        // colour JPEG, JPEG 2000
      case 9: case 11: return greyish ? 8 : 24;          // JPEG, grey or colour
      case 17: case 18: case 20: case 23: case 24: return 24;  // CMYK inks, loaded as colour
      case 29: case 30: return 24;                       // icons and cursors of colour
      case 7: case 26: return page == kColour ? 24 : 8;  // 8-bit palettes at the least
      case 43: return page == kFourBit ? 8 : own;        // Sun raster: 1, 8 or 24 bits
      case 41: case 45: return palette ? 24 : page == kOneBit ? 8 : own;  // grey or colour only
      case 49: return palette ? 24 : own;  // a bitmap, grey or colour
      default: return own;
    }
  };
  // What ImageMagick should show of a file.
  struct Shown {
    std::string file, page;
    Loss loss;
    long width;
    const char* pageName;
  };
  std::vector<Shown> shown;
  // One code from one page (a failed ASSERT ends only this case).
  auto roundTrip = [&](int code, const Row* row, PageKind kind) {
    const std::string file =
        Path("page-" + std::to_string(code) + "-" + std::to_string(kind) + "." + (row ? row->ext : "x"));
    CDIB dib;
    Hold(dib, PageOf(kind, static_cast<unsigned>(code)));
    const long w = dib.GetOrgDIBPtr()->biWidth;
    std::string page = Rgb(dib.GetOrgDIBPtr());
    dib.SetJPEGQuality(95);  // the lossy coders' quality through the control
    if (!row || !(row->takes >> kind & 1)) {
      EXPECT_EQ(dib.Save(C(file), code, 95, 0), 0);
      EXPECT_EQ(dib.GetErrorInformation(), row ? row->refusal : 20016u);
      EXPECT_NE(access(file.c_str(), F_OK), 0);
      return;
    }
    ASSERT_EQ(dib.Save(C(file), code, 95, 0), 1) << dib.GetErrorInformation();
    // A fax page is as wide as the fax width above the page's.
    long width = w;
    Loss loss = row->loss;
    if (code == 6) {
      width = 1728, page = PadWhite(page, w, width);
      if (kind == kOneBit) loss = kExact;
    }
    CDIB back;
    ASSERT_EQ(back.Load(C(file), 1, 0), 1) << back.GetErrorInformation();
    EXPECT_EQ(Compare(Rgb(back.GetOrgDIBPtr()), page, loss, width), "") << "Load";
    // ImageMagick 6 takes the colours of a black-and-white PCX page from
    // the header palette, which the format leaves empty for two colours,
    // and then shows them the other way round.
    if (!((code == 3 || code == 4) && kind == kOneBit))
      shown.push_back(Shown{file, page, loss, width, kPageNames[kind]});
    CDIB control;
    ASSERT_EQ(control.Load(C(file), 1, 1), 1) << control.GetErrorInformation();
    EXPECT_EQ(Compare(Rgb(control.GetOrgDIBPtr()), page, loss, width), "") << "the control";
    EXPECT_EQ(control.GetTotalPage(C(file)), 1u);
    // The file information, asked of an object that has not loaded it.
    CDIB info;
    ASSERT_EQ(info.GetFileInfo(C(file), 1), 0) << info.GetErrorInformation();
    EXPECT_EQ(info.GetInfoFormat(), infoFormat(code, kind));
    EXPECT_EQ(info.GetInfoBits(), storedBits(code, kind));
    EXPECT_EQ(info.GetInfoWidth(), back.GetOrgDIBPtr()->biWidth);
    EXPECT_EQ(info.GetInfoHeight(), std::labs(back.GetOrgDIBPtr()->biHeight));
    EXPECT_EQ(info.GetInfoPage(), 1);
    EXPECT_FALSE(info.GetInfoCompress().empty());
  };
  for (int code = 1; code <= 68; ++code) {
    const Row* row = nullptr;
    for (const Row& r : rows)
      if (r.code == code) row = &r;
    shown.clear();
    for (int k = 0; k < kPageKinds; ++k) {
      SCOPED_TRACE(std::to_string(code) + " from a " + kPageNames[k] + " page");
      roundTrip(code, row, static_cast<PageKind>(k));
    }
    if (shown.empty()) continue;
    std::vector<std::string> files;
    for (const Shown& s : shown) files.push_back(s.file);
    std::vector<std::string> theirs = References(files);
    for (size_t k = 0; k < shown.size(); ++k)
      EXPECT_EQ(Compare(theirs[k], shown[k].page, shown[k].loss, shown[k].width), "")
          << "ImageMagick: " << code << " from a " << shown[k].pageName << " page";
  }
}

// A 1-bit page of two colours other than black and white: the TIFF kinds
// keep its colours (also through the library's own reader, which takes
// 1-bit samples as black and white), and the black-and-white formats
// refuse it with 20027, leaving no file.
TEST_F(OtherFormats, TwoColourPagesKeepTheirColoursOrAreRefused) {
  BITMAPINFOHEADER* two = MakeImage(1, 61, 37, false, 5);
  wjimage::DibColors(two)[0] = RGBQUAD{250, 200, 40, 0};
  wjimage::DibColors(two)[1] = RGBQUAD{10, 30, 200, 0};
  CDIB dib;
  Hold(dib, two);
  const std::string page = Rgb(two);
  for (int code : {13, 15, 16, 19, 35, 36, 46}) {
    SCOPED_TRACE(code);
    const std::string file = Path("two-" + std::to_string(code) + ".tif");
    ASSERT_EQ(dib.Save(C(file), code, 0, 0), 1) << dib.GetErrorInformation();
    CDIB back;
    ASSERT_EQ(back.Load(C(file), 1, 0), 1) << back.GetErrorInformation();
    EXPECT_TRUE(Rgb(back.GetOrgDIBPtr()) == page);
  }
  for (auto [code, ext] : {std::pair{50, "tif"}, {51, "tif"}, {52, "tif"}, {53, "jbg"}, {65, "cal"}, {67, "xbm"},
                           {68, "wbmp"}}) {
    SCOPED_TRACE(code);
    const std::string file = Path(std::string("two.") + ext);
    EXPECT_EQ(dib.Save(C(file), code, 0, 0), 0);
    EXPECT_EQ(dib.GetErrorInformation(), 20027u);
    EXPECT_NE(access(file.c_str(), F_OK), 0);
  }
}

// Codes whose format the control cannot write: refused with 20016, and the
// file that was there stays.
TEST_F(OtherFormats, CodesNotWrittenAreRefusedAndKeepTheFile) {
  Codes codes;
  CDIB dib;
  Hold(dib, MakeImage(24, 20, 10));
  int refused = 0;
  for (int code = 7; code <= 68; ++code) {
    const wjimage::ControlFormat* f = wjimage::FindControlFormat(codes.GetLeadFormat(code));
    if (f && f->writes) continue;
    SCOPED_TRACE(code);
    Spit(Path("keep"), "what was there");
    EXPECT_EQ(dib.Save(C(Path("keep")), code, 0, 0), 0);
    EXPECT_EQ(dib.GetErrorInformation(), 20016u);
    EXPECT_EQ(Slurp(Path("keep")), "what was there");
    ++refused;
  }
  EXPECT_GT(refused, 0);
  // Black-and-white formats take 1-bit pages only; icons 256 pixels a side.
  EXPECT_EQ(dib.Save(C(Path("keep")), 52, 0, 0), 0);
  EXPECT_EQ(dib.GetErrorInformation(), 20027u);
  CDIB big;
  Hold(big, MakeImage(24, 300, 20));
  EXPECT_EQ(big.Save(C(Path("keep")), 29, 0, 0), 0);
  EXPECT_EQ(big.GetErrorInformation(), 20011u);
  EXPECT_EQ(Slurp(Path("keep")), "what was there");
}

// The description-carrying kinds keep the document text and resolution;
// multi-page kinds append pages to the file, and refuse to append to a file
// of another kind.
TEST_F(OtherFormats, DocumentTextResolutionAndAppendedPages) {
  const std::string file = Path("doc.tif");
  for (int page = 1; page <= 2; ++page) {
    CDIB dib;
    Hold(dib, MakeImage(24, 30 + page, 20, false, static_cast<unsigned>(page)));
    std::string text = "page " + std::to_string(page);
    unsigned long len = static_cast<unsigned long>(text.size() + 1);
    dib.SetDocument(text.data(), len);
    _RESOLUTION res{300, 200, 2};
    dib.SetDIBResolution(res);
    ASSERT_EQ(dib.Save(C(file), 13, 0, 0), 1) << dib.GetErrorInformation();  // Deflate
  }
  CDIB back;
  ASSERT_EQ(back.GetTotalPage(C(file)), 2u);
  ASSERT_EQ(back.Load(C(file), 2, 0), 1) << back.GetErrorInformation();
  EXPECT_EQ(back.GetDIBSize().cx, 32);
  unsigned long len = 0;
  const char* doc = back.GetDocument(len);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(std::string(doc), "page 2");
  EXPECT_EQ(len, 7u);
  EXPECT_EQ(back.GetDIBResolution().x, 300);
  EXPECT_EQ(back.GetDIBResolution().y, 200);
  // Not a TIFF file: nothing is appended and the file stays.
  Spit(Path("other.tif"), "what was there");
  EXPECT_EQ(back.Save(C(Path("other.tif")), 13, 0, 0), 0);
  EXPECT_EQ(back.GetErrorInformation(), 20009u);
  EXPECT_EQ(Slurp(Path("other.tif")), "what was there");
  // GetFileFormat names the control's formats by library code.
  EXPECT_EQ(back.GetFileFormat(C(file)), 3);  // the own reader's TIFF number
  CDIB tga;
  Hold(tga, MakeImage(24, 5, 5));
  ASSERT_EQ(tga.Save(C(Path("x.tga")), 7, 0, 0), 1);
  EXPECT_EQ(tga.GetFileFormat(C(Path("x.tga"))), 7);
}

// The file information of a multi-page DCX file of the library's own
// writer: each page's size and depth, and the page count (also for a page
// past the end).
TEST_F(OtherFormats, DcxPagesHaveTheirInformation) {
  const std::string file = Path("pages.dcx");
  for (int page = 1; page <= 2; ++page) {
    CDIB dib;
    Hold(dib, MakeImage(page == 1 ? 1 : 8, 30 + page, 20, false, static_cast<unsigned>(page)));
    ASSERT_EQ(dib.Save(C(file), 4, 0, 0), 1) << dib.GetErrorInformation();
  }
  CDIB info;
  for (int page : {2, 1, 3}) {
    SCOPED_TRACE(page);
    ASSERT_EQ(info.GetFileInfo(C(file), page), 0) << info.GetErrorInformation();
    EXPECT_EQ(info.GetInfoPage(), 2);
    EXPECT_EQ(info.GetInfoWidth(), page == 2 ? 32 : 31);
    EXPECT_EQ(info.GetInfoBits(), page == 2 ? 8 : 1);
    EXPECT_EQ(info.GetInfoFormat(), 3);
  }
}

// A file of each format read through the control whose header declares a
// huge page in a few bytes: refused before any large allocation.
TEST_F(OtherFormats, HugeDeclaredSizesAreRefused) {
  const uint32_t n = 60000;
  std::string pad(64, '\0');
  std::string bmpInfo = Le32(40) + Le32(n) + Le32(n) + Le16(1) + Le16(24) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
                        Le32(0) + Le32(0);
  auto cals = [](const std::string& line) { return line + std::string(128 - line.size(), ' '); };
  struct Hostile {
    const char* name;
    std::string bytes;
  } files[] = {
      {"huge.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0", 12) + Le16(n) + Le16(n) + "\x18\x20" + pad},
      {"huge.jp2", std::string("\xFF\x4F\xFF\x51\x00\x29\x00\x00", 8) + Be32(n) + Be32(n) + Be32(0) + Be32(0) +
                       Be32(n) + Be32(n) + Be32(0) + Be32(0) + std::string("\x00\x01\x07\x01\x01", 5) + pad},
      {"huge.bmp", "BM" + Le32(100) + Le32(0) + Le32(54) + bmpInfo + pad},
      {"rle.bmp", "BM" + Le32(100) + Le32(0) + Le32(54) + Le32(40) + Le32(n) + Le32(n) + Le16(1) + Le16(8) + Le32(1) +
                      Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + pad},
      {"os2.bmp", "BM" + Le32(100) + Le32(0) + Le32(26) + Le32(12) + Le16(n) + Le16(n) + Le16(1) + Le16(24) + pad},
      {"huge.ico", std::string("\0\0\1\0\1\0", 6) + std::string("\0\0\0\0\1\0\x18\0", 8) + Le32(40) + Le32(22) +
                       bmpInfo + pad},
      {"huge.psd", "8BPS" + Be16(1) + std::string(6, '\0') + Be16(3) + Be32(n) + Be32(n) + Be16(8) + Be16(3) +
                       Be32(0) + Be32(0) + Be32(0) + Be16(0) + pad},
      {"huge.ras", std::string("\x59\xA6\x6A\x95", 4) + Be32(n) + Be32(n) + Be32(24) + Be32(0) + Be32(1) + Be32(0) +
                       Be32(0) + pad},
      {"huge.sgi", std::string("\x01\xDA\x00\x01", 4) + Be16(3) + Be16(n) + Be16(n) + Be16(3) + Be32(0) + Be32(255) +
                       std::string(492, '\0') + pad},
      {"huge.ppm", "P6\n60000 60000\n255\n" + pad},
      {"huge.jbg", std::string("\0\0\1\0", 4) + Be32(n) + Be32(n) + Be32(128) + std::string("\0\0\0\0", 4) + pad},
      // A billion pixels in 2,368 bytes (JBIG codes a blank page in a few
      // hundred): more than ImageMagick's cache takes, told before libjbig
      // decodes them all.
      {"wide.jbg", std::string("\0\0\1\0", 4) + Be32(n) + Be32(16973) + Be32(128) + std::string("\0\0\0\0", 4) +
                       std::string(2368 - 20, '\0')},
      {"huge.cal", cals("srcdocid: NONE") + cals("rtype: 1") + cals("rorient: 000,270") +
                       cals("rpelcnt: 060000,060000") + cals("rdensty: 0300") + std::string(128 * 11, ' ') + pad},
      {"huge.xbm", "#define h_width 60000\n#define h_height 60000\nstatic char h_bits[] = {0x00};\n"},
      {"huge.wbmp", std::string("\0\0\x83\xD4\x60\x83\xD4\x60", 8) + pad},
      {"huge.xwd", Be32(100) + Be32(7) + Be32(2) + Be32(24) + Be32(n) + Be32(n) + Be32(0) + Be32(1) + Be32(32) +
                       Be32(1) + Be32(32) + Be32(32) + Be32(n * 4) + Be32(4) + Be32(0xFF0000) + Be32(0xFF00) +
                       Be32(0xFF) + Be32(8) + Be32(0) + Be32(0) + Be32(n) + Be32(n) + Be32(0) + Be32(0) + Be32(0) +
                       pad},
      {"huge.tif", "II" + Le16(42) + Le32(8) + Le16(5) + Le16(256) + Le16(4) + Le32(1) + Le32(n) + Le16(257) +
                       Le16(4) + Le32(1) + Le32(n) + Le16(259) + Le16(3) + Le32(1) + Le32(8) + Le16(273) + Le16(4) +
                       Le32(1) + Le32(8) + Le16(279) + Le16(4) + Le32(1) + Le32(16) + Le32(0) + pad},
  };
  for (const Hostile& h : files) {
    SCOPED_TRACE(h.name);
    Spit(Path(h.name), h.bytes);
    CDIB dib;
    auto start = std::chrono::steady_clock::now();
    MemoryWatch watch;
    EXPECT_EQ(dib.Load(C(Path(h.name)), 1, 0), 0);
    unsigned long code = dib.GetErrorInformation();
    EXPECT_NE(code, 0u);
    EXPECT_LT(watch.Largest(), size_t{4} << 20);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: refused with %lu in %lld ms, largest block %zu bytes\n", h.name, code, static_cast<long long>(ms),
                watch.Largest());
  }
}
