// The PDF back-end through the flat interface with the real PDF writer and
// the fake engine: the scanner utility's job, page images and their work
// files, high compression, the writer library and the reading order.
#include <algorithm>
#include <array>
#include <cstring>

#include "page_image.h"
#include "pdf_backend.h"
#include "pdf_fixture.h"

namespace {

// The pixel functions must match the depth given to Dib: this one returns a 24-bit colour, the
// next two return palette indexes for 8 bits and 1 bit.
uint32_t White(int, int) { return 0xFFFFFF; }
uint32_t WhiteIndex(int, int) { return 255; }
// A checkerboard of 8 x 8 squares: (0, 0) gives 0, (8, 0) gives 1 and (8, 8) gives 2 % 2 = 0.
uint32_t Bilevel(int x, int y) { return (x / 8 + y / 8) % 2; }

// A page of three horizontal text lines, given in the engine's order
// bottom line first, with the fake's text for each line.
struct TextPage {
  // Owns the records that First() hands to the driver, so a TextPage must live until the
  // conversion call returns. Records are linked in the order of the Add calls.
  FlatRegions regions;
  void Add(FakeEngine& engine, int x, int y, const std::u16string& text) {
    regions.Add(x, y, 700, 24, 0, engine.FlatChain(text));
  }
};

TEST_F(PdfJobTest, TheScannerSequenceMakesASearchablePdfInReadingOrder) {
  const int handle = Start("scan.pdf", ZQCNV_FORMAT_PDF);
  _TYRCONVINF info{};
  EXPECT_EQ(TYRSetConvInfo(handle, &info), 0);
  EXPECT_EQ(TYRSetPDFQuality(handle, 80), 0);
  const std::vector<std::vector<std::u16string>> pages = {
      {u"Lumidesk scan one", u"second line here", u"third line"},
      {u"日本語の文書", u"検索できる", u"Page two"},
      {u"alpha beta", u"gamma delta", u"epsilon"}};
  auto image = Dib(800, 600, 24, 200, White);
  for (size_t p = 0; p < pages.size(); ++p) {
    TextPage page;
    // Adds the lines at y = 300, 180 and 60, so the text comes out in reading order only if the
    // driver sorts the regions before writing them.
    for (int line = 2; line >= 0; --line) page.Add(engine_, 50, 60 + 120 * line, pages[p][line]);
    ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), page.regions.First(), int(p)), 0) << p;
    // Checked while the job is still open: each work file has to go with its page, not at the end
    // of the job.
    EXPECT_TRUE(NoPageFiles(handle)) << "page " << p << " left its JPEG work file";
  }
  _TYRPROPINFO props{};
  std::u16string title = u"Scanned";
  // props is zeroed above, so the copied title is already terminated.
  std::copy(title.begin(), title.end(), props.title);
  ASSERT_EQ(TYRTerminateConvert(handle, &props), 0);
  engine_.ExpectBalanced();

  std::string report;
  EXPECT_TRUE(zqtest::QpdfCheck(Output("scan.pdf").string(), &report)) << report;
  const std::string text = Tool({"pdftotext", "-enc", "UTF-8", Output("scan.pdf").string(), "-"});
  // Each search starts behind the previous match. A line that is present but too early in the text
  // is therefore not found, which makes this a check of the order across lines and pages as well
  // as of the content.
  size_t at = 0;
  for (const auto& page : pages) {
    for (const std::u16string& line : page) {
      const std::string want = platform::Utf16ToUtf8(line);
      const size_t found = text.find(want, at);
      ASSERT_NE(found, std::string::npos) << want << " after offset " << at << " in\n" << text;
      at = found + want.size();
    }
  }
  EXPECT_NE(Tool({"pdfinfo", Output("scan.pdf").string()}).find("Scanned"), std::string::npos);
}

