// The file structure: header, image objects, page tree, outlines,
// information dictionary, cross-reference table and trailer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "test_support.h"

using namespace zqtest;

namespace {

// Folder of the golden files, ending in a slash so that callers append a bare file name. With
// TYR_SOURCE_DIR unset the path is relative, so the tests must then run from the source root.
std::string SourceDir() {
  const char* s = std::getenv("TYR_SOURCE_DIR");
  return std::string(s ? s : ".") + "/writers/pdf/tests/data/";
}

// Puts a CR before each LF, so the golden text has to hold bare LFs: a line already ending in CR
// LF would get a second CR. Run it before binary data is filled in, or the 0x0A bytes of a JPEG
// would be widened too.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty, as an empty string is found at each position.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) s.replace(pos, from.size(), to);
}

// Fills the xref lines and startxref of an expected file from the
// positions of its own objects.
void FillXref(std::string& expected, int objects) {
  // Offsets are measured while @XREF@ still stands in the text, so the objects have to come before
  // it: the table then grows without moving them.
  std::string lines;
  for (int n = 1; n <= objects; ++n) {
    // The leading line feed keeps object 1 from being found inside "11 0 obj". It also means the
    // match starts one byte before the object, hence the at + 1 below.
    std::string head = "\n" + std::to_string(n) + " 0 obj\r\n";
    size_t at = expected.find(head);
    // A missing object ends only this function; the calling test carries on.
    ASSERT_NE(at, std::string::npos) << n;
    char line[32];
    // Each entry is exactly 20 bytes with its CR LF: a match at 16 gives "0000000017 00000 n".
    std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", at + 1);
    lines += line;
  }
  ReplaceAll(expected, "@XREF@", lines);
  // Searched after the table is filled in. The + 2 skips the line break, so the offset is that of
  // the "x" of xref.
  size_t xref = expected.find("\r\nxref\r\n") + 2;
  ReplaceAll(expected, "@STARTXREF@", std::to_string(xref));
}

// Entries without a parameter are set to an empty string rather than left null by the zero
// initialisation.
_PROPERTYINFO Properties(const char* title, const char* author, const char* producer) {
  static const char* empty = "";
  _PROPERTYINFO p{};
  p.Title = title;
  p.Subject = p.Description = p.Keywords = p.Category = p.Manager = empty;
  p.Author = author;
  p.LastModifiedBy = empty;
  p.Producer = producer;
  p.Company = empty;
  return p;
}

// Values are palette indices. The pattern differs both top to bottom and left to right, so a
// flipped page shows.
uint32_t Quadrant(int x, int y) { return (x < 32 && y < 32) ? 0 : 1; }  // black top-left
// Rows 0 to 63 give 0 to 252, which stays within the 256 palette entries; a picture taller than 64
// rows would not.
uint32_t Ramp(int x, int y) { return static_cast<uint32_t>(y * 4); }      // dark at the top

}  // namespace

