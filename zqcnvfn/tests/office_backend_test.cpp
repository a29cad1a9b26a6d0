// The Office back-end against a recording writer library: what the writer
// is handed for the pages of a job, the work files it finds, the package
// at the output path, and what is left when something fails.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "conv_ctrl.h"
#include "driver_fixture.h"
#include "job_table.h"
#include "package_checks.h"
#include "table_builder.h"
#include "test_support.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"

namespace {

namespace fs = std::filesystem;

uint32_t Noise(int x, int y) {
  uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
  v ^= v >> 13;
  return (v * 2246822519u) & 0xFFFFFF;
}
uint32_t Grey(int x, int y) { return 0x808080 + ((x / 8 + y / 8) % 2) * 0x202020; }

class OfficeTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    UseWriter("libzqooxml_recorder.so");
  }
  void UseWriter(const std::string& file) {
    zqcnv::WriterNames names{"libzqtxt_fixture.so", "libzqcsv_fixture_partial.so"};
    names.word = names.excel = names.powerPoint = names.xps = file;
    zqcnv::SetWriterNames(names);
  }

  // Starts a job and keeps its work folder.
  int Start(int format, const std::string& name = "out.docx") {
    int handle = -1;
    EXPECT_EQ(TYRInitConvert(&handle, Path16(name).c_str(), format, nullptr), 0);
    zqcnv::CConvCtrl* job = zqcnv::FindJob(handle);
    if (job != nullptr) work_ = job->GetWorkFolder();
    return handle;
  }
  // A 640 x 480 page of 300 dpi.
  std::vector<uint8_t> PageImage(uint32_t (*pixel)(int, int) = Grey, int bits = 24) {
    std::vector<uint8_t> dib = zqtest::MakeDib(640, 480, bits, pixel);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    h->biXPelsPerMeter = h->biYPelsPerMeter = 11811;
    return dib;
  }
  int Convert(int handle, std::vector<uint8_t>& dib, const _TYR_FlatRegn* regions, int index = 0) {
    return TYRExecConvert(handle, engine_.Handle(), reinterpret_cast<BITMAPINFOHEADER*>(dib.data()), regions, index);
  }
  // The lines the writer recorded, or those that start with a prefix.
  std::vector<std::string> Record(const std::string& prefix = "", const std::string& name = "out.docx") {
    return Lines(name + ".record", prefix);
  }

  fs::path work_;
};

TEST_F(OfficeTest, TheWriterGetsTheScannedPageWithTextTableAndPicture) {
  const int handle = Start(26);
  TableBuilder tables;
  TYR_TABLECTL* table = tables.Make(50, 100, {0, 100, 250}, {0, 40, 80});
  tables.cellsInOrder[0]->candidates = engine_.FlatChain(u"品名");
  tables.cellsInOrder[3]->candidates = engine_.FlatChain(u"合計");
  FlatRegions regions;
  regions.Add(10, 10, 200, 30, 0, engine_.FlatChain(u"請求書"));
  regions.Add(50, 100, 250, 80, 3, table);
  regions.Add(320, 240, 301, 201, 2);
  std::vector<uint8_t> page = PageImage(Noise);
  ASSERT_EQ(Convert(handle, page, regions.First()), 0);
  // The picture waits in the work folder at half its size, rounded up.
  const std::string png = zqtest::ReadFile((work_ / "001_000.png").string());
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x97\0\0\0\x65", 8));  // 151 x 101

  _TYRPROPINFO props{};
  std::memcpy(props.title, u"報告", 6);
  std::memcpy(props.author, u"Ann", 8);
  ASSERT_EQ(TYRTerminateConvert(handle, &props), 0);
  EXPECT_EQ(Record("entry"), std::vector<std::string>{"entry DOCX"});
  EXPECT_EQ(Record("flags"), std::vector<std::string>{"flags 0"});
  EXPECT_EQ(Record("temp"), std::vector<std::string>{"temp " + (work_ / "ZqOOXML").string() + "/"});
  EXPECT_EQ(Record("title"), std::vector<std::string>{"title 報告"});
  EXPECT_EQ(Record("creator"), std::vector<std::string>{"creator Ann"});
  EXPECT_EQ(Record("modifier"), std::vector<std::string>{"modifier Ann"});
  EXPECT_EQ(Record("application"), std::vector<std::string>{"application ZqOOXMLWord"});
  EXPECT_EQ(Record("page"), std::vector<std::string>{"page 0 640x480"});
  const std::vector<std::string> text = Record("text");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].substr(text[0].size() - 10), " 請求書");
  const std::vector<std::string> tableLine = Record("table");
  ASSERT_EQ(tableLine.size(), 1u);
  EXPECT_EQ(tableLine[0].rfind("table 2x2 ", 0), 0u) << tableLine[0];
  EXPECT_NE(tableLine[0].find("[品名] [] [] [合計]"), std::string::npos) << tableLine[0];
  EXPECT_EQ(Record("image"), std::vector<std::string>{"image 001_000.png present 320,240,621,441"});
  for (const std::string& font : Record("font")) EXPECT_NE(font.find(" 000000 italic 0"), std::string::npos) << font;

  // The package is whole and the work folder is gone.
  EXPECT_EQ(zqtest::CheckPackage(Output("out.docx").string()), "");
  const std::vector<std::string> entries = zqtest::PackageEntries(Output("out.docx").string());
  EXPECT_EQ(entries.front(), "[Content_Types].xml");
  EXPECT_NE(std::find(entries.begin(), entries.end(), "doc/media/001_000.png"), entries.end());
  EXPECT_FALSE(fs::exists(work_));
}

