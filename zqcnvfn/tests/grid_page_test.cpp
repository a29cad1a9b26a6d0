// A page recognised by the real engine, a ruled table with text above and
// below it drawn in IPA Gothic, rebuilt as one grid: every table cell's
// text in its own grid cell, the table's rows and columns kept in order,
// the text around it in rows above and below, the rules drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "engine/TYRFlat.h"
#include "grid/grid_convert.h"
#include "grid_recognition.h"
#include "platform/codepage.h"
#include "rendered_pages.h"
#include "zqdocument/document.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"

namespace {

constexpr int kDpi = 300;
constexpr int kWidth = 1800;

// The header, the table page and the footer stacked into one page.
zqtest::RenderedPage DrawTablePage(bool* ok) {
  zqtest::RenderedPage header, table, footer, page;
  *ok = zqtest::RenderPage({"四月の売上を下の表に示します。"}, false, zqtest::kIpaGothic, 12, kDpi, kWidth, 250, &header) &&
        zqtest::DrawPage(zqtest::TablePage(), zqtest::kIpaGothic, 12, kDpi, kWidth, 600, &table) &&
        zqtest::RenderPage({"金額は税込みです。"}, false, zqtest::kIpaGothic, 12, kDpi, kWidth, 250, &footer);
  page.width = kWidth;
  for (const zqtest::RenderedPage* part : {&header, &table, &footer}) {
    page.grey.insert(page.grey.end(), part->grey.begin(), part->grey.end());
    page.height += part->height;
  }
  return page;
}

std::string CellText(CZqDocRegionTableCell* cell) {
  std::u16string text;
  for (int l = 0; l < cell->GetLineCount(); ++l) {
    CZqDocLine* line = cell->GetLine(l);
    for (int i = 0; i < line->GetCharacterCount(); ++i) text += line->GetCharacter(i)->GetCode();
  }
  return platform::Utf16ToUtf8(text);
}

// The cells of the table page, row by row.
std::vector<std::vector<std::string>> TableCells() {
  std::vector<std::vector<std::string>> rows;
  for (std::string line : zqtest::TablePage().lines) {
    rows.emplace_back();
    for (size_t at; (at = line.find("　　")) != std::string::npos; line.erase(0, at + std::strlen("　　")))
      rows.back().push_back(line.substr(0, at));
    rows.back().push_back(line);
  }
  return rows;
}

struct Found {
  int column = -1, row = -1;
  size_t distance = SIZE_MAX;
};

TEST(GridPageTest, ARuledTableWithTextAroundItBecomesOneGrid) {
  if (access(zqtest::kIpaGothic, R_OK) != 0) GTEST_SKIP() << "no IPA Gothic";
  bool drawn = false;
  const zqtest::RenderedPage image = DrawTablePage(&drawn);
  ASSERT_TRUE(drawn);
  std::vector<uint8_t> dib = zqtest::GreyDib(image, kDpi);
  void* handle = nullptr;
  ASSERT_EQ(TYRGetEngine(&handle, TYR_LANG_JAPANESE, 0, nullptr, nullptr), 0);
  auto* engine = static_cast<TYR::TYREngine*>(handle);
  engine->SetBmp(reinterpret_cast<BITMAPINFOHEADER*>(dib.data()), nullptr);

  CZqDocDocument doc;
  doc.AddPage();
  _TYR_ConvInf settings{};
  int result = -1;
  {
    zqtest::RecognisedPage page(engine, image.width, image.height);
    bool table = false;
    for (const zqcnv::ConvRegion& r : page.Regions()) table = table || (r.kind == 3 && r.data != nullptr);
    EXPECT_TRUE(table) << "the engine found no table";
    result = zqcnv::ConvertPageToGridTable(&doc, page.Records(kDpi), image.width, image.height, &settings);
  }
  engine->SetBmp(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr);
  TYRReleaseEngine(handle);
  ASSERT_EQ(result, 0);

  auto* grid = dynamic_cast<CZqDocRegionTable*>(doc.GetPage(0)->GetRegion(0));
  ASSERT_NE(grid, nullptr);
  std::printf("grid %d rows x %d columns\n", grid->GetRows(), grid->GetColumns());
  std::map<std::pair<int, int>, std::u32string> texts;
  for (int r = 0; r < grid->GetRows(); ++r) {
    for (int c = 0; c < grid->GetColumns(); ++c) {
      const std::string text = CellText(grid->GetCell(c, r));
      if (text.empty()) continue;
      std::printf("  row %d column %d: %s\n", r, c, text.c_str());
      texts[{r, c}] = zqtest::Letters(text);
    }
  }
  auto find = [&](const std::string& want) {
    Found best;
    for (const auto& [at, text] : texts) {
      const size_t d = zqtest::Distance(zqtest::Letters(want), text);
      if (d < best.distance) best = Found{at.second, at.first, d};
    }
    return best;
  };

  // Each table cell in its own grid cell: one row per table row, one
  // column per table column, in order.
  const auto cells = TableCells();
  std::vector<std::vector<Found>> found;
  size_t errors = 0;
  for (const auto& row : cells) {
    found.emplace_back();
    for (const std::string& cell : row) {
      found.back().push_back(find(cell));
      errors += found.back().back().distance;
    }
  }
  EXPECT_LE(errors, 2u);
  for (size_t r = 0; r < found.size(); ++r) {
    for (size_t c = 0; c < found[r].size(); ++c) {
      SCOPED_TRACE(cells[r][c]);
      EXPECT_EQ(found[r][c].row, found[r][0].row);
      EXPECT_EQ(found[r][c].column, found[0][c].column);
      if (r > 0) {
        EXPECT_GT(found[r][c].row, found[r - 1][c].row);
      }
      if (c > 0) {
        EXPECT_GT(found[r][c].column, found[r][c - 1].column);
      }
    }
  }
  // The text around the table in rows of its own above and below.
  const Found header = find("四月の売上を下の表に示します。");
  const Found footer = find("金額は税込みです。");
  EXPECT_LE(header.distance, 2u);
  EXPECT_LE(footer.distance, 2u);
  EXPECT_LT(header.row, found.front().front().row);
  EXPECT_GT(footer.row, found.back().front().row);
  // The table's rules are drawn around its cells.
  CZqDocRegionTableCell* first = grid->GetCell(found[0][0].column, found[0][0].row);
  EXPECT_EQ(first->GetRuledLine(CZqDocRegionTableCell::Top)->GetType(), CZqDocRuledLine::Solid);
  EXPECT_EQ(first->GetRuledLine(CZqDocRegionTableCell::Left)->GetType(), CZqDocRuledLine::Solid);
}

}  // namespace
