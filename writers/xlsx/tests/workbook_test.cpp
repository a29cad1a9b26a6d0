// The save entry end to end: workbooks of a table page read back by
// openpyxl and LibreOffice, every part checked by xmllint, pictures,
// layout mode, and failures that keep what the output path held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "excel_model.h"
#include "package_checks.h"
#include "platform/file_faults.h"
#include "test_support.h"
#include "workbook_readback.h"
#include "xml_text.h"
#include "zq/zqcnvmng.h"
#include "zqdocument/image.h"
#include "zqooxmlexcel/excel_package.h"

using namespace xlsxtest;
using xlsxtest::CountOf;

namespace {

// A scanned price list: a title row merged over three columns, a header
// and two rows with numbers.
std::unique_ptr<CZqDocDocument> PriceList() {
  auto doc = NewDocument();
  CZqDocPage* page = NewPage(doc.get());
  CZqDocRegionTable* table = AddTable(page, 150, 300, {500, 400, 400}, {120, 100, 100, 100},
                                      {"Price list", "", "", "Item", "Count", "Price", "Apple", "12", "1,200",
                                       "Pear", "3", "450"});
  table->GetCell(0, 0)->SetUnionRight(1);
  table->GetCell(1, 0)->SetUnionRight(1);
  return doc;
}

_ZqCNVMNGINFO Info(const zqtest::TestFolder& folder, uint32_t flags) {
  _ZqCNVMNGINFO info{};
  info.title = "Prices";
  info.creator = "tester";
  const std::string temp = folder.Path() + "/";
  std::snprintf(info.tempFolder, sizeof info.tempFolder, "%s", temp.c_str());
  info.flags = flags;
  return info;
}

}  // namespace

