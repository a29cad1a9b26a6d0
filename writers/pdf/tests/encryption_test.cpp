// Encrypted documents: readers open them with the password, and the
// password rules of the Init call.
#include <gtest/gtest.h>

#include <regex>

#include "text_fixture.h"

using namespace zqtest;

namespace {

// Returns the identifier only if both halves of /ID are equal; a missing, malformed or uneven pair
// gives an empty string, which the length check below turns into a failure.
std::string Id(const std::string& pdf) {
  std::smatch m;
  std::regex id("/ID \\[<([0-9a-f]{32})><([0-9a-f]{32})>\\]");
  return std::regex_search(pdf, m, id) && m[1] == m[2] ? m[1].str() : std::string();
}

}  // namespace

TEST(Encryption, ReadersOpenTheDocumentWithItsPassword) {
  TestFolder dir;
  WriteJpeg(dir.File("page.jpg"), 40, 50, 3);
  // 4 bytes per row and 20 rows, which fits the 32 x 20 mask of the record below.
  std::vector<uint8_t> masks(4 * 20, 0x0F);
  PageRecords page;
  // The codes are Shift_JIS for the three characters searched for in the pdftotext output.
  page.Text(100, 100, 1200, 100, 200, 240,
            page.Chain({{0x93FA, 100, 100, 60, 60}, {0x967B, 166, 100, 60, 60}, {0x8CEA, 232, 100, 60, 60}}));
  PageRecords empty;
  empty.Picture(200);
  std::string out = dir.File("secret.pdf");
  ASSERT_EQ(TyrSavePdfInit2(20, out.c_str(), 0, nullptr, "pass word"), 0);
  ASSERT_EQ(TyrSavePdfFile4(20, nullptr, dir.File("page.jpg").c_str(), page.First(), 1, 1700, 2200, 1, nullptr), 0);
  // A page with an empty content stream.
  ASSERT_EQ(TyrSavePdfFile4(20, nullptr, nullptr, empty.First(), 2, 1700, 2200, 0, nullptr), 0);
  // A high-compression page with a mask.
  auto* records = new _TYR_MONO_IMAGE_DATA[1]();
  records[0].count = 1;
  records[0].entryCount = 1;
  records[0].entries[0] = {0, 0, 255, masks.data(), 32, 20, 4, 10, 10, 32, 20};
  ASSERT_EQ(TyrSaveHighCompressPdfFile(20, dir.File("page.jpg").c_str(), page.First(), 3, 1700, 2200, 2, &records,
                                       nullptr), 0);
  // The records are freed before TyrSavePdfTerminate, so the page call must have finished with
  // them when it returns.
  delete[] records;
  _PROPERTYINFO p = EmptyProperties("\x83\x65\x83\x58\x83\x67");  // テスト
  ASSERT_EQ(TyrSavePdfTerminate(20, &p), 0);

  std::string report;
  EXPECT_TRUE(QpdfCheck(out, &report, "pass word")) << report;
  ToolResult show = RunTool({"qpdf", "--password=pass word", "--show-encryption", out});
  EXPECT_NE(show.output.find("R = 3"), std::string::npos) << show.output;
  EXPECT_NE(show.output.find("P = -4"), std::string::npos) << show.output;
  ToolResult json = RunTool({"qpdf", "--password=pass word", "--json", "--json-key=encrypt", out});
  // 128 bits are the 16-byte key set in TyrSavePdfInit2.
  EXPECT_NE(json.output.find("\"bits\": 128"), std::string::npos) << json.output;
  EXPECT_NE(json.output.find("\"method\": \"RC4\""), std::string::npos) << json.output;
  ToolResult text = RunTool({"pdftotext", "-upw", "pass word", "-enc", "UTF-8", out, "-"});
  // The characters are 60 wide but 66 apart, so pdftotext may put spaces between them.
  std::erase(text.output, ' ');
  EXPECT_NE(text.output.find("日本語"), std::string::npos) << text.output;
  ToolResult info = RunTool({"pdfinfo", "-upw", "pass word", out});
  EXPECT_NE(info.output.find("テスト"), std::string::npos) << info.output;
  EXPECT_TRUE(std::regex_search(info.output, std::regex("Pages:\\s+3\n"))) << info.output;
  EXPECT_NE(info.output.find("algorithm:RC4"), std::string::npos) << info.output;
  // Without the password a reader gets nothing.
  EXPECT_NE(RunTool({"pdftotext", out, "-"}).status, 0);
  // Decrypted, every outline title reads "page" and its number.
  ASSERT_EQ(RunTool({"qpdf", "--password=pass word", "--decrypt", "--qdf", out, dir.File("plain.pdf")}).status, 0);
  std::string plain = ReadFile(dir.File("plain.pdf"));
  for (const char* title : {"/Title (page1)", "/Title (page2)", "/Title (page3)"})
    EXPECT_NE(plain.find(title), std::string::npos) << title;
  std::string pdf = ReadFile(out);
  // The encryption dictionary itself is written in the clear, since a reader needs it to derive
  // the key.
  EXPECT_NE(pdf.find("/Filter /Standard\r\n/R 3\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("/P -4\r\n/Length 128\r\n/V 2\r\n"), std::string::npos);
  // The same title was found in the decrypted file, so its absence here shows that strings are
  // encrypted too.
  EXPECT_EQ(pdf.find("(page1)"), std::string::npos);
  EXPECT_EQ(pdf.find("pass word"), std::string::npos);
  // Publishing must leave no temporary file behind.
  EXPECT_TRUE(dir.TempFiles().empty());
}

// Runs accepted and refused passwords through one slot, then shows with another slot that Init can
// follow a refusal directly.
TEST(Encryption, PasswordRulesAndFreshIdentifiers) {
  TestFolder dir;
  PageRecords page;
  page.Picture(200);
  std::string p32(32, 'x'), p33(33, 'x');
  // The two empty passwords are there for the comparison at the end: only identical passwords show
  // that the identifiers differ by themselves.
  struct Case {
    const char* password;
    int expected;
  } cases[] = {{p32.c_str(), 0}, {p33.c_str(), 103}, {nullptr, 103}, {"", 0}, {"", 0}};
  std::vector<std::string> ids;
  int n = 0;
  for (const Case& c : cases) {
    std::string out = dir.File("e" + std::to_string(n++) + ".pdf");
    int rc = TyrSavePdfInit2(21, out.c_str(), 0, nullptr, c.password);
    EXPECT_EQ(rc, c.expected);
    if (rc != 0) {
      // The slot keeps the unopened job with its error.
      EXPECT_EQ(TyrSavePdfFile4(21, nullptr, nullptr, page.First(), 1, 10, 10, 0, nullptr), 1000);
      // The failed page call has ended the job, so the next case can start on slot 21 afresh.
      continue;
    }
    ASSERT_EQ(TyrSavePdfFile4(21, nullptr, nullptr, page.First(), 1, 10, 10, 0, nullptr), 0);
    _PROPERTYINFO p = EmptyProperties("");
    ASSERT_EQ(TyrSavePdfTerminate(21, &p), 0);
    EXPECT_TRUE(QpdfCheck(out, nullptr, c.password));
    ids.push_back(Id(ReadFile(out)));
    EXPECT_EQ(ids.back().size(), 32u);
  }
  // Two of the five cases are refused; ids[0] belongs to the 32-byte password, ids[1] and ids[2]
  // to the empty ones.
  ASSERT_EQ(ids.size(), 3u);
  // After a refused password the same slot opens and finishes normally.
  std::string out = dir.File("retry.pdf");
  ASSERT_EQ(TyrSavePdfInit2(22, out.c_str(), 0, nullptr, p33.c_str()), 103);
  // Unlike in the loop, no page call comes between: Init itself must accept the slot that still
  // holds the unopened job.
  ASSERT_EQ(TyrSavePdfInit2(22, out.c_str(), 0, nullptr, "ok"), 0);
  _APL_REGN region = MakeRegion(APL_KIND_PICTURE, 200);
  ASSERT_EQ(TyrSavePdfFile4(22, nullptr, nullptr, &region, 1, 10, 10, 0, nullptr), 0);
  _PROPERTYINFO props = EmptyProperties();
  EXPECT_EQ(TyrSavePdfTerminate(22, &props), 0);
  EXPECT_EQ(ReadFile(out).substr(0, 8), "%PDF-1.4");
  // The identifier comes from the clock: two files of one password differ.
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_TRUE(dir.TempFiles().empty());
}
