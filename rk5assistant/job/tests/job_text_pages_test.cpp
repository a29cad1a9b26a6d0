// The text-extracting preset job over the simulated scanner with the
// engine and driver of the build: a page of vertical columns and a ruled
// table page, each its own run, make PDFs whose text layer keeps the
// columns' order and the table's rows (pdftotext -raw) and reads as well
// as lumidesk-demo reads the same page.
#include <cstdio>
#include <fstream>

#include "job/tests/job_fixture.h"
#include "ocr/ocr_ctrl.h"
#include "rendered_pages.h"

namespace {

// The page as an image file of its resolution (ImageMagick's format
// prefix and name in `file`), through a grey PGM; false without
// ImageMagick.
bool WritePageFile(const zqtest::RenderedPage& page, int dpi, const std::string& pgm, const std::string& file) {
  if (!platform::FileExists(pgm)) {
    std::ofstream out(pgm, std::ios::binary);
    out << "P5\n" << page.width << " " << page.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(page.grey.data()), static_cast<std::streamsize>(page.grey.size()));
  }
  if (access("/usr/bin/convert", X_OK) != 0) return false;
  const std::string d = std::to_string(dpi);
  const int pid = platform::SpawnProcess({"/usr/bin/convert", pgm, "-units", "PixelsPerInch", "-density", d, file});
  return pid > 0 && platform::WaitProcess(pid) == 0;
}

// Runs lumidesk-demo of the build over the page file (a BMP, which the
// demo's image library reads); it writes page.pdf into outDir.
bool RunDemo(const std::string& bmp, const std::string& outDir) {
  const std::string demo = std::string(std::getenv("TYR_BINARY_DIR")) + "/bin/lumidesk-demo";
  const int pid = platform::SpawnProcess({demo, outDir, bmp});
  return pid > 0 && platform::WaitProcess(pid) == 0;
}

// The vertical page sets its full stops in the face's vertical forms (top
// right of the character's square). Read in order, each page reads at
// least as well as lumidesk-demo reads it; read as rows, the columns would
// err on nearly every character.
TEST_F(JobRunTest, PresetTextPdfJobKeepsVerticalColumnsAndTableRows) {
  if (access(zqtest::kIpaMincho, R_OK) != 0) GTEST_SKIP() << "no IPA Mincho face";
  std::string reason;
  if (!UseBuildEngine(&reason)) GTEST_SKIP() << "the OCR engine cannot serve the PDF output: " << reason;
  const int dpi = 300;
  for (const zqtest::PageText* text : {&zqtest::VerticalPage(), &zqtest::TablePage()}) {
    const std::string name = text->vertical ? "vertical" : "table";
    SCOPED_TRACE(name);
    zqtest::RenderedPage page;
    ASSERT_TRUE(zqtest::DrawPage(*text, zqtest::kIpaMincho, 12, dpi, 2480, 3508, &page));  // A4
    const std::string pgm = Path("sheets/" + name + ".pgm"), bmp = Path("sheets/" + name + ".bmp");
    if (!WritePageFile(page, dpi, pgm, Path("sheets/" + name + ".png")) ||
        !WritePageFile(page, dpi, pgm, "BMP3:" + bmp))
      GTEST_SKIP() << "no ImageMagick to print sheets";
    Feed(name + ".png");
    host_.SavedFiles.clear();
    ASSERT_EQ(RunJob(4), LAUNCH_RETURN_OK);
    ASSERT_EQ(host_.SavedFiles.size(), 1u);
    const std::string raw = Capture("pdftotext -raw -enc UTF-8 '" + host_.SavedFiles[0] + "' -");
    const double cer = zqtest::CharacterErrorRate(*text, raw);
    ASSERT_TRUE(RunDemo(bmp, Path("demo-" + name)));
    const std::string demoRaw = Capture("pdftotext -raw -enc UTF-8 '" + Path("demo-" + name) + "/page.pdf' -");
    const double demoCer = zqtest::CharacterErrorRate(*text, demoRaw);
    std::printf("%s page, IPA Mincho 12 pt: CER %.2f %% in job 4, %.2f %% through lumidesk-demo\n%s\n",
                name.c_str(), 100 * cer, 100 * demoCer, raw.c_str());
    EXPECT_LE(cer, demoCer) << raw << "\nlumidesk-demo:\n" << demoRaw;
    EXPECT_LE(cer, 0.02) << raw;  // at most one character in fifty
  }
  EXPECT_EQ(COcrCtrl::EngineUsers(), 0);
  EXPECT_EQ(COcrCtrl::ConvertUsers(), 0);
}

}  // namespace
