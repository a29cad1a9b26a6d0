// A layout-mode sheet as LibreOffice prints it: vertical columns near the
// page's foot keep to the page, every character shown whole in its cell,
// the rows no longer than the columns on the page.
#include <gtest/gtest.h>

#include <algorithm>

#include "excel_convert.h"
#include "excel_model.h"
#include "package_checks.h"
#include "printed_text.h"
#include "rendered_lines.h"
#include "test_support.h"
#include "zq/zqcnvmng.h"

using namespace xlsxtest;

namespace {

// Two columns of 14-point text set solid from the right, the longer one
// ending 8 mm above the foot of an A4 page at 300 dpi.
const std::vector<std::string> kColumns = {
    "\xe6\x98\xa5\xe3\x81\xaf\xe3\x81\x82\xe3\x81\x91\xe3\x81\xbc\xe3\x81\xae\xe3\x82\x84\xe3\x81\x86\xe3\x82\x84\xe3"
    "\x81\x86\xe7\x99\xbd\xe3\x81\x8f\xe3\x81\xaa\xe3\x82\x8a\xe3\x82\x86\xe3\x81\x8f\xe5\xb1\xb1\xe3\x81\x8e\xe3\x81"
    "\xaf\xe5\xb0\x91\xe3\x81\x97\xe3\x81\x82\xe3\x81\x8b\xe3\x82\x8a\xe3\x81\xa6\xe7\xb4\xab\xe3\x81\xa0\xe3\x81\xa1"
    "\xe3\x81\x9f\xe3\x82\x8b\xe9\x9b\xb2\xe3\x81\xae\xe7\xb4\xb0\xe3\x81\x8f\xe3\x81\x9f\xe3\x81\xaa",
    "\xe3\x81\xb3\xe3\x81\x8d\xe3\x81\x9f\xe3\x82\x8b\xe5\xa4\x8f\xe3\x81\xaf\xe5\xa4\x9c\xe6\x9c\x88\xe3\x81\xae\xe3"
    "\x81\x93\xe3\x82\x8d\xe3\x81\xaf\xe3\x81\x95\xe3\x82\x89\xe3\x81\xaa\xe3\x82\x8a\xe9\x97\x87\xe3\x82\x82\xe3\x81"
    "\xaa\xe3\x81\xbb\xe8\x9b\x8d\xe3\x81\xae\xe5\xa4\x9a\xe3\x81\x8f\xe9\xa3\x9b\xe3\x81\xb3\xe3\x81\xa1\xe3\x81\x8c"
    "\xe3\x81\xb2\xe3\x81\x9f\xe3\x82\x8b\xe7\xa7\x8b\xe3\x81\xaf\xe5\xa4\x95\xe6\x9a\xae",
};

void AddColumnsNearTheFoot(CZqDocDocument* doc, CZqDocPage* page) {
  const int font = zqtest::AddFace(*doc, zqtest::kMinchoFace, 14);
  const double em = 14.0 / 72 * 300, foot = 3508 - 8 / 25.4 * 300;
  const double top = foot - 36 * em;
  auto* region = new CZqDocRegionCharacter(1900 - 2.5 * em, top, 1900, foot);
  region->SetDirection(0);
  for (size_t k = 0; k < kColumns.size(); ++k) {
    const double right = 1900 - 1.5 * em * static_cast<double>(k);
    CZqDocLine* line = region->GetLine(region->AddLine());
    double y = top;
    for (char16_t c : platform::Utf8ToUtf16(kColumns[k])) {
      CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
      ch->SetCode(c);
      ch->SetFont(font);
      ch->SetRect(right - 0.95 * em, y + 0.05 * em, right - 0.05 * em, y + 0.95 * em);
      y += em;
    }
  }
  page->AddRegion(region);
}

TEST(ExcelLayoutPrint, VerticalColumnsNearTheFootPrintWholeOnThePage) {
  if (!zqtest::Exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  zqtest::TestFolder folder;
  auto doc = NewDocument();
  AddColumnsNearTheFoot(doc.get(), NewPage(doc.get()));
  _ZqCNVMNGINFO info{};
  info.flags = kExcelLayoutMode;
  const std::string out = folder.File("columns.xlsx");
  ASSERT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(out.c_str(), doc.get(), &info, nullptr, 0), ZQCNVMNG_OK);
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  // The sheet prints as the page: the grid holds the page's own margins.
  EXPECT_NE(zqtest::PackageEntry(out, "xl/worksheets/sheet1.xml")
                .find("<pageMargins left=\"0.0000\" right=\"0.0000\" top=\"0.0000\" bottom=\"0.0000\" "
                      "header=\"0.0000\" footer=\"0.0000\"/>"),
            std::string::npos);
  ASSERT_EQ(zqtest::PrintWithLibreOffice({out}, folder.Path()), "");
  const std::string pdf = folder.File("columns.pdf");
  // Each character whole on the first page.
  std::vector<zqtest::RenderedWord> words = zqtest::RenderedWords(pdf, 1);
  // Columns (words whose lefts lie within 3 points) from the right, each
  // read downwards.
  std::sort(words.begin(), words.end(),
            [](const zqtest::RenderedWord& a, const zqtest::RenderedWord& b) { return a.left > b.left; });
  for (size_t first = 0; first < words.size();) {
    size_t end = first + 1;
    while (end < words.size() && words[end].left >= words[first].left - 3) ++end;
    std::sort(words.begin() + first, words.begin() + end,
              [](const zqtest::RenderedWord& a, const zqtest::RenderedWord& b) { return a.top < b.top; });
    first = end;
  }
  std::string text;
  for (const zqtest::RenderedWord& w : words) {
    EXPECT_TRUE(w.whole) << w.text << " at " << w.top;
    text += w.text;
  }
  EXPECT_EQ(text, kColumns[0] + kColumns[1]);
  EXPECT_EQ(zqtest::GetPdfInfo(pdf).pages, 1);
}

}  // namespace
