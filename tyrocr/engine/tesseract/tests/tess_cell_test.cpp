// The Tesseract engine's table cells and layout mode: a ruled table drawn
// at 300 dpi with English words in its cells, its structure from the
// native table layer and each cell read by Tesseract in page coordinates;
// the layout analyser in horizontal mode; the timing lines of the page
// operations.
#include <fstream>
#include <sstream>

#include "engine/tesseract/TessCandConv.h"
#include "engine/tesseract/tests/tess_fixture.h"
#include "jchar/layout/TYRRegn.h"
#include "jchar/table/TYRTableRecords.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/debug/ITYRDebug.h"

using enginetest::CodeOf;
using enginetest::RunTool;
using tesstest::TessTest;
using tesstest::U16;

namespace {
constexpr int kX0 = 60, kY0 = 60, kCellW = 420, kCellH = 140, kCols = 3, kRows = 2;
// Row by row; the middle of the second row is empty.
const char* const kWords[kRows][kCols] = {{"Invoice", "Quantity", "Amount"}, {"Paper", "", "125.40"}};

// The table as a 1-bit TIFF: ruled lines 3 pixels wide, DejaVu Sans 12 pt
// words at the left of their cells (the last column's at the right).
std::string DrawTable() {
  const std::string path = enginetest::Folder() + "/table.tif";
  std::ostringstream draw;
  for (int r = 0; r <= kRows; ++r)
    draw << " -draw 'rectangle " << kX0 << "," << kY0 + r * kCellH << " " << kX0 + kCols * kCellW + 2 << ","
         << kY0 + r * kCellH + 2 << "'";
  for (int c = 0; c <= kCols; ++c)
    draw << " -draw 'rectangle " << kX0 + c * kCellW << "," << kY0 << " " << kX0 + c * kCellW + 2 << ","
         << kY0 + kRows * kCellH + 2 << "'";
  draw << " -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 12";
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      if (*kWords[r][c] == 0) continue;
      const int y = kY0 + r * kCellH + 90;
      const int x = c == kCols - 1 ? kX0 + (c + 1) * kCellW - 200 : kX0 + c * kCellW + 30;
      draw << " -draw \"text " << x << "," << y << " '" << kWords[r][c] << "'\"";
    }
  RunTool("convert -size " + std::to_string(2 * kX0 + kCols * kCellW) + "x" + std::to_string(2 * kY0 + kRows * kCellH) +
          " xc:white -density 300 -units PixelsPerInch -fill black -stroke none" + draw.str() +
          " -threshold 50% -type bilevel -depth 1 -define tiff:photometric=min-is-white -compress Group4 '" + path + "'");
  return path;
}

// The cells of a table, row by row.
std::vector<TYR_Cell*> Cells(TYR_TABLECTL* t) {
  std::vector<TYR_Cell*> cells;
  for (int i = 0; i < t->hLines->count; ++i)
    for (int j = 0; j < t->hLines->line[i]->count; ++j)
      if (TYR_Cell* c = t->hLines->line[i]->seg[j]->cell) cells.push_back(c);
  return cells;
}

std::string Words(const TYR::tagITYRCandInf* chain) {
  std::u16string s;
  for (const TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next)
    if (r->GetCode(0) > u' ') s += r->GetCode(0);
  return tess::ToUtf8(s);
}
}  // namespace