TEST_F(PdfJobTest, PagesGoAsJpegWorkFilesOfTwentyFourBitsOrBilevelImages) {
  const int handle = Start("kinds.pdf", ZQCNV_FORMAT_PDF);
  // One page per depth, in this order; the rows of pdfimages are later indexed by the same page
  // numbers.
  const std::vector<std::pair<int, uint32_t (*)(int, int)>> kinds = {{1, Bilevel}, {8, WhiteIndex}, {24, White}};
  for (size_t p = 0; p < kinds.size(); ++p) {
    auto image = Dib(320, 240, kinds[p].first, 200, kinds[p].second);
    ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), nullptr, int(p)), 0);
    EXPECT_TRUE(NoPageFiles(handle));
  }
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  const auto rows = Images("kinds.pdf");
  // Must stop the test on a wrong count, since the rows are indexed directly below.
  ASSERT_EQ(rows.size(), 3u) << Tool({"pdfimages", "-list", Output("kinds.pdf").string()});
  EXPECT_NE(rows[0].enc, "jpeg");  // the bi-level page went as an image
  EXPECT_EQ(rows[0].comp, 1);
  for (int p : {1, 2}) {
    EXPECT_EQ(rows[p].enc, "jpeg") << p;
    EXPECT_EQ(rows[p].comp, 3) << p;  // the 8-bit page became a 24-bit JPEG
    EXPECT_EQ(rows[p].width, 320);
  }
}

// The first luminance quantisation value of a JPEG's first DQT segment.
int FirstQuantValue(const std::string& jpeg) {
  // Starts behind the two-byte start marker and looks for FF DB. Two length bytes and one table
  // byte follow the marker, so with FF at 20 the first value is at 25. The bound keeps i + 5
  // inside the string, and without a table the result is -1, which no expected value equals.
  for (size_t i = 2; i + 5 < jpeg.size(); ++i) {
    if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) == 0xDB) return uint8_t(jpeg[i + 5]);
  }
  return -1;
}

TEST_F(PdfJobTest, JobQualityBelowTwoWritesQualityTwo) {
  // libjpeg's first luminance value: 255 at quality 2 (clamped), 16 at 50.
  for (auto [quality, value] : std::vector<std::pair<int, int>>{{0, 255}, {1, 255}, {2, 255}, {50, 16}}) {
    SCOPED_TRACE(quality);
    const std::string name = "q" + std::to_string(quality) + ".pdf";
    const int handle = Start(name, ZQCNV_FORMAT_PDF);
    EXPECT_EQ(TYRSetPDFQuality(handle, quality), 0);
    auto image = Dib(64, 64, 24, 200, White);
    ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), nullptr, 0), 0);
    ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
    const std::string prefix = Output("q" + std::to_string(quality)).string();
    // With -j the JPEG streams are written out as they are stored, so the table read next is the
    // one the driver's encoder used, not one from a second compression.
    Tool({"pdfimages", "-j", Output(name).string(), prefix});
    EXPECT_EQ(FirstQuantValue(zqtest::ReadFile(prefix + "-000.jpg")), value);
  }
  zqcnv::CPageImage page;
  // The setter caps large values: 300 is stored as 255.
  page.SetQuality(300);
  EXPECT_EQ(page.Quality(), 255);
}