TEST_F(OfficeTest, ASpreadsheetPageWithoutCellMergingIsOneGridTable) {
  // With cell merging off the page's text and table regions give way to one
  // grid table over them (what lands in which cell is the grid's own test,
  // on a page read by the real engine).
  for (int merge : {1, 0}) {
    SCOPED_TRACE(merge);
    const std::string name = merge ? "merged.xlsx" : "grid.xlsx";
    const int handle = Start(28, name);
    TYRSetCellMerge(handle, merge != 0);
    TableBuilder tables;
    TYR_TABLECTL* table = tables.Make(50, 100, {0, 100, 250}, {0, 40, 80});
    tables.cellsInOrder[0]->candidates = engine_.FlatChain(u"品名");
    FlatRegions regions;
    regions.Add(10, 10, 200, 30, 0, engine_.FlatChain(u"請求書"));
    regions.Add(50, 100, 250, 80, 3, table);
    regions.Add(320, 240, 301, 201, 2);
    std::vector<uint8_t> page = PageImage();
    ASSERT_EQ(Convert(handle, page, regions.First()), 0);
    ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
    const std::vector<std::string> tableLines = Record("table", name);
    ASSERT_EQ(tableLines.size(), 1u);
    EXPECT_EQ(Record("text", name).size(), merge ? 1u : 0u);
    // The grid reaches over the picture too, whose rows and columns are
    // its own.
    EXPECT_EQ(tableLines[0].rfind(merge ? "table 2x2 50,100,300,180" : "table 4x4 10,10,621,441", 0), 0u)
        << tableLines[0];
    EXPECT_EQ(Record("image", name).size(), 1u);  // the picture stays
    EXPECT_EQ(zqtest::CheckPackage(Output(name).string()), "");
  }
}

