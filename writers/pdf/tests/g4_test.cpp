// The G4 encoder against libtiff's decoder.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <random>
#include <vector>

#include "g4_encoder.h"
#include "test_support.h"

using namespace zqtest;

namespace {

// Decodes G4 data (most significant bit first) of width x rows with libtiff.
std::vector<uint8_t> DecodeWithLibtiff(const std::string& path, const std::vector<uint8_t>& code, int width, int rows) {
  // Puts the code unchanged into a one-strip TIFF file and reads that file back row by row.
  TIFF* out = TIFFOpen(path.c_str(), "w");
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  // A set bit means black, as in the masks.
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rows);
  TIFFWriteRawStrip(out, 0, const_cast<uint8_t*>(code.data()), static_cast<tmsize_t>(code.size()));
  TIFFClose(out);
  TIFF* in = TIFFOpen(path.c_str(), "r");
  std::vector<uint8_t> image;
  if (in == nullptr) return image;
  size_t stride = (width + 7) / 8;
  image.resize(stride * rows);
  for (int y = 0; y < rows; ++y)
    if (TIFFReadScanline(in, image.data() + y * stride, y) < 0) {
      // An empty image makes the size check in the test fail.
      image.clear();
      break;
    }
  TIFFClose(in);
  return image;
}

struct MaskCase {
  const char* name;
  int width, rows;
  int density;  // percent of black pixels in random blocks; -1 all white, 101 all black
  int runScale; // length of random runs
};

}  // namespace

TEST(G4, MasksDecodePixelExactWithLibtiff) {
  TestFolder dir;
  TIFFSetWarningHandler(nullptr);
  const MaskCase cases[] = {
      {"all white", 64, 20, -1, 1},      {"all black", 64, 20, 101, 1},     {"odd width", 13, 17, 50, 1},
      {"width 24", 24, 9, 40, 3},        {"noise", 200, 150, 50, 1},        {"text-like runs", 333, 120, 20, 9},
      {"long runs", 6000, 12, 50, 2700}, {"one row", 97, 1, 50, 5},          {"sparse", 1001, 60, 2, 30}};
  // A fixed seed gives the same masks on every run.
  std::mt19937 rng(12345);
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    size_t stride = (c.width + 7) / 8;
    std::vector<uint8_t> mask(stride * c.rows, 0);
    for (int y = 0; y < c.rows; ++y) {
      bool black = false;
      int left = 0;
      for (int x = 0; x < c.width; ++x) {
        // A run is 1 to runScale pixels long: left counts the pixels after the first, so runScale
        // 1 draws a new colour for every pixel.
        if (left-- <= 0) {
          black = c.density > 100 || (c.density >= 0 && static_cast<int>(rng() % 100) < c.density);
          left = static_cast<int>(rng() % c.runScale);
        }
        // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1 of the row.
        if (black) mask[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    std::vector<uint8_t> code;
    // The second argument is the row length in bits, padding included: 16 for the 13-pixel mask.
    long n = zqpdf::EncodeG4(mask.data(), static_cast<long>(stride * 8), 0, 0, c.width, c.rows, &code);
    ASSERT_GT(n, 0);
    // The decoder is told FILLORDER_MSB2LSB, so the encoder's bits are turned round first.
    zqpdf::ReverseBits(code.data(), code.size());
    ASSERT_EQ(static_cast<size_t>(n), code.size());
    // For 20 white rows, 20 bits of V0 and 24 bits of EOFB make 44 bits, so 6 bytes, and 20 / 8 +
    // 4 is 6 too.
    if (c.density < 0) EXPECT_LE(code.size(), static_cast<size_t>(c.rows) / 8 + 4);  // one V0 per row, EOFB
    // The stream ends with the end-of-facsimile block (two EOL codes).
    std::vector<uint8_t> decoded = DecodeWithLibtiff(dir.File("m.tif"), code, c.width, c.rows);
    ASSERT_EQ(decoded.size(), mask.size());
    for (int y = 0; y < c.rows; ++y)
      for (int x = 0; x < c.width; ++x) {
        // Only the image's own columns are compared, not the padding bits.
        bool want = mask[y * stride + x / 8] & (0x80 >> (x % 8));
        bool got = decoded[y * stride + x / 8] & (0x80 >> (x % 8));
        ASSERT_EQ(want, got) << "x " << x << " y " << y;
      }
  }
}

TEST(G4, BandFromAColumnAndRow) {
  // A 16-bit band cut from column 8, row 1 of a 32 x 3 image.
  std::vector<uint8_t> image = {0xFF, 0x00, 0x00, 0xFF, 0x00, 0xF0, 0x0F, 0x00, 0xAA, 0x55, 0xAA, 0x55};
  // Bytes 1 and 2 of the image's second and third rows: F0 0F from 00 F0 0F 00, and 55 AA from AA
  // 55 AA 55.
  std::vector<uint8_t> band = {0xF0, 0x0F, 0x55, 0xAA};
  std::vector<uint8_t> a, b;
  ASSERT_GT(zqpdf::EncodeG4(image.data(), 32, 8, 1, 16, 2, &a), 0);
  ASSERT_GT(zqpdf::EncodeG4(band.data(), 16, 0, 0, 16, 2, &b), 0);
  EXPECT_EQ(a, b);
}
