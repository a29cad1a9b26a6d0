// Pages compared pixel for pixel with the picture their image was made
// from: Flate predictors, two-dimensional and byte-aligned fax data,
// Decode arrays on fax images and masks, boxes whose resolutions differ
// across and down, and boxes whose origin is not 0 0. Every file is made
// here, from a drawn bilevel picture.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>
#include <map>

#include "page_image.h"
#include "pdf_document.h"
#include "pdf_fixture.h"
#include "pdf_stream.h"

namespace pagerast_test {
namespace {

// A bilevel picture: strokes, a disc and a frame, so every row differs.
struct Picture {
  int w, h;
  bool Ink(int x, int y) const {
    const int dx = x - w / 2, dy = y - h / 3;
    return (x + 2 * y) % 11 < 2 || dx * dx + dy * dy < (w * w) / 25 || x == 0 || y == h - 1 || (x * y) % 17 == 3;
  }
  // Packed rows, most significant bit first; a bit is 1 where `one` says.
  std::string Rows(const std::function<bool(int, int)>& one) const {
    const int rowBytes = (w + 7) / 8;
    std::string rows(static_cast<size_t>(rowBytes) * h, '\0');
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (one(x, y)) rows[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    return rows;
  }
  // DeviceGray samples: 0 is black.
  std::string GraySamples() const {
    return Rows([this](int x, int y) { return !Ink(x, y); });
  }
  // The page expected: black ink on white, each pixel `scale` times.
  bool Matches(const PageImage& page, int scale = 1) const {
    if (!page.ok || page.width != w * scale || page.height != h * scale) return false;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (page.Pixel(x, y) != (Ink(x / scale, y / scale) ? 0u : 0xFFFFFFu)) return false;
    return true;
  }
};

// Forward PNG filtering of packed rows (one byte a pixel step), the row
// type cycling through all five.
std::string PngPredict(const std::string& rows, size_t rowBytes, size_t bpp) {
  std::string out, previous(rowBytes, '\0');
  for (size_t at = 0; at < rows.size(); at += rowBytes) {
    const int type = static_cast<int>(at / rowBytes % 5);
    const auto* r = reinterpret_cast<const unsigned char*>(rows.data() + at);
    const auto* up = reinterpret_cast<const unsigned char*>(previous.data());
    out += static_cast<char>(type);
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= bpp ? r[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const int predicted[5] = {0, a, b, (a + b) / 2, paeth};
      out += static_cast<char>(r[i] - predicted[type]);
    }
    previous.assign(rows, at, rowBytes);
  }
  return out;
}

// Forward TIFF differencing of packed rows of `bits`-bit samples.
std::string TiffPredict(const std::string& rows, size_t rowBytes, int bits, int colors) {
  std::string out = rows;
  const size_t samples = rowBytes * 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (size_t at = 0; at < rows.size(); at += rowBytes) {
    auto get = [&](const std::string& s, size_t k) {
      if (bits == 16) return static_cast<unsigned>(static_cast<unsigned char>(s[at + 2 * k]) << 8 |
                                                   static_cast<unsigned char>(s[at + 2 * k + 1]));
      const size_t bit = k * bits;
      return (static_cast<unsigned char>(s[at + bit / 8]) >> (8 - bits - bit % 8)) & mask;
    };
    auto put = [&](size_t k, unsigned v) {
      if (bits == 16) {
        out[at + 2 * k] = static_cast<char>(v >> 8);
        out[at + 2 * k + 1] = static_cast<char>(v);
        return;
      }
      const size_t bit = k * bits;
      const int shift = static_cast<int>(8 - bits - bit % 8);
      auto& byte = reinterpret_cast<unsigned char&>(out[at + bit / 8]);
      byte = static_cast<unsigned char>((byte & ~(mask << shift)) | (v & mask) << shift);
    };
    const size_t count = bits == 16 ? rowBytes / 2 : samples;
    for (size_t k = count; k-- > static_cast<size_t>(colors);) put(k, get(rows, k) - get(rows, k - colors));
  }
  return out;
}

class SourcePixelsTest : public ScratchTest {
 protected:
  // One page with one image drawn by the content; the box and the image
  // dictionary's entries are given.
  PageImage Page(const std::string& box, const std::string& content, const std::string& imageDict,
                 const std::string& data) {
    PdfBuilder pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox " + box +
            " /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>");
    pdf.AddStream("<< /Length " + std::to_string(content.size()) + " >>", content);
    pdf.AddStream("<< /Type /XObject /Subtype /Image " + imageDict + " /Length " + std::to_string(data.size()) + " >>",
                  data);
    pdf.Add("<< /Producer (source pixels test) >>");
    return PageImage::Get(Write("page.pdf", pdf.Build("/Root 1 0 R /Info 6 0 R")), 1);
  }
  static std::string Size(const Picture& p) {
    return "/Width " + std::to_string(p.w) + " /Height " + std::to_string(p.h);
  }
  // Fax data of the picture coded by libtiff (one strip): ink as black
  // runs, or as white runs when `inverse`.
  std::string Fax(const Picture& p, int compression, uint32_t g3options, bool inverse) {
    const std::string path = dir + "/fax.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return "";
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.h);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, g3options);
    // A 1 bit is black: the coders' black runs.
    const std::string rows = p.Rows([&](int x, int y) { return p.Ink(x, y) != inverse; });
    const int rowBytes = (p.w + 7) / 8;
    for (int y = 0; y < p.h; ++y)
      TIFFWriteScanline(t, const_cast<char*>(rows.data() + static_cast<size_t>(y) * rowBytes), y, 0);
    TIFFClose(t);
    t = TIFFOpen(path.c_str(), "r");
    if (!t) return "";
    std::string data(TIFFRawStripSize(t, 0), '\0');
    const tmsize_t got = TIFFReadRawStrip(t, 0, data.data(), static_cast<tmsize_t>(data.size()));
    TIFFClose(t);
    data.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return data;
  }
};