TEST_F(OfficeTest, EachFormatReachesItsEntryWithItsFlagsAndFonts) {
  // The added font is white and italic, without a face of its own.
  struct Case {
    int format;
    bool cellMerge;
    int32_t option1, option2;
    std::string entry, flags, font;
    std::vector<std::string> images;
  } cases[] = {
      {26, true, 0, 3, "DOCX", "0", "ＭＳ ゴシック|Arial B4B4B4 italic 0", {"001_000.png"}},
      {26, true, 2, 0, "DOCX", "0", "ＭＳ ゴシック|Arial B4B4B4 italic 1", {"001_000.png"}},
      {27, true, 0, 0, "DOCX", "3", "ＭＳ ゴシック|Arial B4B4B4 italic 0", {"001_000.png"}},
      {28, true, 0, 3, "XLSX", "B", "ＭＳ ゴシック|ＭＳ ゴシック B4B4B4 italic 0", {"001_000.png"}},
      {28, false, 0, 2, "XLSX", "2", "ＭＳ ゴシック|ＭＳ ゴシック B4B4B4 italic 0", {"001_000.png"}},
      {29, true, 0, 0, "PPTX", "0", "ＭＳ ゴシック|Arial B4B4B4 italic 0", {"001_000.png"}},
      {31, true, 0, 0, "PPTX", "0", "ＭＳ ゴシック|Arial FFFFFF italic 0", {"bgimage_1.jpg"}},
      {32, true, 0, 0, "XPS", "0", "MS UI Gothic|MS UI Gothic B4B4B4 italic 0", {"bgimage_1.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const int handle = Start(c.format);
    TYRSetCellMerge(handle, c.cellMerge);
    _TYRCONVINF settings{};
    settings.option1 = c.option1;
    settings.option2 = c.option2;
    TYRSetConvInfo(handle, &settings);
    zqcnv::FindJob(handle)->document->AddFont(new CZqDocFont("", 10, 0, 0xFFFFFF, 1, 0, 0, 0, ZqDocFontAlign{}));
    FlatRegions regions;
    regions.Add(10, 10, 200, 30, 0, engine_.FlatChain(u"abc"));
    regions.Add(320, 240, 100, 100, 2);
    std::vector<uint8_t> page = PageImage(Grey, c.format == 32 ? 1 : 24);
    ASSERT_EQ(Convert(handle, page, regions.First()), 0);
    if (c.images[0] == "bgimage_1.jpg") {  // the page at half its size
      const std::string jpeg = zqtest::ReadFile((work_ / "bgimage_1.jpg").string());
      const size_t frame = jpeg.find("\xFF\xC0");  // baseline frame: height, width, components
      ASSERT_NE(frame, std::string::npos);
      auto byte = [&](size_t i) { return int(uint8_t(jpeg[frame + i])); };
      EXPECT_EQ(std::vector<int>({byte(7) * 256 + byte(8), byte(5) * 256 + byte(6), byte(9)}),
                std::vector<int>({320, 240, 3}));
    }
    ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
    EXPECT_EQ(Record("entry"), std::vector<std::string>{"entry " + c.entry});
    EXPECT_EQ(Record("flags"), std::vector<std::string>{"flags " + c.flags});
    const std::vector<std::string> fonts = Record("font");
    ASSERT_FALSE(fonts.empty());
    EXPECT_EQ(fonts[0], "font 0 " + c.font);
    std::vector<std::string> images;
    for (const std::string& line : Record("image")) images.push_back(line.substr(6, line.find(' ', 6) - 6));
    EXPECT_EQ(images, c.images);
    if (c.images[0] == "bgimage_1.jpg")  // under everything, covering the page
      EXPECT_EQ(Record("image")[0], "image bgimage_1.jpg present 0,0,640,480");
    if (c.format == 31) EXPECT_EQ(engine_.Made(FakeEngine::kBackground), 1);  // the text area's
    engine_.ExpectBalanced();
    EXPECT_FALSE(fs::exists(work_));
  }
}

TEST_F(OfficeTest, PicturesAreNamedByPage) {
  const int handle = Start(30, "pages.pptx");
  auto pngs = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_))
      if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<uint8_t> image = PageImage(Noise);
  FlatRegions textOnly;
  textOnly.Add(10, 10, 200, 30, 0, engine_.FlatChain(u"one"));
  ASSERT_EQ(Convert(handle, image, textOnly.First(), 0), 0);
  EXPECT_TRUE(pngs().empty());
  FlatRegions three;
  for (int x : {0, 200, 400}) three.Add(x, 100, 150, 100, 2);
  ASSERT_EQ(Convert(handle, image, three.First(), 1), 0);
  EXPECT_EQ(pngs(), (std::vector<std::string>{"002_000.png", "002_001.png", "002_002.png"}));
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  const std::vector<std::string> images = Record("image", "pages.pptx");
  EXPECT_EQ(images, (std::vector<std::string>{"image 002_000.png present 0,100,150,200",
                                              "image 002_001.png present 200,100,350,200",
                                              "image 002_002.png present 400,100,550,200"}));
  EXPECT_FALSE(fs::exists(work_));
}