TEST_F(PdfJobTest, HighCompressionWritesAHalvedBackgroundUnderCcittMasks) {
  // Both formats get the same two pages and must give the same images; only the text layer checked
  // at the end tells them apart.
  for (int format : {ZQCNV_FORMAT_PDF_HIGHCOMP, ZQCNV_FORMAT_PDF_HIGHCOMP_IMAGE}) {
    SCOPED_TRACE(format);
    const std::string name = "hc" + std::to_string(format) + ".pdf";
    const int handle = Start(name, format);
    TextPage page;
    page.Add(engine_, 40, 200, u"lower words");
    page.Add(engine_, 40, 40, u"upper words");
    auto grey = Dib(801, 601, 8, 200, WhiteIndex);  // odd sides drop their remainder
    ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(grey), page.regions.First(), 0), 0);
    // The fake records the image it was last given, so these values must be read before the next
    // page is converted.
    EXPECT_EQ(engine_.preProcBits, 24);  // converted before the pre-processing
    EXPECT_EQ(engine_.preProcWidth, 801);
    EXPECT_TRUE(NoPageFiles(handle));
    auto bilevel = Dib(800, 600, 1, 200, Bilevel);
    ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(bilevel), page.regions.First(), 1), 0);
    EXPECT_EQ(engine_.preProcBits, 1);
    ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
    engine_.ExpectBalanced();  // every mask and mask array freed once

    std::string report;
    EXPECT_TRUE(zqtest::QpdfCheck(Output(name).string(), &report)) << report;
    const auto rows = Images(name);
    int jpegs = 0, masks = 0;
    for (const auto& r : rows) {
      if (r.enc == "jpeg") {
        ++jpegs;
        // Only the grey page has a JPEG background. It is 801 / 2 = 400 by 601 / 2 = 300 pixels;
        // the bi-level page goes whole as a CCITT image.
        EXPECT_EQ(r.page, 1);
        EXPECT_EQ(r.width, 400);
        EXPECT_EQ(r.height, 300);
      }
      if (r.enc == "ccitt") ++masks;
    }
    EXPECT_EQ(jpegs, 1) << Tool({"pdfimages", "-list", Output(name).string()});
    EXPECT_EQ(masks, 3);  // two text regions, one bi-level page
    const std::string text = Tool({"pdftotext", Output(name).string(), "-"});
    // Compares two truth values: the words must be found for the first format and must be absent
    // for the image-only one.
    EXPECT_EQ(text.find("upper words") != std::string::npos, format == ZQCNV_FORMAT_PDF_HIGHCOMP) << text;
  }
}

TEST_F(PdfJobTest, APreProcessingFailureIsThePagesCodeAndTheJobGoesOn) {
  const int handle = Start("fail.pdf", ZQCNV_FORMAT_PDF_HIGHCOMP);
  auto image = Dib(200, 100, 24, 200, White);
  // An error raised in the engine reaches the caller as the driver's own code for foreign errors,
  // not as this number.
  engine_.preProcError = 0x300;
  EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), nullptr, 0), ZQCNV_ERR_FOREIGN);
  EXPECT_TRUE(NoPageFiles(handle));
  engine_.preProcError = 0;
  // Page number 0 is used again, which shows that the failed attempt neither used up the number
  // nor closed the job.
  EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), nullptr, 0), 0);  // the same page again
  EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), nullptr, nullptr, 1), 2);  // no page image
  // The document keeps the page that converted; the page that never did
  // was reported when it failed.
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  engine_.ExpectBalanced();
  EXPECT_EQ(zqtest::GetPdfInfo(Output("fail.pdf").string()).pages, 1);
}

// A cleaner of temporary files may remove the job's work folder, or the
// whole work root, between pages: the next page makes it again. A folder
// that cannot be made again fails its page, which the document then lacks.
TEST_F(PdfJobTest, AWorkFolderRemovedMidJobIsMadeAgainOrItsPageFails) {
  auto image = Dib(200, 100, 24, 200, White);
  for (bool wholeRoot : {false, true}) {
    SCOPED_TRACE(wholeRoot ? "work root removed" : "job folder removed");
    const int handle = Start("cleaned.pdf", ZQCNV_FORMAT_PDF);
    ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), nullptr, 0), 0);
    // A copy of the path, taken before the removal; the job's folder lies directly under the work
    // root, so its parent is the root.
    const std::filesystem::path folder = zqcnv::FindJob(handle)->workFolder;
    std::filesystem::remove_all(wholeRoot ? folder.parent_path() : folder);
    EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), nullptr, 1), 0);
    // The folder is asked from the job again, not taken from the copy, so the check holds wherever
    // the job now keeps its files.
    EXPECT_TRUE(std::filesystem::is_directory(zqcnv::FindJob(handle)->workFolder));
    ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
    EXPECT_EQ(zqtest::GetPdfInfo(Output("cleaned.pdf").string()).pages, 2);
  }
  const int handle = Start("blocked.pdf", ZQCNV_FORMAT_PDF);
  ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), nullptr, 0), 0);
  const std::filesystem::path folder = zqcnv::FindJob(handle)->workFolder;
  std::filesystem::remove_all(folder);
  // A plain file under the folder's name makes it impossible to create the directory there, so the
  // next page has to fail.
  std::FILE* blocker = std::fopen(folder.c_str(), "w");  // a file where the folder was
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), nullptr, 1), 0x608);
  // The failed page does not spoil the job: ending it succeeds and the document holds the one page
  // converted before.
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  EXPECT_EQ(zqtest::GetPdfInfo(Output("blocked.pdf").string()).pages, 1);
  // The blocker is a single file, so a plain remove is enough.
  std::filesystem::remove(folder);
}