// Compares the whole output byte for byte with a golden file whose placeholders stand for what
// varies between runs or libjpeg builds: the date, the JPEG data and its length, and the offsets
// that depend on them.
TEST(Structure, OnePageJpegMatchesTheFileLayout) {
  TestFolder dir;
  std::string jpeg = dir.File("page.jpg");
  WriteJpeg(jpeg, 16, 8, 3);
  std::string out = dir.File("out.pdf");
  // At 200 dpi the 1654 x 2339 passed below is an A4 page (1654 / 200 = 8.27 inches), whatever the
  // size of the 16 x 8 JPEG.
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
  ASSERT_EQ(TyrSavePdfInit(0, out.c_str(), 0, nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(0, nullptr, jpeg.c_str(), &region, 1, 1654, 2339, 1, nullptr), 0);
  // テスト, 山田, Zq in code page 932.
  _PROPERTYINFO p = Properties("\x83\x65\x83\x58\x83\x67", "\x8e\x52\x93\x63", "Zq");
  ASSERT_EQ(TyrSavePdfTerminate(0, &p), 0);

  std::string actual = ReadFile(out);
  std::string expected = Crlf(ReadFile(SourceDir() + "one_page_jpeg.golden"));
  // The date can't be known beforehand, so it is read from the output. One value fills each
  // placeholder, so all dates in the file have to agree.
  std::smatch date;
  std::regex datePattern("D:(\\d{14})");
  ASSERT_TRUE(std::regex_search(actual, date, datePattern));
  std::string data = ReadFile(jpeg);
  ReplaceAll(expected, "@BIN@", "\xE2\xE3\xCF\xD3");
  ReplaceAll(expected, "@DATE@", date[1].str());
  ReplaceAll(expected, "@JPEGLEN@", std::to_string(data.size()));
  ReplaceAll(expected, "@JPEGDATA@", data);
  // Must come last: each replacement above changes the length of the text and so shifts the
  // objects behind it.
  FillXref(expected, 11);
  // The start and the size are compared first for a short message; the full comparison goes
  // through a bool so that a mismatch doesn't print both binary files.
  EXPECT_EQ(actual.substr(0, 20), expected.substr(0, 20));
  ASSERT_EQ(actual.size(), expected.size());
  EXPECT_TRUE(actual == expected);
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_TRUE(dir.TempFiles().empty());
}

TEST(Structure, ThreePagesOfDibsAndJpegPassTheReaders) {
  TestFolder dir;
  std::string jpeg = dir.File("colour.jpg");
  WriteJpeg(jpeg, 120, 80, 3);
  // Neither sub nor dir exists yet, so this also requires the writer to create the folders of its
  // output path.
  std::string out = dir.File("sub/dir/three.pdf");
  auto bilevel = MakeDib(64, 64, 1, Quadrant);
  auto grey = MakeDib(64, 64, 8, Ramp);
  // At 72 dpi one pixel is one point, which makes the 64 x 64 DIB a page of 64 x 64 pts.
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 72);
  ASSERT_EQ(TyrSavePdfInit(3, out.c_str(), 0, "work"), 0);
  ASSERT_EQ(TyrSavePdfFile4(3, reinterpret_cast<BITMAPINFOHEADER*>(bilevel.data()), nullptr, &region, 1, 64, 64, 1,
                            nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(3, reinterpret_cast<BITMAPINFOHEADER*>(grey.data()), nullptr, &region, 2, 64, 64, 1,
                            nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(3, nullptr, jpeg.c_str(), &region, 3, 120, 80, 1, nullptr), 0);
  _PROPERTYINFO p = Properties("", "", "");
  ASSERT_EQ(TyrSavePdfTerminate(3, &p), 0);

  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report)) << report;
  EXPECT_EQ(XrefProblems(ReadFile(out)), "");
  // Without a page range pdfinfo reports the first page's size, so the 120 x 80 third page does
  // not show here.
  PdfInfo info = GetPdfInfo(out);
  EXPECT_EQ(info.pages, 3);
  EXPECT_EQ(info.pageSize, "64 x 64 pts");
  ToolResult list = RunTool({"pdfimages", "-list", out});
  // Groups are page, width, height, colour, components, bits and encoding. Starting at a line feed
  // and a digit skips the heading; the components (group 5) are matched but not compared.
  std::regex row("\\n\\s+(\\d)\\s+\\d+\\s+image\\s+(\\d+)\\s+(\\d+)\\s+(\\w+)\\s+(\\d)\\s+(\\d+)\\s+(\\w+)");
  std::vector<std::string> rows;
  for (std::sregex_iterator it(list.output.begin(), list.output.end(), row), end; it != end; ++it)
    rows.push_back((*it)[1].str() + " " + (*it)[2].str() + "x" + (*it)[3].str() + " " + (*it)[4].str() + " " +
                   (*it)[6].str() + " " + (*it)[7].str());
  // The 1-bit DIB stays a 1-bit grey image, while the 8-bit one is expected as RGB and the JPEG as
  // jpeg data.
  EXPECT_EQ(rows, (std::vector<std::string>{"1 64x64 gray 1 image", "2 64x64 rgb 8 image", "3 120x80 rgb 8 jpeg"}))
      << list.output;

  // Pages 1 and 2 render the right way up.
  ToolResult render = RunTool({"pdftoppm", "-r", "72", "-gray", "-f", "1", "-l", "2", out, dir.File("r")});
  ASSERT_EQ(render.status, 0) << render.output;
  int w, h, ch;
  auto page1 = ReadPnm(dir.File("r-1.pgm"), &w, &h, &ch);
  // Guards the indexing below, since ReadPnm returns an empty vector for a short file.
  ASSERT_EQ(page1.size(), 64u * 64u);
  // Index is y * 64 + x. On an upside-down page the sample at (5, 5) would come from row 58, which
  // is white.
  EXPECT_LT(page1[5 * 64 + 5], 64);    // top-left black
  EXPECT_GT(page1[60 * 64 + 60], 192);  // bottom-right white
  auto page2 = ReadPnm(dir.File("r-2.pgm"), &w, &h, &ch);
  ASSERT_EQ(page2.size(), 64u * 64u);
  // Rows 2 and 60 were drawn with 8 and 240, so only the order is tested, not exact greys.
  EXPECT_LT(page2[2 * 64 + 10], page2[60 * 64 + 10]);  // darker at the top
  EXPECT_TRUE(dir.TempFiles().empty());
}