TEST(ExcelWorkbook, ATablePageReadsBackInOpenpyxlAndLibreOffice) {
  zqtest::TestFolder folder;
  auto doc = PriceList();
  _ZqCNVMNGINFO info = Info(folder, ZQCNVMNG_FLAG_1);
  const std::string out = folder.File("prices.xlsx");
  ASSERT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(out.c_str(), doc.get(), &info, nullptr, 0), ZQCNVMNG_OK);
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  EXPECT_FALSE(zqtest::Exists(folder.File("XLSX")));  // the work folder is gone

  // The table starts in column B, below five default rows (300 px = 72 pt).
  const std::string dump = OpenpyxlDump(out);
  EXPECT_NE(dump.find("sheet Page1\n"), std::string::npos) << dump;
  for (const char* cell : {"B6='Price list'", "B7='Item'", "C7='Count'", "D7='Price'", "B8='Apple'", "C8=12",
                           "D8=1200", "B9='Pear'", "C9=3", "D9=450", "merge B6:D6",
                           // The merged title's borders come from the cells along its edges.
                           "C6 border TB", "D6 border TRB"})
    EXPECT_NE(dump.find(std::string(cell) + "\n"), std::string::npos) << cell << "\n" << dump;

  const std::string csv = LibreOfficeCsv(out, folder.Path());
  if (csv.empty()) GTEST_SKIP() << "LibreOffice is not installed";
  EXPECT_NE(csv.find(",Price list,,\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",Item,Count,Price\n"), std::string::npos) << csv;
  // Numbers as their formats show them: "0_ " pads with a space, "#,##0"
  // groups the thousands.
  EXPECT_NE(csv.find(",Apple,12 ,\"1,200\"\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",Pear,3 ,450 \n"), std::string::npos) << csv;
}

// Numbers read back as the recognised text's value, written in the
// shortest form; a number with more digits than a spreadsheet holds stays
// text; blanks at the ends of a text are kept.
TEST(ExcelWorkbook, NumbersAndTextsReadBackAsRecognised) {
  zqtest::TestFolder folder;
  auto doc = NewDocument();
  CZqDocPage* page = NewPage(doc.get());
  const std::vector<std::string> texts = {"3.14159265", "0.0000004", "12345678901234567890", "12%",
                                          "-1,234.5", "\\1,000", "007", " padded "};
  AddTable(page, 150, 300, {600}, std::vector<int>(texts.size(), 100), texts);
  _ZqCNVMNGINFO info = Info(folder, ZQCNVMNG_FLAG_1);
  const std::string out = folder.File("numbers.xlsx");
  ASSERT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(out.c_str(), doc.get(), &info, nullptr, 0), ZQCNVMNG_OK);
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  const std::string sheet = zqtest::PackageEntry(out, "xl/worksheets/sheet1.xml");
  for (const char* v : {"<v>3.14159265</v>", "<v>4e-07</v>", "<v>0.12</v>", "<v>-1234.5</v>", "<v>1000</v>", "<v>7</v>"})
    EXPECT_NE(sheet.find(v), std::string::npos) << v << "\n" << sheet;
  const std::string dump = OpenpyxlDump(out);
  for (const char* cell : {"B6=3.14159265", "B7=4e-07", "B8='12345678901234567890'", "B9=0.12", "B10=-1234.5",
                           "B11=1000", "B12=7", "B13=' padded '"})
    EXPECT_NE(dump.find(std::string(cell) + "\n"), std::string::npos) << cell << "\n" << dump;
}

// Layout mode: a caption that falls inside an earlier block's merged range
// moves below it instead of hiding there.
TEST(ExcelWorkbook, LayoutBlocksNeverLandInsideAMergedRange) {
  zqtest::TestFolder folder;
  auto doc = NewDocument();
  CZqDocPage* page = NewPage(doc.get());
  auto* column = new CZqDocRegionCharacter(1000, 300, 1300, 1500);
  column->SetDirection(0);
  for (int l = 0; l < 3; ++l) {
    CZqDocLine* line = column->GetLine(column->AddLine());
    for (int i = 0; i < 12; ++i) {
      CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
      ch->SetCode(u'\u7e26');
      ch->SetFont(0);
      ch->SetRect(1200 - 100 * l, 300 + 100 * i, 1290 - 100 * l, 390 + 100 * i);
    }
  }
  page->AddRegion(column);
  AddTextLine(page, "caption", 1100, 300);
  AddTextLine(page, "note", 1150, 900);
  _ZqCNVMNGINFO info = Info(folder, ZQCNVMNG_FLAG_CELL_MERGE);
  const std::string out = folder.File("captions.xlsx");
  ASSERT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(out.c_str(), doc.get(), &info, nullptr, 0), ZQCNVMNG_OK);
  EXPECT_EQ(zqtest::CheckPackage(out), "");  // rows and cells in order
  const std::string dump = OpenpyxlDump(out);
  for (const char* text : {"'caption'", "'note'", "'\xe7\xb8\xa6"}) EXPECT_NE(dump.find(text), std::string::npos) << text << "\n" << dump;
}

// Two cells at one place, each with a number in its own font: the earlier
// goes before the styles table is made, which then points at none of it.
TEST(ExcelWorkbook, CellsDroppedFromASheetLeaveNothingInTheStyles) {
  zqtest::TestFolder folder;
  CZqOOXMLExcelDocument document;
  ASSERT_EQ(document.SetTempFolder(folder.Path().c_str()), 1);
  CZqOOXMLExcelWorkSheet* sheet = document.GetWorkBook()->AddSheet("S");
  for (const char* face : {"Arial", "Courier"}) {
    CZqOOXMLExcelCell* cell = sheet->AddNewCell(2, 2);
    cell->AddString("1,234", face, 0, 12, 0, 0, 0, 0);
    cell->GetCellStyle()->SetCellNumFmt();
    cell->GetRuledLine()->SetTopLine(0, 0);
  }
  sheet->AddNewCell(3, 2)->AddString("text", "Arial", 0, 14, 0, 0, 0, 0);
  const std::string out = folder.File("dropped.xlsx");
  ASSERT_EQ(document.Save(out.c_str()), 1);
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  const std::string styles = zqtest::PackageEntry(out, "xl/styles.xml");
  // The number font of the cell kept, and the text cell's own font.
  EXPECT_EQ(CountOf(styles, "<name val=\"Courier\"/>"), 1) << styles;
  EXPECT_EQ(CountOf(styles, "<name val=\"Arial\"/>"), 1) << styles;
  const std::string dump = OpenpyxlDump(out);
  EXPECT_NE(dump.find("B2=1234\n"), std::string::npos) << dump;
}

TEST(ExcelWorkbook, PicturesLayoutModeAndPackageParts) {
  zqtest::TestFolder folder;
  auto doc = NewDocument();
  CZqDocPage* page = NewPage(doc.get());
  AddTextLine(page, "Heading", 300, 200);
  AddTable(page, 300, 600, {600, 600}, {150, 150}, {"k", "v", "1", "2"});
  // Two pictures whose extensions differ only in case.
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const char* name : {"a.PNG", "b.png"}) {
    zqtest::WriteFile(folder.File(name), std::string(png.begin(), png.end()));
    auto* picture = new CZqDocRegionImage;
    picture->SetRect(300, 1200, 900, 1800);
    picture->SetFilePath(folder.File(name).c_str());
    page->AddRegion(picture);
  }
  NewPage(doc.get());  // an empty second page
  _ZqCNVMNGINFO info = Info(folder, ZQCNVMNG_FLAG_CELL_MERGE);
  const std::string out = folder.File("layout.xlsx");
  std::vector<int> percents;
  auto progress = [](int percent, long user) {
    reinterpret_cast<std::vector<int>*>(user)->push_back(percent);
    return 1;
  };
  ASSERT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(out.c_str(), doc.get(), &info, progress, reinterpret_cast<long>(&percents)),
            ZQCNVMNG_OK);
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  // Once per region of the first page (its four, not the grid), none for the empty page.
  EXPECT_EQ(percents, (std::vector<int>{12, 25, 37, 50}));

  const std::vector<std::string> entries = zqtest::PackageEntries(out);
  for (const char* part : {"xl/media/image1-1.PNG", "xl/media/image1-2.png", "xl/drawings/drawing1.xml",
                           "xl/drawings/_rels/drawing1.xml.rels", "xl/worksheets/_rels/sheet1.xml.rels",
                           "xl/worksheets/sheet2.xml"})
    EXPECT_NE(std::find(entries.begin(), entries.end(), part), entries.end()) << part;
  // No part names the folder the pictures were taken from: a picture's
  // description is its own name.
  for (const std::string& part : entries)
    EXPECT_EQ(zqtest::PackageEntry(out, part).find(folder.Path()), std::string::npos) << part;
  const std::string drawing = zqtest::PackageEntry(out, "xl/drawings/drawing1.xml");
  EXPECT_NE(drawing.find("name=\"図 2\" descr=\"図 2\""), std::string::npos) << drawing;
  const std::string types = zqtest::PackageEntry(out, "[Content_Types].xml");
  EXPECT_NE(types.find("Extension=\"PNG\" ContentType=\"image/png\""), std::string::npos) << types;
  EXPECT_EQ(types.find("Extension=\"png\""), std::string::npos);
  const std::string rels = zqtest::PackageEntry(out, "xl/_rels/workbook.xml.rels");
  EXPECT_NE(rels.find("Target=\"sharedStrings.xml\" Id=\"rId1\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("Target=\"worksheets/sheet2.xml\" Id=\"rId3\""), std::string::npos);
  EXPECT_NE(rels.find("Target=\"styles.xml\" Id=\"rId4\""), std::string::npos);

  const std::string dump = OpenpyxlDump(out);
  EXPECT_NE(dump.find("sheet Page2\n"), std::string::npos) << dump;
  for (const char* text : {"'Heading'", "'k'", "'v'", "'1'", "'2'"})
    EXPECT_NE(dump.find(text), std::string::npos) << text << "\n" << dump;
}

