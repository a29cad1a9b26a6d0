// High-compression pages: mask placement, mask objects, limits and size.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "text_fixture.h"

using namespace zqtest;

namespace {

// Mask records in one zeroed allocation; the first record holds the count.
struct Masks {
  // The trailing () zeroes the records, so entryCount starts at 0 for Add and a colour that nobody
  // sets stays black. Only the first record's count is filled in.
  explicit Masks(int records) : data(new _TYR_MONO_IMAGE_DATA[records]()) { data[0].count = records; }
  // Takes the next free entry of the record and returns it by reference, so a caller can set a
  // colour on the result. The entry keeps the bits pointer, not a copy: the buffer must live until
  // the page is written. record must be below the number given to the constructor.
  _TYR_MONO_IMAGE_ENTRY& Add(int record, uint8_t* bits, uint32_t stride, uint32_t rows, int x, int y) {
    _TYR_MONO_IMAGE_ENTRY& e = data[record].entries[data[record].entryCount++];
    e.bits = bits;
    e.stride = stride;
    e.rows = rows;
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    e.cy = static_cast<int16_t>(rows);
    return e;
  }
  std::unique_ptr<_TYR_MONO_IMAGE_DATA[]> data;
};

// Writes a one-page document in slot 11 and returns the first failing code; -1 marks a failed
// init, apart from the library's own codes. A refused page returns without a terminate call, and
// the tests then init slot 11 again, so they rely on the refusal having ended the job.
int WriteHc(const std::string& out, const char* jpeg, _APL_REGN* regions, int mode, Masks* masks, int w, int h) {
  if (TyrSavePdfInit(11, out.c_str(), 0, nullptr) != 0) return -1;
  _TYR_MONO_IMAGE_DATA* list = masks ? masks->data.get() : nullptr;
  int rc = TyrSaveHighCompressPdfFile(11, jpeg, regions, 1, w, h, mode, masks ? &list : nullptr, nullptr);
  if (rc != 0) return rc;
  _PROPERTYINFO p = EmptyProperties();
  return TyrSavePdfTerminate(11, &p);
}

}  // namespace

TEST(HighCompress, MasksArePlacedAndWrittenInModes2And3) {
  TestFolder dir;
  WriteJpeg(dir.File("bg.jpg"), 50, 70, 3);
  std::vector<uint8_t> bits(3 * 40, 0);
  // A step of 5 against a stride of 3 moves the set byte between columns: row 0 column 0, row 1
  // column 2, row 3 column 1.
  for (size_t i = 0; i < bits.size(); i += 5) bits[i] = 0xF0;
  std::vector<uint8_t> bits2(2 * 10, 0xFF);
  PageRecords page;
  page.Text(10, 10, 300, 60, 200, 100, page.Chain({{0x93FA, 12, 12, 40, 40}}));
  for (int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    Masks masks(2);
    // At 200 dpi a pixel is 72 / 200 = 0.36 points. The 24 x 40 mask becomes 8.64 x 14.40, its
    // left edge 100 * 0.36 = 36.00. PDF counts y from the bottom, so its lower edge is (700 - 200
    // - 40) * 0.36 = 165.60.
    masks.Add(0, bits.data(), 3, 40, 100, 200).red = 255;
    masks.Add(1, bits2.data(), 2, 10, 10, 20);
    std::string out = dir.File("hc" + std::to_string(mode) + ".pdf");
    ASSERT_EQ(WriteHc(out, dir.File("bg.jpg").c_str(), page.First(), mode, &masks, 500, 700), 0);
    std::string report;
    EXPECT_TRUE(QpdfCheck(out, &report)) << report;
    std::string pdf = ReadFile(out);
    std::string content = FirstContent(pdf);
    // Content stream 1, its length 2, masks 3 and 4, then the background 5.
    EXPECT_NE(content.find("q 1.000 0.000 0.000 rg 8.64 0 0 14.40 36.00 165.60 cm /Obj3 Do Q\r\n"), std::string::npos)
        << content;
    EXPECT_NE(content.find("/Obj4 Do Q\r\n"), std::string::npos);
    // No width is passed in: 24 comes from the stride, 3 bytes of 8 pixels.
    EXPECT_NE(pdf.find("/Width 24\r\n/Height 40\r\n/BitsPerComponent 1\r\n/ImageMask true\r\n"
                       "/Filter /CCITTFaxDecode\r\n/DecodeParms << /K -1 /Columns 24 >>\r\n"),
              std::string::npos);
    EXPECT_NE(pdf.find("/XObject << /Im1 5 0 R /Obj3 3 0 R /Obj4 4 0 R >>"), std::string::npos);
    // Comparing the two booleans checks both modes at once: text must be present in mode 2 and
    // absent in mode 3.
    EXPECT_EQ(pdf.find("/Text") == std::string::npos, mode == 3);
    EXPECT_EQ(content.find("BT\r\n") == std::string::npos, mode == 3);
    ToolResult list = RunTool({"pdfimages", "-list", out});
    EXPECT_NE(list.output.find("ccitt"), std::string::npos) << list.output;
  }
  // The masks render in their colour where their bits are set.
  ASSERT_EQ(RunTool({"pdftoppm", "-r", "72", dir.File("hc3.pdf"), dir.File("r")}).status, 0);
  int w, h, ch;
  auto px = ReadPnm(dir.File("r-1.ppm"), &w, &h, &ch);
  ASSERT_EQ(ch, 3);
  // Mask 2 (all black, 16 x 10 at 10, 20 in 200 dpi) covers the pixel at 72 dpi (5, 9).
  size_t at = (static_cast<size_t>(9) * w + 5) * 3;
  // The mask spans 3.6 to 9.36 points across and 7.2 to 10.8 down, so this pixel lies wholly
  // inside it. The bound is on the sum of the three channels.
  EXPECT_LT(px[at] + px[at + 1] + px[at + 2], 60);
}