TEST_F(PdfJobTest, AMissingWriterLibraryOrEntryGivesItsCode) {
  // Starts at a value other than -1, so the check below proves that a failed start overwrites the
  // handle.
  int handle = 5;
  // The third name is the PDF writer's. Here the library cannot be loaded; further down it loads
  // but lacks the entries, which gives a different code.
  zqcnv::SetWriterNames({"libzqtxt_fixture.so", "libzqcsv_fixture_partial.so", "libzqpdf_absent.so"});
  EXPECT_EQ(TYRInitConvert(&handle, Path16("a.pdf").c_str(), ZQCNV_FORMAT_PDF, nullptr),
            ZQCNV_ERR_FORMAT_OR_LIBRARY);
  EXPECT_EQ(handle, -1);
  // A library without the PDF writer's entries.
  zqcnv::SetWriterNames({"libzqtxt_fixture.so", "libzqcsv_fixture_partial.so", "libzqtxt_fixture.so"});
  EXPECT_EQ(TYRInitConvert(&handle, Path16("a.pdf").c_str(), ZQCNV_FORMAT_PDF_HIGHCOMP, nullptr), ZQCNV_ERR_ENTRY);
  EXPECT_FALSE(std::filesystem::exists(Output("a.pdf")));
  // A job on which InitPDFConvert was never called has no writer entries, so converting and ending
  // must both return the code instead of calling through them.
  zqcnv::CConvCtrl job;
  auto image = Dib(16, 16, 24, 200, White);
  EXPECT_EQ(job.ExecPDFConvert(Header(image), nullptr, 1, 200, 200), ZQCNV_ERR_ENTRY);
  EXPECT_EQ(job.TermPDFConvert(), ZQCNV_ERR_ENTRY);
}

TEST_F(PdfJobTest, AJobLoadsThePdfWriterOnceAndAPasswordEncrypts) {
  const int handle = Start("locked.pdf", ZQCNV_FORMAT_PDF_HIGHCOMP_IMAGE, "secret");
  zqcnv::CConvCtrl* job = zqcnv::FindJob(handle);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->pdfMode, 3);
  // A second start on a job that already holds the writer is refused, and the first document is
  // unharmed: the page below still goes into locked.pdf.
  EXPECT_EQ(job->InitPDFConvert(Output("other.pdf").string(), ZQCNV_FORMAT_PDF_HIGHCOMP_IMAGE, nullptr),
            ZQCNV_ERR_ALREADY_LOADED);
  auto image = Dib(64, 64, 24, 200, White);
  ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), Header(image), nullptr, 0), 0);
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  // The encryption entry of a PDF is itself stored unencrypted, so it can be found in the raw
  // bytes.
  EXPECT_NE(zqtest::ReadFile(Output("locked.pdf").string()).find("/Encrypt"), std::string::npos);
  std::string report;
  EXPECT_TRUE(zqtest::QpdfCheck(Output("locked.pdf").string(), &report, "secret")) << report;
}

// Equal channels, so the result does not depend on colour order; 0x40 in the output means an
// untouched pixel.
uint32_t DarkGrey(int, int) { return 0x404040; }