TEST(ExcelWorkbook, FailuresKeepWhatThePathHeld) {
  zqtest::TestFolder folder;
  const std::string out = folder.File("kept.xlsx");
  zqtest::WriteFile(out, "earlier");
  _ZqCNVMNGINFO info = Info(folder, 0);
  EXPECT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(out.c_str(), nullptr, &info, nullptr, 0), ZQCNVMNG_NULL_DOCUMENT);
  // A picture whose file is gone fails the save.
  auto doc = NewDocument();
  CZqDocPage* page = NewPage(doc.get());
  auto* picture = new CZqDocRegionImage;
  picture->SetRect(0, 0, 100, 100);
  picture->SetFilePath(folder.File("missing.png").c_str());
  page->AddRegion(picture);
  EXPECT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(out.c_str(), doc.get(), &info, nullptr, 0), ZQCNVMNG_SAVE_FAILED_OTHER);
  // An output folder that does not exist.
  auto empty = NewDocument();
  EXPECT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(folder.File("no/such.xlsx").c_str(), empty.get(), &info, nullptr, 0),
            ZQCNVMNG_SAVE_FAILED_OTHER);
  EXPECT_EQ(zqtest::ReadFile(out), "earlier");
  EXPECT_FALSE(zqtest::Exists(folder.File("XLSX")));

  // A model without pages gives a workbook with one empty sheet, which
  // spreadsheet programs open.
  ASSERT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(out.c_str(), empty.get(), &info, nullptr, 0), ZQCNVMNG_OK);
  EXPECT_EQ(zqtest::CheckPackage(out), "");
  EXPECT_EQ(OpenpyxlDump(out), "sheet Sheet1\n");
}

// A folder sync that fails after the workbook took the output's name (an
// I/O error) fails the save; the whole new workbook stays.
TEST(ExcelWorkbook, AFailedFolderSyncFailsTheSaveAndKeepsTheWholeWorkbook) {
  zqtest::TestFolder folder;
  const std::string out = folder.File("synced.xlsx");
  zqtest::WriteFile(out, "earlier");
  _ZqCNVMNGINFO info = Info(folder, 0);
  auto empty = NewDocument();
  platform::testing::FailFolderSyncs(EIO);
  EXPECT_EQ(ZqCNVMNGSaveXLSXFromZqDoc(out.c_str(), empty.get(), &info, nullptr, 0), ZQCNVMNG_SAVE_FAILED_OTHER);
  platform::testing::FailFolderSyncs(0);
  EXPECT_EQ(zqtest::CheckPackage(out), "");
}
