// What the package core holds for all three writers: the walk of a model
// table's merged areas, the private work folder of a save with its package
// order, numbers as text and the guard of a save entry.
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "package_checks.h"
#include "test_support.h"
#include "zqdocument/table.h"
#include "zqooxml/ooxml_package.h"
#include "zqooxml/ooxml_table_walk.h"
#include "zqooxml/ooxml_values.h"

namespace fs = std::filesystem;

namespace {

// A 4 x 3 table, columns 10, 20, 30, 40 wide and rows 5, 6, 7 high:
// a 2 x 2 block at the top left, a cell of the last column united down
// into the bottom row, and a bottom-row cell united right into that one,
// which the earlier area holds.
TEST(TableWalk, MergedAreasStartWhereNoEarlierAreaReaches) {
  CZqDocRegionTable table(0, 0, 100, 18);
  table.SetColumns(4);
  table.SetRows(3);
  const int widths[] = {10, 20, 30, 40}, heights[] = {5, 6, 7};
  for (int c = 0; c < 4; ++c) table.SetColumnWidth(c, widths[c]);
  for (int r = 0; r < 3; ++r) table.SetRowHeight(r, heights[r]);
  table.GetCell(0, 0)->SetUnionRight(1);
  table.GetCell(0, 0)->SetUnionBottom(1);
  table.GetCell(2, 2)->SetUnionRight(1);
  table.GetCell(3, 1)->SetUnionBottom(1);
  const CZqOOXMLTableWalk walk(&table);
  struct Case {
    int column, row;
    ZqOOXMLTableArea area;
  } cases[] = {{0, 0, {0, 0, 2, 2}}, {1, 1, {0, 0, 2, 2}}, {2, 0, {2, 0, 1, 1}}, {3, 1, {3, 1, 1, 2}},
               {3, 2, {3, 1, 1, 2}}, {2, 2, {2, 2, 1, 1}}, {0, 2, {0, 2, 1, 1}}};
  for (const Case& c : cases) {
    const ZqOOXMLTableArea* area = walk.AreaAt(c.column, c.row);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ((std::array<int, 4>{area->column, area->row, area->columns, area->rows}),
              (std::array<int, 4>{c.area.column, c.area.row, c.area.columns, c.area.rows}))
        << c.column << "," << c.row;
    EXPECT_EQ(walk.IsStart(c.column, c.row), c.column == c.area.column && c.row == c.area.row);
  }
  // Columns start at their own widths' sums, whatever areas they lie in.
  EXPECT_EQ(walk.ColumnStart(3), 60);
  EXPECT_EQ(walk.RowStart(2), 11);
  EXPECT_EQ(walk.Width(*walk.AreaAt(0, 0)), 30);
  EXPECT_EQ(walk.Height(*walk.AreaAt(0, 0)), 11);
  EXPECT_EQ(walk.Height(*walk.AreaAt(3, 2)), 13);
  EXPECT_EQ(walk.AreaAt(4, 0), nullptr);
  EXPECT_EQ(walk.AreaAt(0, -1), nullptr);
  CZqDocRegionTable empty;
  EXPECT_EQ(CZqOOXMLTableWalk(&empty).AreaAt(0, 0), nullptr);
  EXPECT_EQ(CZqOOXMLTableWalk(nullptr).Columns(), 0);
}

// Two saves below one base get two private, empty folders; each goes with
// its save, and the base goes with the last of them.
TEST(PackageFolder, EachSaveHasAPrivateFolderOfItsOwn) {
  zqtest::TestFolder folder;
  const std::string base = folder.File("shared/XLSX");
  auto first = std::make_unique<CZqOOXMLPackageFolder>(base, "xlsx");
  auto second = std::make_unique<CZqOOXMLPackageFolder>(base, "xlsx");
  ASSERT_TRUE(first->Ready());
  ASSERT_TRUE(second->Ready());
  EXPECT_NE(first->Path(), second->Path());
  EXPECT_EQ(fs::path(first->Path()).parent_path(), fs::path(base));
  struct stat st {};
  ASSERT_EQ(stat(first->Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(first->MakeFoldersFor("xl/worksheets/sheet1.xml"));
  EXPECT_TRUE(fs::is_directory(first->Part("xl/worksheets")));
  const std::string kept = first->Path();
  first.reset();
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_TRUE(fs::exists(base));  // the other save still works in it
  second.reset();
  EXPECT_FALSE(fs::exists(base));
  EXPECT_FALSE(CZqOOXMLPackageFolder("", "docx").Ready());
}

TEST(PackageFolder, PacksInPackageOrder) {
  zqtest::TestFolder folder;
  CZqOOXMLPackageFolder package(folder.File("work"), "docx");
  for (const char* part : {"word/media/a.png", "word/document.xml", "word/_rels/document.xml.rels", "docProps/core.xml",
                           "docProps/app.xml", "_rels/.rels", "[Content_Types].xml", "a.xml"}) {
    ASSERT_TRUE(package.MakeFoldersFor(part));
    zqtest::WriteFile(package.Part(part), "<x/>");
  }
  const std::string out = folder.File("out.docx");
  ASSERT_EQ(package.Pack(out.c_str(), "word/document.xml"), 0);
  EXPECT_EQ(zqtest::PackageEntries(out),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml",
                                      "word/document.xml", "word/_rels/document.xml.rels", "a.xml",
                                      "word/media/a.png"}));
}

TEST(Values, NumbersColoursAndContentTypes) {
  const struct {
    double value;
    const char* text;
  } numbers[] = {{3.14159265, "3.14159265"}, {0.0000004, "4e-07"}, {12, "12"}, {-1234.5, "-1234.5"},
                 {0.1 + 0.2, "0.30000000000000004"}, {-0.0, "0"}, {1e21, "1e+21"}};
  for (const auto& n : numbers) EXPECT_EQ(OOXMLShortestNumber(n.value), n.text) << n.text;
  EXPECT_EQ(OOXMLShortestNumber(std::nan("")), "0");
  EXPECT_EQ(OOXMLColorHex(0x00123456), "563412");
  EXPECT_EQ(OOXMLImageContentType("JPG"), "image/jpeg");
  EXPECT_EQ(OOXMLImageContentType("tif"), "image/tiff");
}

// A save entry lets no exception out and leaves a write past the file-size
// limit to fail rather than end the process; a handler the host chose
// stays.
TEST(Values, TheEntryGuardCatchesAndIgnoresTheFileSizeSignal) {
  struct sigaction before {};
  sigaction(SIGXFSZ, nullptr, &before);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(OOXMLGuardedEntry(4, []() -> int { throw std::runtime_error("inside"); }), 4);
  EXPECT_EQ(std::signal(SIGXFSZ, SIG_DFL), SIG_IGN);
  auto handler = [](int) {};
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(OOXMLGuardedEntry(4, [] { return 0; }), 0);
  EXPECT_EQ(std::signal(SIGXFSZ, SIG_DFL), static_cast<void (*)(int)>(handler));
  sigaction(SIGXFSZ, &before, nullptr);
}

}  // namespace