// A page whose picture (or, on slides over the page image, background)
// cannot be saved fails, and so does its job, which then leaves the file
// at the output path as it was: no package without the page. A page
// tried again with success counts.
TEST_F(OfficeTest, AJobWithAFailedPageKeepsTheFileAtItsOutputPath) {
  struct Case {
    int format;
    const char* name;
    const char* inTheWay;  // a folder where the second page's image goes
  } cases[] = {{26, "failed.docx", "002_000.png"}, {28, "failed.xlsx", "002_000.png"},
               {31, "failed.pptx", "bgimage_2.jpg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zqtest::WriteFile(Output(c.name).string(), "the earlier file");
    const int handle = Start(c.format, c.name);
    std::vector<uint8_t> image = PageImage(Noise);
    FlatRegions picture;
    picture.Add(0, 100, 150, 100, 2);
    ASSERT_EQ(Convert(handle, image, picture.First(), 0), 0);
    fs::create_directory(work_ / c.inTheWay);
    EXPECT_NE(Convert(handle, image, picture.First(), 1), 0);
    EXPECT_NE(TYRTerminateConvert(handle, nullptr), 0);
    EXPECT_EQ(zqtest::ReadFile(Output(c.name).string()), "the earlier file");
    EXPECT_FALSE(fs::exists(work_));
  }
  // The failed page again, now with success: the job is whole.
  const int handle = Start(26, "retried.docx");
  std::vector<uint8_t> image = PageImage(Noise);
  FlatRegions off, on;
  off.Add(600, 100, 200, 100, 2);  // not on the page
  on.Add(0, 100, 150, 100, 2);
  EXPECT_NE(Convert(handle, image, off.First(), 0), 0);
  ASSERT_EQ(Convert(handle, image, on.First(), 0), 0);
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  EXPECT_EQ(zqtest::CheckPackage(Output("retried.docx").string()), "");
}

TEST_F(OfficeTest, AJobWithoutPagesHandsAnEmptyDocument) {
  const int handle = Start(26, "none.docx");
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  EXPECT_EQ(Record("temp", "none.docx"), std::vector<std::string>{"temp "});
  EXPECT_TRUE(Record("page", "none.docx").empty());
  EXPECT_EQ(zqtest::CheckPackage(Output("none.docx").string()), "");
  EXPECT_FALSE(fs::exists(work_));
}

TEST_F(OfficeTest, AFigureBecomesAnEmfPictureInItsPlace) {
  std::vector<uint8_t> figure(32, 0);
  for (int w : {1, 0, 0, 2, 50, 60, 16}) {
    figure.push_back(uint8_t(w));
    figure.push_back(0);
  }
  const int32_t length = int32_t(figure.size());
  std::memcpy(figure.data(), &length, 4);
  const int handle = Start(29, "out.pptx");
  FlatRegions regions;
  regions.Add(10, 10, 200, 30, 0, engine_.FlatChain(u"a"));
  regions.Add(10, 50, 200, 30, 0, engine_.FlatChain(u"b"));
  regions.Add(300, 300, 100, 100, 4, figure.data());
  std::vector<uint8_t> page = PageImage();
  ASSERT_EQ(Convert(handle, page, regions.First()), 0);
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  const std::vector<std::string> images = Record("image", "out.pptx");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].rfind("image fig_0_2.emf present ", 0), 0u) << images[0];
  EXPECT_TRUE(Record("figure", "out.pptx").empty());
  EXPECT_EQ(zqtest::CheckPackage(Output("out.pptx").string()), "");
}

TEST_F(OfficeTest, AMissingWriterOrEntryFailsWithNoOutput) {
  // A writer present only in the current folder is not loaded either.
  fs::copy_file(zqcnv::GetModuleFolder() / "libzqooxml_recorder.so", folder_ / "libzqooxml_here.so");
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  for (const char* library : {"libzqooxml_absent.so", "libzqtxt_fixture.so", "libzqooxml_here.so"}) {
    SCOPED_TRACE(library);
    UseWriter(library);
    const int handle = Start(28, "out.xlsx");
    std::vector<uint8_t> page = PageImage();
    ASSERT_EQ(Convert(handle, page, nullptr), 0);
    EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 3);
    EXPECT_FALSE(fs::exists(Output("out.xlsx")));
    EXPECT_FALSE(fs::exists(work_));
  }
  fs::current_path(before);
}