// Mode 0 fills text and table areas with the engine's background; the
// rest of the page, and areas without a background, keep their pixels.
TEST_F(PdfJobTest, VisibleTextModeFillsTextAndTableAreasWithTheBackground) {
  // One 32 x 32 box with its left edge at x and its top at 16. The boxes are 40 pixels apart, so
  // none overlaps another.
  struct Area {
    int16_t kind;
    int x;
    int expect;  // grey value in the written JPEG
  };
  const std::vector<Area> areas = {{APL_KIND_TEXT, 0, 0x80},     {APL_KIND_TABLE, 40, 0x80},
                                   {APL_KIND_PICTURE, 80, 0x40}, {APL_KIND_FIGURE, 120, 0x40},
                                   {APL_KIND_TEXT, 160, 0x40},   {APL_KIND_TEXT, 200, 0x40}};
  // The fake gives no background for the text area at 160 and throws for the one at 200. Neither
  // may fail the page: both areas keep their pixels, hence 0x40 in the table.
  engine_.noBackgroundAt = {160};
  engine_.throwBackgroundAt = {200};
  // Sized once before linking, because the next pointers point into the vector and growing it
  // would leave them dangling.
  std::vector<_APL_REGN> records(areas.size());
  for (size_t i = 0; i < areas.size(); ++i) {
    records[i].attr.kind = areas[i].kind;
    records[i].rect = {int16_t(areas[i].x), 16, 32, 32};
    records[i].next = i + 1 < records.size() ? &records[i + 1] : nullptr;
  }
  auto image = Dib(240, 64, 24, 200, DarkGrey);
  const std::vector<uint8_t> before = image->Bytes();
  // The page image is called directly here, without the flat interface's entry, so the test itself
  // sets the engine for this thread and clears it after the call.
  zqcnv::SetThreadPage(engine_.Handle(), zqcnv::kFlatInterface);
  zqcnv::CPageImage page;
  page.SetResolution(200, 200);
  // Full quality keeps the JPEG loss within the three grey levels allowed below.
  page.SetQuality(100);
  const std::string jpeg = Output("visible.jpg").string();
  _TYR_MONO_IMAGE_DATA* masks = nullptr;
  ASSERT_EQ(page.PreparePdfPage(Header(image), records.data(), jpeg.c_str(), 0, &masks), 0);
  zqcnv::ClearThreadPage();
  EXPECT_EQ(masks, nullptr);
  EXPECT_EQ(image->Bytes(), before);  // the caller's page is never changed
  EXPECT_EQ(engine_.imagesSet, 1);  // one analysis of the page serves every area
  EXPECT_EQ(engine_.imagesCleared, 1);
  engine_.ExpectBalanced();
  int w = 0, h = 0, channels = 0;
  const std::vector<uint8_t> pixels = DecodeJpeg(jpeg, &w, &h, &channels);
  // DecodeJpeg leaves the width at 0 when it cannot open the file, so this stops the test before
  // an empty vector is indexed.
  ASSERT_EQ(w, 240);
  ASSERT_EQ(channels, 3);
  for (const Area& a : areas) {
    // The first channel at the middle of the box, row 32 and column x + 16. For the table at 40
    // that is (32 * 240 + 56) * 3 = 23208.
    const size_t at = (size_t(32) * w + a.x + 16) * 3;
    EXPECT_NEAR(pixels[at], a.expect, 3) << "area at " << a.x;
  }
  // The point (4, 4) lies above every area, so it must show the page's own grey.
  EXPECT_NEAR(pixels[(size_t(4) * w + 4) * 3], 0x40, 3);
}