TEST_F(TessTest, TableCellsAreReadByTesseractInPageCoordinates) {
  TYR_Cell loose{};
  loose.width = loose.height = 10;
  EXPECT_EQ(CodeOf([&] { engine->RecogCell(&loose); }), 18);
  engine->SetBmp(U16(DrawTable()).c_str(), 0);
  EXPECT_EQ(CodeOf([&] { engine->RecogCell(nullptr); }), 2);
  EXPECT_EQ(CodeOf([&] { engine->RecogCell(&loose); }), 770);  // no table yet

  TYR_TABLECTL* table = engine->RecogTblStructure(nullptr);
  ASSERT_NE(table, nullptr);
  const std::vector<TYR_Cell*> cells = Cells(table);
  ASSERT_EQ(cells.size(), static_cast<size_t>(kRows * kCols));
  for (int i = 0; i < kRows * kCols; ++i) {
    TYR_Cell* cell = cells[i];
    const char* expected = kWords[i / kCols][i % kCols];
    TYR::tagITYRCandInf* chain = engine->RecogCell(cell);
    EXPECT_EQ(cell->boxes, 0);
    if (*expected == 0) {
      EXPECT_EQ(chain, nullptr) << i;
      continue;
    }
    ASSERT_NE(chain, nullptr) << i;
    EXPECT_EQ(Words(chain), expected) << i;
    const TYR::ITYRRect rect = engine->GetCellRect(cell);
    for (const TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) {
      if (r->GetCode(0) <= u' ') continue;
      EXPECT_TRUE(r->Left() >= rect.Left() && r->Right() <= rect.Right() && r->Top() >= rect.Top() &&
                  r->Bottom() <= rect.Bottom()) << i;
      EXPECT_GT(r->lineRect.width, 0) << i;
    }
    EXPECT_EQ(cell->engine[0], i % kCols == kCols - 1 ? TYR_HALIGN_RIGHT : TYR_HALIGN_LEFT) << i;
    TYR2FreeCandInf(chain);
  }
  engine->FreeTblInf(table);
}

// Whatever mode is asked, the engine and its analyser read horizontal text.
TEST_F(TessTest, LayoutModeIsAlwaysHorizontal) {
  EXPECT_EQ(engine->GetLayoutMode(), TYR_LAYOUT_HORI);
  EXPECT_EQ(engine->SetLayoutMode(TYR_LAYOUT_VERT), TYR_LAYOUT_HORI);
  EXPECT_EQ(engine->GetLayoutMode(), TYR_LAYOUT_HORI);
  EXPECT_NE(engine->GetLayout(), nullptr);
  EXPECT_EQ(engine->SetLayoutMode(TYR_LAYOUT_AUTO), TYR_LAYOUT_HORI);
  const std::string path = tesstest::Render("layout", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12,
                                            "A heading line\nand a second line of text");
  engine->SetBmp(U16(path).c_str(), 0);
  TYR::tagTYRRegn* regions = nullptr;
  engine->RecogLayout(TYR::ITYRRect(), &regions);
  ASSERT_NE(regions, nullptr);
  for (const TYR::tagTYRRegn* r = regions; r != nullptr; r = r->next) EXPECT_NE(r->kind, 1);  // no vertical text
  engine->FreeRegion(regions);
}

TEST_F(TessTest, PageOperationsWriteTheirTimingLines) {
  const std::string path = tesstest::Render("timing", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11,
                                            "Timing lines are written\nwhen the log asks for them");
  engine->SetBmp(U16(path).c_str(), 0);
  const std::string logPath = enginetest::Folder() + "/tess-timing.log";
  ITYRDebug* log = IEngineBase::GetDebug();
  ASSERT_NE(log, nullptr);
  log->SetLevel(0x41);
  log->SetOutput(logPath.c_str());
  engine->SkewAuto(false);
  engine->RotateAuto(false);
  log->SetOutput(static_cast<FILE*>(nullptr));
  log->SetLevel(0);
  std::stringstream text;
  text << std::ifstream(logPath).rdbuf();
  for (const char* line : {",RTm, 02, IETESS::SkewAuto, 0, ", ",RTm, 02, IETESS::SkewAuto, 1, ",
                           ",RTm, 02, IETESS::RotateAuto, 0, ", ",RTm, 02, IETESS::RotateAuto, 1, "})
    EXPECT_NE(text.str().find(line), std::string::npos) << line << "\n" << text.str();
}