TEST(Structure, InformationEntriesAreCutAndEmptyOnesLeftOut) {
  TestFolder dir;
  std::string out = dir.File("info.pdf");
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 300);
  ASSERT_EQ(TyrSavePdfInit(1, out.c_str(), 0, nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(1, nullptr, nullptr, &region, 1, 300, 300, 0, nullptr), 0);
  std::string longTitle(300, 'a');
  _PROPERTYINFO p = Properties(longTitle.c_str(), "", "");
  ASSERT_EQ(TyrSavePdfTerminate(1, &p), 0);
  std::string pdf = ReadFile(out);
  std::string units;
  // The 300 letters are cut to 248, each written as four hex digits of UTF-16 ("a" is 0061). The
  // ">" right behind them in the search proves that no 249th follows.
  for (int i = 0; i < 248; ++i) units += "0061";
  EXPECT_NE(pdf.find("/Title <FEFF" + units + ">\r\n"), std::string::npos);
  EXPECT_EQ(pdf.find("/Author"), std::string::npos);
  EXPECT_EQ(pdf.find("/Subject"), std::string::npos);
  // A page without image or text still has its (empty) content stream.
  EXPECT_NE(pdf.find("/ProcSet [/PDF  /ImageB  ]\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("stream\r\nendstream"), std::string::npos);
  EXPECT_TRUE(QpdfCheck(out));
}

// Checks which number each object gets on a page with an image and a text region. Objects 2, 10,
// 12 and 14 have no entry of their own in the list; XrefProblems covers their positions.
TEST(Structure, OnePageWithTextNumbersItsObjects) {
  TestFolder dir;
  std::string jpeg = dir.File("page.jpg");
  WriteJpeg(jpeg, 16, 8, 3);
  std::string out = dir.File("text.pdf");
  _TYR_CandInf ch;
  // Cleared first, so that fields not set below, such as the codes of further candidates, read as
  // zero.
  std::memset(&ch, 0, sizeof ch);
  ch.cand[0].code = 0x82A0;  // あ
  ch.x = ch.y = 100;
  ch.width = ch.height = 50;
  _APL_REGN region = MakeRegion(APL_KIND_TEXT, 200);
  region.rect = {90, 90, 400, 80};
  region.dispAttr.fontSize = 120;
  region.recogPr = &ch;
  ASSERT_EQ(TyrSavePdfInit(0, out.c_str(), 0, nullptr), 0);
  ASSERT_EQ(TyrSavePdfFile4(0, nullptr, jpeg.c_str(), &region, 1, 1654, 2339, 1, nullptr), 0);
  _PROPERTYINFO p = EmptyProperties();
  ASSERT_EQ(TyrSavePdfTerminate(0, &p), 0);
  std::string pdf = ReadFile(out);
  EXPECT_EQ(XrefProblems(pdf), "");
  // /Size is 15 for 14 objects because the table's free entry 0 counts too.
  const char* objects[] = {"1 0 obj\r\n<<\r\n/Length 2 0 R",
                           "3 0 obj\r\n<<\r\n/Type /XObject",
                           "4 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /Type0\r\n/BaseFont /MSGothic\r\n"
                           "/DescendantFonts [ 5 0 R ]\r\n/Encoding /90ms-RKSJ-H\r\n",
                           "5 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /CIDFontType2\r\n/BaseFont /MSGothic\r\n"
                           "/W [1 512 500]\r\n/FontDescriptor 6 0 R\r\n/CIDSystemInfo\r\n<<\r\n/Registry (Adobe)\r\n"
                           "/Ordering (Japan1)\r\n/Supplement 2\r\n>>\r\n/DW 1000\r\n>>\r\n",
                           "6 0 obj\r\n<<\r\n/Type /FontDescriptor\r\n/FontName /MSGothic\r\n/Flags 65543\r\n",
                           "7 0 obj\r\n<<\r\n/ProcSet [/PDF /Text /ImageB /ImageC ]\r\n/Font\r\n<<\r\n/F10 4 0 R\r\n>>\r\n",
                           "8 0 obj\r\n<<\r\n/Type /Page\r\n",
                           "9 0 obj\r\n<<\r\n/Type /Pages\r\n/Parent 10 0 R",
                           "11 0 obj\r\n<<\r\n/Type /Outlines",
                           "13 0 obj\r\n<<\r\n/Type /Catalog",
                           "/Info 14 0 R\r\n/Size 15\r\n"};
  for (const char* o : objects) EXPECT_NE(pdf.find(o), std::string::npos) << o;
  EXPECT_TRUE(QpdfCheck(out));
}