TEST(HighCompress, InitOptionTurnsMode3IntoAnInvisibleTextPage) {
  TestFolder dir;
  std::vector<uint8_t> bits(2 * 10, 0xFF);
  PageRecords page;
  page.Text(10, 10, 300, 60, 200, 100, page.Chain({{0x93FA, 12, 12, 40, 40}}));
  Masks masks(1);
  masks.Add(0, bits.data(), 2, 10, 10, 20);
  _TYR_MONO_IMAGE_DATA* list = masks.data.get();
  std::string out = dir.File("option.pdf");
  // WriteHc passes 0 as the third argument, so this test makes the calls itself to pass 1.
  ASSERT_EQ(TyrSavePdfInit(11, out.c_str(), 1, nullptr), 0);
  ASSERT_EQ(TyrSaveHighCompressPdfFile(11, nullptr, page.First(), 1, 500, 700, 3, &list, nullptr), 0);
  _PROPERTYINFO p = EmptyProperties();
  ASSERT_EQ(TyrSavePdfTerminate(11, &p), 0);
  EXPECT_TRUE(QpdfCheck(out));
  std::string pdf = ReadFile(out);
  std::string content = FirstContent(pdf);
  EXPECT_NE(content.find("BT\r\n"), std::string::npos) << content;
  // Text rendering mode 3 neither fills nor strokes, so the text can be searched but not seen.
  EXPECT_NE(content.find("\t3 Tr\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Name /Obj3\r\n"), std::string::npos);  // the mask is still written
}

TEST(HighCompress, LimitsAndIgnoredMasks) {
  TestFolder dir;
  PageRecords page;
  page.Picture(200);
  {
    // 2000 is the highest count accepted. All the records are really allocated, each with no
    // entries.
    Masks masks(2000);
    EXPECT_EQ(WriteHc(dir.File("a.pdf"), nullptr, page.First(), 2, &masks, 100, 100), 0);
  }
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    // Too many records in every mode, also where masks are not used; the
    // count alone refuses them, no record past the first is read.
    Masks masks(1);
    masks.data[0].count = 2001;
    EXPECT_EQ(WriteHc(dir.File("b.pdf"), nullptr, page.First(), mode, &masks, 100, 100), 100);
    EXPECT_FALSE(Exists(dir.File("b.pdf")));
  }
  std::vector<uint8_t> bits(8, 0xFF);
  for (int mode : {0, 1}) {
    Masks masks(1);
    masks.Add(0, bits.data(), 1, 8, 0, 0);
    std::string out = dir.File("m" + std::to_string(mode) + ".pdf");
    // Modes 0 and 1 accept the masks without an error but write none of them.
    EXPECT_EQ(WriteHc(out, nullptr, page.First(), mode, &masks, 100, 100), 0);
    EXPECT_TRUE(QpdfCheck(out));
    EXPECT_EQ(ReadFile(out).find("/Obj"), std::string::npos);
  }
  EXPECT_EQ(WriteHc(dir.File("c.pdf"), nullptr, page.First(), 4, nullptr, 100, 100), 103);
  Masks bad(1);
  // The entry is counted but has no bits, which refuses the page with 103.
  bad.Add(0, nullptr, 1, 8, 0, 0);
  EXPECT_EQ(WriteHc(dir.File("d.pdf"), nullptr, page.First(), 2, &bad, 100, 100), 103);
  EXPECT_TRUE(dir.TempFiles().empty());
}

