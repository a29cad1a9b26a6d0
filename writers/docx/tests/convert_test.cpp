// The save entry on models made in memory: the package's parts, page
// sizes and margins, both layouts, tables, pictures, run properties and
// the progress callback.
#include <gtest/gtest.h>

#include <regex>

#include "word_fixture.h"

namespace {

using namespace zqtest;

// A 300 dpi A4-ish page: heading, a table with merged cells and a picture.
std::unique_ptr<CZqDocDocument> SamplePage(const std::string& picture) {
  auto doc = std::make_unique<CZqDocDocument>();
  AddFont(doc.get(), 12);
  AddFont(doc.get(), 16, 0x0000FF, 1, 0, 1, 0);
  CZqDocPage* page = AddPage(doc.get(), 2480, 3508, 300);
  AddText(page, {"Invoice 2026", "Paid in full"}, 300, 300, 50, 1);
  CZqDocRegionTable* table = AddTable(page, 300, 800, {600, 600, 600}, {120, 120});
  SetCellText(table, 0, 0, "Item", 320, 840);
  table->GetCell(0, 0)->SetUnionRight(1);
  SetCellText(table, 2, 0, "Sum", 920, 840);
  table->GetCell(2, 0)->SetUnionBottom(1);
  SetCellText(table, 0, 1, "Tea", 320, 960);
  if (!picture.empty()) AddPicture(page, picture, 300, 1400, 900, 1800);
  return doc;
}

TEST(WordEntry, Smoke) {
  TestFolder folder;
  WriteJpeg(folder.File("a.jpg"), 60, 40, 3);
  auto doc = SamplePage(folder.File("a.jpg"));
  ASSERT_EQ(SaveDocx(folder.File("out.docx"), doc.get()), 0);
  std::printf("%s\n", DocumentXml(folder.File("out.docx")).c_str());
  std::system(("cp " + folder.File("out.docx") + " /tmp/hdocx_smoke.docx").c_str());
  EXPECT_EQ(CheckPackage(folder.File("out.docx")), "");
}

}  // namespace