TEST_F(OfficeTest, BadInputGivesAClearCodeAndLeavesNoHalfPackage) {
  // Characters XML cannot carry are left out of the parts.
  {
    const int handle = Start(26);
    FlatRegions regions;
    regions.Add(10, 10, 200, 30, 0, engine_.FlatChain(u"a\x01" u"b\x1F" u"c<&>"));
    std::vector<uint8_t> page = PageImage();
    ASSERT_EQ(Convert(handle, page, regions.First()), 0);
    ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
    EXPECT_EQ(zqtest::CheckPackage(Output("out.docx").string()), "");
    EXPECT_NE(zqtest::PackageEntry(Output("out.docx").string(), "doc/record.xml").find("<line>abc&#60;&#38;&#62;</line>"),
              std::string::npos);
  }
  // A page without regions becomes one picture of the whole page.
  {
    const int handle = Start(29, "empty.pptx");
    std::vector<uint8_t> page = PageImage();
    ASSERT_EQ(Convert(handle, page, nullptr), 0);
    ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
    EXPECT_EQ(Record("image", "empty.pptx"), std::vector<std::string>{"image 001_000.png present 0,0,640,480"});
    EXPECT_EQ(zqtest::CheckPackage(Output("empty.pptx").string()), "");
  }
  // The output folder cannot hold files.
  {
    zqtest::WriteFile(Output("plain").string(), "a file, not a folder");
    const int handle = Start(26, "plain/out.docx");
    std::vector<uint8_t> page = PageImage();
    ASSERT_EQ(Convert(handle, page, nullptr), 0);
    EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 1);
    EXPECT_FALSE(fs::exists(work_));
  }
  // The disk fills up at the end: the user's old file stays.
  {
    zqtest::WriteFile(Output("full.docx").string(), "the old package");
    const int handle = Start(26, "full.docx");
    FlatRegions regions;
    regions.Add(0, 0, 640, 480, 2);
    std::vector<uint8_t> page = PageImage(Noise);
    ASSERT_EQ(Convert(handle, page, regions.First()), 0);
    const pid_t child = fork();
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{16 * 1024, 16 * 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
      const int result = TYRTerminateConvert(handle, nullptr);
      _exit(result != 0 && !fs::exists(work_) ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(zqtest::ReadFile(Output("full.docx").string()), "the old package");
    TYRTerminateConvert(handle, nullptr);
  }
}

// A host under a file-size limit that has left SIGXFSZ alone: each format's
// job fails with its code when a write passes the limit (a page's picture,
// or, on a page of text, the package itself), the host lives on, and the
// file at the output path is the one it had.
TEST_F(OfficeTest, AFileSizeLimitFailsTheJobWithoutEndingTheHost) {
  zqcnv::WriterNames names{"libzqtxt_fixture.so", "libzqcsv_fixture_partial.so"};
  names.word = "libzqooxmlword.so";
  names.excel = "libzqooxmlexcel.so";
  names.powerPoint = "libzqooxmlpowerpoint.so";
  zqcnv::SetWriterNames(names);
  const struct {
    int format;
    const char* name;
  } cases[] = {{10, "limited.pdf"}, {26, "limited.docx"}, {28, "limited.xlsx"}, {29, "limited.pptx"}};
  for (const auto& c : cases) {
    for (const bool picture : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (picture ? " with a picture" : " of text"));
      zqtest::WriteFile(Output(c.name).string(), "the earlier file");
      FlatRegions regions;
      regions.Add(10, 10, 200, 30, 0, engine_.FlatChain(u"請求書"));
      if (picture) regions.Add(0, 100, 640, 380, 2);
      std::vector<uint8_t> page = PageImage(picture ? Noise : Grey);
      const pid_t child = fork();
      if (child == 0) {
        rlimit limit{2 * 1024, 2 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int handle = Start(c.format, c.name);
        const int converted = Convert(handle, page, regions.First());
        const int finished = TYRTerminateConvert(handle, nullptr);
        _exit(converted != 0 || finished != 0 ? 0 : 1);
      }
      int status = -1;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "the job reported success";
      EXPECT_EQ(zqtest::ReadFile(Output(c.name).string()), "the earlier file");
    }
  }
}

}  // namespace