constexpr const char* kFullPage = "q 64 0 0 48 0 0 cm /Im0 Do Q";
const Picture kSmall{64, 48};

// img2pdf writes one-bit PNG pictures as Flate data with /Predictor 15;
// TIFF's predictor 2 differences the samples of a row.
TEST_F(SourcePixelsTest, FlatePredictorsAreUndone) {
  const std::string rows = kSmall.GraySamples();
  const std::string gray = Size(kSmall) + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode ";
  const std::string columns = " /Colors 1 /BitsPerComponent 1 /Columns 64 >>";
  for (const int predictor : {10, 11, 12, 13, 14, 15}) {
    const PageImage page = Page("[0 0 64 48]", kFullPage,
                                gray + "/DecodeParms << /Predictor " + std::to_string(predictor) + columns,
                                Deflate(PngPredict(rows, 8, 1)));
    EXPECT_TRUE(kSmall.Matches(page)) << predictor;
  }
  EXPECT_TRUE(kSmall.Matches(Page("[0 0 64 48]", kFullPage, gray + "/DecodeParms << /Predictor 2" + columns,
                                  Deflate(TiffPredict(rows, 8, 1, 1)))));
  // The parameters given per filter in an array.
  EXPECT_TRUE(kSmall.Matches(Page("[0 0 64 48]", kFullPage,
                                  Size(kSmall) + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter [/FlateDecode] "
                                                 "/DecodeParms [<< /Predictor 15" + columns + "]",
                                  Deflate(PngPredict(rows, 8, 1)))));
  // A predictor that cannot be undone fails the page: no garbage page.
  for (const char* parms : {"<< /Predictor 3 >>", "<< /Predictor 15 /BitsPerComponent 3 >>", "<< /Predictor 2 /Colors 0 >>"})
    EXPECT_FALSE(Page("[0 0 64 48]", kFullPage, gray + "/DecodeParms " + parms, Deflate(rows)).ok) << parms;
}

// The predictors over samples of every size, straight through the stream
// decoder: the data comes back as it was before predicting.
TEST_F(SourcePixelsTest, PredictorsOfEverySampleSize) {
  CPDF context;
  PdfBuilder pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [] /Count 0 >>");
  struct Case {
    int predictor, colors, bits, columns;
  };
  const Case cases[] = {{15, 3, 8, 5}, {12, 1, 16, 7}, {14, 2, 4, 9}, {11, 4, 2, 3},
                        {2, 3, 8, 5},  {2, 1, 16, 7},  {2, 2, 4, 9},  {2, 1, 1, 21}};
  std::vector<std::string> originals;
  for (const Case& c : cases) {
    const size_t rowBytes = (static_cast<size_t>(c.colors) * c.bits * c.columns + 7) / 8;
    std::string data(rowBytes * 6, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 89 + i / 7 * 13);
    originals.push_back(data);
    const std::string coded = c.predictor == 2 ? TiffPredict(data, rowBytes, c.bits, c.colors)
                                               : PngPredict(data, rowBytes, (c.colors * c.bits + 7) / 8);
    const std::string flate = Deflate(coded);
    pdf.AddStream("<< /Length " + std::to_string(flate.size()) + " /Filter /FlateDecode /DecodeParms << /Predictor " +
                      std::to_string(c.predictor) + " /Colors " + std::to_string(c.colors) + " /BitsPerComponent " +
                      std::to_string(c.bits) + " /Columns " + std::to_string(c.columns) + " >> >>",
                  flate);
  }
  ASSERT_TRUE(context.Document().Open(Write("p.pdf", pdf.Build("/Root 1 0 R"))));
  for (size_t i = 0; i < originals.size(); ++i) {
    CPDFStream s;
    ASSERT_TRUE(context.Document().ReadStreamObject(CPDFReference(static_cast<int>(i) + 3, 0), s));
    ASSERT_TRUE(s.Decode()) << i;
    EXPECT_EQ(ReadFile(s.GetWorkFileName()), originals[i]) << i;
  }
}

