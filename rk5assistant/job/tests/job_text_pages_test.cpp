// The text-extracting preset job over the simulated scanner with the
// engine and driver of the build: a page of vertical columns and a ruled
// table page, each its own run, make PDFs whose text layer keeps the
// columns' order and the table's rows (pdftotext -raw).
#include <cstdio>
#include <fstream>

#include "job/tests/job_fixture.h"
#include "ocr/ocr_ctrl.h"
#include "rendered_pages.h"

namespace {

// The page as a PNG sheet of its resolution, through a grey PGM and
// ImageMagick; false without it.
bool WriteSheet(const zqtest::RenderedPage& page, int dpi, const std::string& pgm, const std::string& png) {
  std::ofstream out(pgm, std::ios::binary);
  out << "P5\n" << page.width << " " << page.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(page.grey.data()), static_cast<std::streamsize>(page.grey.size()));
  out.close();
  if (access("/usr/bin/convert", X_OK) != 0) return false;
  const std::string d = std::to_string(dpi);
  const int pid = platform::SpawnProcess({"/usr/bin/convert", pgm, "-units", "PixelsPerInch", "-density", d, png});
  return pid > 0 && platform::WaitProcess(pid) == 0 && platform::FileExists(png);
}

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
    const std::string sheet = name + ".png";
    if (!WriteSheet(page, dpi, Path("sheets/" + name + ".pgm"), Path("sheets/" + sheet)))
      GTEST_SKIP() << "no ImageMagick to print sheets";
    Feed(sheet);
    host_.SavedFiles.clear();
    ASSERT_EQ(RunJob(4), LAUNCH_RETURN_OK);
    ASSERT_EQ(host_.SavedFiles.size(), 1u);
    const std::string raw = Capture("pdftotext -raw -enc UTF-8 '" + host_.SavedFiles[0] + "' -");
    const double cer = zqtest::CharacterErrorRate(*text, raw);
    std::printf("%s page, IPA Mincho 12 pt, job 4: CER %.2f %%\n%s\n", name.c_str(), 100 * cer, raw.c_str());
    // Read in order, the vertical page errs only on its vertical full stops
    // and a stray mark or two; read as rows it errs on nearly every
    // character.
    EXPECT_LE(cer, 0.20) << raw;
  }
  EXPECT_EQ(COcrCtrl::EngineUsers(), 0);
  EXPECT_EQ(COcrCtrl::ConvertUsers(), 0);
}

}  // namespace