TEST(HighCompress, ColourPageIsAFifthOfThePlainJpegPage) {
  TestFolder dir;
  // An A4 page at 150 dpi: dark text strokes on a light tint.
  const int W = 1240, H = 1754;
  // 1240 is a multiple of 8, so a row is exactly 155 bytes with no padding bits.
  std::vector<uint8_t> mask((W / 8) * H, 0);
  // The fixed seed draws the same strokes on every run, which keeps the size comparison
  // repeatable.
  std::mt19937 rng(7);
  for (int line = 0; line < 40; ++line) {
    int y0 = 100 + line * 38;
    for (int x = 100; x < W - 100;) {
      int glyph = 14 + rng() % 6;
      for (int s = 0; s < 4; ++s) {
        int gx = x + rng() % glyph, gy = y0 + rng() % 20, len = 6 + rng() % 14;
        bool horizontal = rng() % 2;
        for (int k = 0; k < len; ++k)
          for (int t = 0; t < 2; ++t) {
            int px = horizontal ? gx + k : gx + t, py = horizontal ? gy + t : gy + k;
            // The leftmost pixel is the highest bit: px = 10 sets 0x20 in byte 1 of the row.
            if (px < W && py < H) mask[py * (W / 8) + px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
          }
      }
      x += glyph + 4;
    }
  }
  // The plain page: the full image as one JPEG at quality 75.
  std::string ppm = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Reading the ink back from the mask gives both documents the same strokes.
      bool ink = mask[y * (W / 8) + x / 8] & (0x80 >> (x % 8));
      ppm += ink ? std::string("\x20\x20\x60", 3) : std::string("\xF0\xE8\xD0", 3);
    }
  WriteFile(dir.File("page.ppm"), ppm);
  ASSERT_EQ(RunTool({"convert", dir.File("page.ppm"), "-quality", "75", dir.File("page.jpg")}).status, 0);
  // The background is only the flat tint at about a quarter of the page size each way, since the
  // mask carries the strokes.
  ASSERT_EQ(RunTool({"convert", "-size", "310x438", "xc:#F0E8D0", "-quality", "75", dir.File("bg.jpg")}).status, 0);
  PageRecords page;
  page.Picture(150);
  ASSERT_EQ(TyrSavePdfInit(12, dir.File("plain.pdf").c_str(), 0, nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(12, nullptr, dir.File("page.jpg").c_str(), page.First(), 1, W, H, 1, nullptr), 0);
  _PROPERTYINFO p = EmptyProperties();
  ASSERT_EQ(TyrSavePdfTerminate(12, &p), 0);
  Masks masks(1);
  masks.Add(0, mask.data(), W / 8, H, 0, 0).blue = 0x60;
  ASSERT_EQ(WriteHc(dir.File("hc.pdf"), dir.File("bg.jpg").c_str(), page.First(), 3, &masks, W, H), 0);
  size_t plain = ReadFile(dir.File("plain.pdf")).size(), hc = ReadFile(dir.File("hc.pdf")).size();
  // Multiplying instead of dividing avoids a rounded quotient.
  EXPECT_LE(hc * 5, plain) << "plain " << plain << " high-compression " << hc;
  EXPECT_TRUE(QpdfCheck(dir.File("hc.pdf")));
}