// Fax data: group 3 two-dimensional (K > 0), with fill bits before each
// EOL, one-dimensional rows aligned to bytes without EOLs, and group 4.
TEST_F(SourcePixelsTest, FaxCodingsAndTheirParameters) {
  const std::string mask1 = Size(kSmall) + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode ";
  const struct {
    const char* name;
    int compression;
    uint32_t g3options;
    std::string parms;
  } cases[] = {
      {"G3 2-D", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, "<< /K 4 /Columns 64 /Rows 48 /EndOfLine true >>"},
      {"G3 2-D fill bits", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS,
       "<< /K 4 /Columns 64 /EndOfLine true /EncodedByteAlign true >>"},
      {"G3 1-D fill bits", COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, "<< /K 0 /EndOfLine true /EncodedByteAlign true >>"},
      {"modified Huffman", COMPRESSION_CCITTRLE, 0, "<< /K 0 /EncodedByteAlign true >>"},
      {"G4", COMPRESSION_CCITTFAX4, 0, "<< /K -1 /Columns 64 >>"},
  };
  for (const auto& c : cases) {
    const std::string data = Fax(kSmall, c.compression, c.g3options, false);
    ASSERT_FALSE(data.empty()) << c.name;
    EXPECT_TRUE(kSmall.Matches(Page("[0 0 64 48]", kFullPage, mask1 + "/DecodeParms " + c.parms, data))) << c.name;
  }
  // Group 4 rows aligned to bytes the image library cannot read: the page
  // fails rather than showing them wrong.
  EXPECT_FALSE(Page("[0 0 64 48]", kFullPage, mask1 + "/DecodeParms << /K -1 /Columns 64 /EncodedByteAlign true >>",
                    Fax(kSmall, COMPRESSION_CCITTFAX4, 0, false))
                   .ok);
}

// /Decode [1 0] takes the samples the other way round, on fax images and
// fax image masks alike (a mask page is drawn at twice the image's size).
TEST_F(SourcePixelsTest, DecodeArraysOnFaxImagesAndMasks) {
  const std::string inverse = Fax(kSmall, COMPRESSION_CCITTFAX4, 0, true);
  const std::string fax = Size(kSmall) + " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 64 >> ";
  EXPECT_TRUE(kSmall.Matches(Page("[0 0 64 48]", kFullPage, fax + "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", inverse)));
  EXPECT_TRUE(kSmall.Matches(Page("[0 0 64 48]", kFullPage, fax + "/ImageMask true /Decode [1 0]", inverse), 2));
  // Without Decode the mask marks where the fax data is black.
  EXPECT_TRUE(kSmall.Matches(Page("[0 0 64 48]", kFullPage, fax + "/ImageMask true", Fax(kSmall, COMPRESSION_CCITTFAX4, 0, false)), 2));
  // BlackIs1 and Decode [1 0] cancel out.
  EXPECT_TRUE(kSmall.Matches(Page("[0 0 64 48]", kFullPage,
                                  Size(kSmall) + " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 64 /BlackIs1 true >> "
                                                 "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
                                  Fax(kSmall, COMPRESSION_CCITTFAX4, 0, false))));
}

// The box maps onto the whole canvas: heights take the vertical
// resolution, and a box whose lower left corner is not 0 0 is measured
// from that corner.
TEST_F(SourcePixelsTest, BoxesOfEveryShapeAndOrigin) {
  const Picture letter{1240, 1754};  // a 612 x 792 box: 145 by 159 dots per inch
  const std::string image = Size(letter) + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode";
  const std::string data = Deflate(letter.GraySamples());
  const PageImage page = Page("[0 0 612 792]", "q 612 0 0 792 0 0 cm /Im0 Do Q", image, data);
  EXPECT_TRUE(letter.Matches(page));
  EXPECT_EQ(page.xres, 145);
  EXPECT_EQ(page.yres, 159);
  const struct {
    const char* box;
    const char* content;
  } shifted[] = {
      {"[100 200 712 992]", "q 612 0 0 792 100 200 cm /Im0 Do Q"},
      {"[-50 -30 562 762]", "q 612 0 0 792 -50 -30 cm /Im0 Do Q"},
      {"[0.0 0.0 595.2 841.92]", "q 595.2 0 0 841.92 0 0 cm /Im0 Do Q"},  // img2pdf's A4 at 300 dpi, as written
  };
  for (const auto& s : shifted) EXPECT_TRUE(letter.Matches(Page(s.box, s.content, image, data))) << s.box;
}

}  // namespace
}  // namespace pagerast_test
