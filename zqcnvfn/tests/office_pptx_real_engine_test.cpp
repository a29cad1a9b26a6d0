// A rendered Japanese page through the real engine and the driver into a
// presentation by the writer library beside the driver: the package's
// parts pass xmllint, and LibreOffice prints it as a PDF of the page's
// size whose text is the page's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "conv_ctrl.h"
#include "engine/TYRFlat.h"
#include "package_checks.h"
#include "pdf_fixture.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "rendered_pages.h"
#include "writer_names.h"
#include "zqcnvfn/zqcnvfn.h"

namespace {

// Passed both to the drawing and to the page bitmap, so the expected slide size below depends on
// it: a side of 1800 pixels gives 1800 * 72 / 300 = 432 points.
constexpr int kDpi = 300;
constexpr int kPptxFormat = 29;

TEST(RealEnginePresentation, ARecognisedPageBecomesASlideLibreOfficePrints) {
  // The skips come before the folder and the engine are made, so a skipped run has nothing to
  // release.
  if (access(zqtest::kNotoSans, R_OK) != 0) GTEST_SKIP() << "no Noto CJK faces";
  if (!std::filesystem::exists(zqcnv::GetModuleFolder() / "libzqooxmlpowerpoint.so"))
    GTEST_SKIP() << "the presentation writer is not built";
  if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed";
  zqcnv::SetWriterNames({"libzqtxt.so", "libzqcsv.so"});
  const std::string folder = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "zqcnvfn-pptx-");
  ASSERT_FALSE(folder.empty());
  void* engine = nullptr;
  ASSERT_EQ(TYRGetEngine(&engine, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);

  const zqtest::PageText& text = zqtest::HorizontalPage();
  zqtest::RenderedPage page;
  ASSERT_TRUE(zqtest::DrawPage(text, zqtest::kNotoSans, 12, kDpi, 1800, 1400, &page));
  GlobalDib dib(zqtest::GreyDib(page, kDpi));
  const std::string out = folder + "/page.pptx";
  int handle = -1;
  ASSERT_EQ(TYRInitConvert(&handle, platform::Utf8ToUtf16(out).c_str(), kPptxFormat, nullptr), 0);
  // An expectation, not an assertion: after a failed conversion the job must still be ended and
  // the engine released.
  EXPECT_EQ(zqtest::ConvertThroughEngine(handle, static_cast<TYR::TYREngine*>(engine), dib.get()), 0);
  EXPECT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  TYRReleaseEngine(engine);

  EXPECT_EQ(zqtest::CheckPackage(out), "");
  // A profile inside the test's folder keeps this run apart from a LibreOffice the user has open,
  // and goes away with the folder.
  zqtest::ToolResult r = zqtest::RunTool({"/usr/bin/soffice", "--headless", "-env:UserInstallation=file://" + folder +
                                          "/profile", "--convert-to", "pdf", "--outdir", folder, out});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string pdf = folder + "/page.pdf";
  // 1800 x 1400 pixels at 300 dpi: 432 x 336 points.
  double w = 0, h = 0;
  // If the size text does not parse, w and h stay 0 and both checks fail. The tolerance of 0.5
  // points is about two pixels at 300 dpi.
  std::sscanf(zqtest::GetPdfInfo(pdf).pageSize.c_str(), "%lf x %lf", &w, &h);
  EXPECT_NEAR(w, 432, 0.5);
  EXPECT_NEAR(h, 336, 0.5);
  // The "-" sends the text to standard output, which RunTool collects.
  const std::string read = zqtest::RunTool({"pdftotext", pdf, "-"}).output;
  const double cer = zqtest::CharacterErrorRate(text, read);
  std::printf("pptx through LibreOffice, Noto Sans CJK JP 12 pt %d dpi: CER %.2f %%\n%s", kDpi, 100 * cer, read.c_str());
  // At most two character errors in a hundred; the rate is a fraction here and a percentage in the
  // printed line.
  EXPECT_LE(cer, 0.02) << read;
  platform::DeleteTree(folder);
}

}  // namespace