TEST_F(PdfJobTest, SaveReducedWritesTheReducedCopyAndLeavesThePage) {
  auto image = Dib(300, 200, 24, 200, DarkGrey);
  const std::vector<uint8_t> before = image->Bytes();
  zqcnv::CPageImage page;
  const std::string jpeg = Output("reduced.jpg").string();
  // Returns 1 on success and 0 on failure, unlike the calls above, where 0 is success.
  ASSERT_EQ(page.SaveReduced(image->get(), jpeg.c_str(), zqcnv::kJpegFileType, 100, 100, 2, 150, 100), 1);
  EXPECT_EQ(image->Bytes(), before);
  EXPECT_EQ(page.SourceDIB(), nullptr);  // released after the save
  int w = 0, h = 0, channels = 0;
  DecodeJpeg(jpeg, &w, &h, &channels);
  EXPECT_EQ(w, 150);
  EXPECT_EQ(h, 100);
  // The folder "missing" does not exist, so the JPEG file cannot be created there.
  EXPECT_EQ(page.SaveReduced(image->get(), (Output("missing") / "x.jpg").c_str(), zqcnv::kJpegFileType, 100, 100, 2,
                             150, 100),
            0);
}

TEST(PdfPageFile, NamesCarryTheHandleAndThePage) {
  // The handle is padded to four digits and the page to three. NoPageFiles in the fixture looks
  // for the same "PDFTemp" prefix, so a change of the name must be made there too.
  EXPECT_EQ(zqcnv::PdfPageFile("/w", 0, 3), std::filesystem::path("/w/PDFTemp0000_003.jpg"));
  EXPECT_EQ(zqcnv::PdfPageFile("/w", 63, 999), std::filesystem::path("/w/PDFTemp0063_999.jpg"));
}

// Records of one page: direction, x, y, w, h; the order ZqPDF sees.
struct OrderCase {
  const char* what;
  std::vector<std::array<int, 5>> records;
  std::vector<int> order;
};

TEST(RegionOrder, MostlyHorizontalPagesAreSortedByYThenXAndVerticalOnesKeptAsGiven) {
  // Text areas are weighed by direction, 1 against 2. In the third case vertical has 10 * 30 = 300
  // and horizontal 100, so the order stays; the picture's 90 * 90, direction 0, does not count as
  // horizontal, or the page would be sorted to 2, 1, 0. In the first case records 2 and 3 share y
  // = 100 and x = 60 and must keep their order, so the sort has to be stable.
  const std::vector<OrderCase> cases = {
      {"rows sorted, equal y by x, equal y and x in given order",
       {{1, 50, 300, 100, 20}, {1, 10, 100, 100, 20}, {0, 60, 100, 50, 50}, {1, 60, 100, 10, 10}, {1, 5, 10, 100, 20}},
       {4, 1, 2, 3, 0}},
      {"equal areas count as horizontal", {{1, 0, 50, 10, 10}, {2, 0, 10, 10, 10}}, {1, 0}},
      {"mostly vertical keeps the engine's order", {{2, 0, 50, 10, 30}, {1, 0, 10, 10, 10}, {0, 0, 5, 90, 90}},
       {0, 1, 2}},
      {"pictures only are sorted", {{0, 0, 50, 10, 10}, {0, 0, 10, 10, 10}}, {1, 0}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<_APL_REGN> records(c.records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      const auto& r = c.records[i];
      records[i].attr.direction = static_cast<int16_t>(r[0]);
      records[i].rect = {int16_t(r[1]), int16_t(r[2]), int16_t(r[3]), int16_t(r[4])};
      records[i].next = i + 1 < records.size() ? &records[i + 1] : nullptr;
    }
    _APL_REGN* head = &records[0];
    // Moves head to the first record in reading order and relinks the records in place; the
    // returned pointers hold the given order, which Relink needs later.
    const std::vector<_APL_REGN*> original = zqcnv::OrderRegions(&head);
    std::vector<int> seen;
    // All records lie in one vector, so the pointer difference is the record's index in the case.
    for (_APL_REGN* r = head; r != nullptr; r = r->next) seen.push_back(int(r - records.data()));
    EXPECT_EQ(seen, c.order);
    // The list belongs to the caller, so every next pointer must be back as it was, including the
    // null at the end.
    zqcnv::Relink(original);
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].next, i + 1 < records.size() ? &records[i + 1] : nullptr);
  }
}

}  // namespace
