// The save entry and the conversion of the document model into the
// writer's model: page size and margins, text regions as text boxes,
// tables with their merged cells, borders and alignment, and pictures.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "platform/export.h"
#include "word_convert.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/image.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"
#include "zqooxml/ooxml_entry.h"
#include "zqooxml/ooxml_model.h"
#include "zqooxml/ooxml_table_walk.h"
#include "zqooxml/ooxml_values.h"

namespace zqword {

long ToTwips(double value) {
  if (!(value == value)) return 0;  // NaN
  return static_cast<long>(std::clamp(std::trunc(value), -2147483647.0, 2147483647.0));
}

long PageContext::TwipsX(double pixels) const { return ToTwips(pixels / xDpi * 1440); }
long PageContext::TwipsY(double pixels) const { return ToTwips(pixels / yDpi * 1440); }

CZqDocFont* FontOf(CZqDocDocument* model, int font) {
  return model->GetFont(font == -1 ? 0 : font);
}

CZqOOXMLWordCharStyle StyleOf(CZqDocFont* font) {
  CZqOOXMLWordCharStyle style;
  if (font == nullptr) return style;
  style.SetFontName(font->GetFontName());
  style.SetFontNameE(font->GetFontNameE());
  style.SetFontColor(font->GetFontColor());
  style.SetFontSize(font->GetFontSize());
  style.SetBold(font->IsBold());
  style.SetItalic(font->IsItalic());
  style.SetUnderLine(font->IsUnderLine());
  style.SetStrikeOut(font->IsStrikeOut());
  return style;
}

CString AnsiOf(char16_t code) {
  const char16_t text[2] = {code, 0};
  return WideToAnsi(text);
}

namespace {

constexpr int kCancelled = ZQCNVMNG_CANCELLED;

struct TwipsRect {
  LONG left, top, right, bottom;
};

TwipsRect RegionRect(const PageContext& ctx, CZqDocRegion* region) {
  double l, t, r, b;
  region->GetRect(l, t, r, b);
  const long ml = ctx.page->GetMarginLeft(), mt = ctx.page->GetMarginTop();
  auto cut = [](long v) { return static_cast<LONG>(std::clamp(v, -2147483647L, 2147483647L)); };
  return {cut(ctx.TwipsX(l) - ml), cut(ctx.TwipsY(t) - mt), cut(ctx.TwipsX(r) - ml), cut(ctx.TwipsY(b) - mt)};
}

// A page is vertical when its vertical text has more characters.
bool IsVerticalPage(CZqDocPage* page) {
  long vertical = 0, horizontal = 0;
  for (int k = 0; k < page->GetRegionCount(); ++k) {
    CZqDocRegion* region = page->GetRegion(k);
    if (region == nullptr || !region->IsCharacter()) continue;
    auto* text = static_cast<CZqDocRegionCharacter*>(region);
    long count = 0;
    for (int l = 0; l < text->GetLineCount(); ++l)
      if (CZqDocLine* line = text->GetLine(l)) count += line->GetCharacterCount();
    (text->GetDirection() == 0 ? vertical : horizontal) += count;
  }
  return vertical > horizontal;
}

// The margins hug the page's text: at most an inch, less where text
// comes nearer the edge.
void SetMargins(PageContext& ctx) {
  const long width = ctx.page->GetPageWidth(), height = ctx.page->GetPageHeight();
  long L = width, T = height, R = 0, B = 0;
  for (int k = 0; k < ctx.modelPage->GetRegionCount(); ++k) {
    CZqDocRegion* region = ctx.modelPage->GetRegion(k);
    if (region == nullptr || !region->IsCharacter()) continue;
    auto* text = static_cast<CZqDocRegionCharacter*>(region);
    const ZqOOXMLBox box = UnionRegionTextBox(text);
    // Lines without characters (or characters without boxes) place nothing.
    if (box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0) continue;
    L = std::min(L, ctx.TwipsX(box.left));
    T = std::min(T, ctx.TwipsY(box.top));
    R = std::max(R, ctx.TwipsX(box.right));
    B = std::max(B, ctx.TwipsY(box.bottom));
  }
  long left = std::min(L, 1440L), top = std::min(T, 1440L);
  long right = std::clamp(width - R, 0L, 1440L), bottom = std::min(height - B, 1440L);
  if (ctx.vertical)
    left = std::max(left - 144, 0L);
  else
    right = std::max(right - 144, 0L);
  bottom -= 144;
  if (top < 0) top = 0;
  ctx.page->SetMarginLeft(left);
  ctx.page->SetMarginTop(top);
  ctx.page->SetMarginRight(right);
  ctx.page->SetMarginBottom(bottom);
}

// The text of a region into a writer string holder (text box or cell),
// a new style at every change of font. False when a style cannot be made.
template <typename Holder>
bool AddRegionText(PageContext& ctx, CZqDocRegionCharacter* region, Holder* holder) {
  int style = 0;
  int previousFont = -2;
  for (int l = 0; l < region->GetLineCount(); ++l) {
    CZqDocLine* line = region->GetLine(l);
    if (line == nullptr) return false;
    if (l > 0) holder->AddText("\n", style);
    for (int c = 0; c < line->GetCharacterCount(); ++c) {
      CZqDocCharacter* ch = line->GetCharacter(c);
      if (ch == nullptr) return false;
      if (ch->GetFont() != previousFont) {
        previousFont = ch->GetFont();
        CZqOOXMLWordCharStyle from = StyleOf(FontOf(ctx.model, previousFont));
        style = ctx.writer->AddStyle();
        if (style < 0) return false;
        *ctx.writer->GetStyle(style) = from;
      }
      holder->AddText(AnsiOf(ch->GetCode()), style);
    }
    if (holder->GetString()->GetLineCount() == 0) holder->GetString()->AddLine();
  }
  return true;
}

// A text box has the region's rectangle, which is as long as the ink of
// its longest line; the same line written in the box's fonts is longer by
// the characters' side bearings and, for letters and figures converted to
// full width, by far more. Such a box is lengthened along its lines
// (widened, or made taller for vertical text) by what the longest line
// lacks, so that no line the engine read breaks in two.
bool TextBoxFromRegion(PageContext& ctx, CZqDocRegionCharacter* region, const TwipsRect& r) {
  RECT rect{r.left, r.top, r.right, r.bottom};
  // At most the largest page side (558.7 mm).
  const auto need = static_cast<LONG>(std::min(LongestLineRoom(ctx.model, region) * 20, 31674.0));
  if (region->GetDirection() == 0)
    rect.bottom = std::max(rect.bottom, rect.top + need);
  else
    rect.right = std::max(rect.right, rect.left + need);
  CZqOOXMLWordTextBox* box = ctx.page->GetTextBox(ctx.page->AddTextBox(&rect));
  if (box == nullptr) return false;
  if (region->GetDirection() == 0) box->SetTextDirection(1);
  return AddRegionText(ctx, region, box);
}

// A cell's margins keep its text where it was printed as far as its lines
// allow: what the column has beyond the longest line written in its fonts
// is shared between the sides in the measure of the printed gaps between
// text and rules, so the line stays whole between the rules; a cell whose
// line needs the whole column gets none. Columns keep their printed width.
void SetCellMargins(PageContext& ctx, CZqDocRegionTableCell* cell, CZqOOXMLWordTableCell* out, double x, double w,
                    const ZqOOXMLBox& text) {
  const double leftGap = std::max(text.left - x, 0.0), rightGap = std::max(x + w - text.right, 0.0);
  if (text.right <= text.left || leftGap + rightGap <= 0) return;  // the table's margins of 0
  const double room = w / ctx.xDpi * 1440, need = LongestLineRoom(ctx.model, cell) * 20;
  const double spare = std::clamp(room - need, 0.0, (leftGap + rightGap) / ctx.xDpi * 1440);
  const int left = static_cast<int>(spare * leftGap / (leftGap + rightGap));
  const int right = static_cast<int>(spare * rightGap / (leftGap + rightGap));
  out->SetMargins(left, right);
}

// A model table cell by cell through the shared walk of merged areas: the
// cell that starts an area carries its spans, borders, text and alignment
// (measured against the area's own place), a cell below it continues the
// vertical merge with the same span, and the cells to its right are
// covered by its span.
bool TableFromRegion(PageContext& ctx, CZqDocRegionTable* model, const TwipsRect& r) {
  const int columns = std::max(model->GetColumns(), 0), rows = std::max(model->GetRows(), 0);
  CZqOOXMLWordTable* table = ctx.page->GetTable(ctx.page->AddTable(columns, rows));
  if (table == nullptr) return false;
  table->SetPosition(r.left, r.top);
  double left, top, right, bottom;
  model->GetRect(left, top, right, bottom);
  const CZqOOXMLTableWalk walk(model);
  for (int c = 0; c < columns; ++c) table->SetColumnWidth(c, std::max(ctx.TwipsX(model->GetColumnWidth(c)), 0L));
  for (int row = 0; row < rows; ++row) {
    for (int c = 0; c < columns; ++c) {
      const ZqOOXMLTableArea* area = walk.AreaAt(c, row);
      CZqDocRegionTableCell* cell = model->GetCell(c, row);
      CZqOOXMLWordTableCell* out = table->GetCell(c, row);
      if (area == nullptr || cell == nullptr || out == nullptr || area->column != c) continue;
      if (area->columns > 1) out->SetGridSpan(area->columns);
      if (area->row != row) {
        out->SetVMergeContinue(1);
        continue;
      }
      if (area->rows > 1) out->SetVMergeRestart(1);
      for (int side = 0; side < 4; ++side) {
        CZqDocRuledLine* ruled = cell->GetRuledLine(static_cast<CZqDocRegionTableCell::RuledLinePosition>(side));
        if (ruled != nullptr && ruled->GetType() == CZqDocRuledLine::Solid)
          out->SetBorder(side, 1, 4, ruled->GetColor());
        else
          out->SetBorder(side, 0, 4, 0);
      }
      TrimBlankCharacters(cell);
      if (!AddRegionText(ctx, cell, out)) return false;
      const double x = std::trunc(left) + walk.ColumnStart(c), y = std::trunc(top) + walk.RowStart(row);
      const double w = walk.Width(*area), h = walk.Height(*area);
      const ZqOOXMLBox box = UnionRegionTextBox(cell);
      if (cell->GetLineCount() == 1) {
        const double leftGap = box.left - x, rightGap = x + w - box.right;
        if (std::fabs(leftGap - rightGap) < w * 0.05)
          out->SetHAlign(1);
        else
          out->SetHAlign(leftGap > rightGap ? 2 : 0);
      }
      SetCellMargins(ctx, cell, out, x, w, box);
      const double d = (y + h * 0.5 - (box.top + (box.bottom - box.top) * 0.5)) / ctx.yDpi * 72;
      if (std::fabs(d) < 10)
        out->SetVAlign(1);
      else if (d < 0)
        out->SetVAlign(2);
      else
        out->SetVAlign(0);
    }
    table->SetRowHeight(row, std::max(ctx.TwipsY(model->GetRowHeight(row)), 0L));
  }
  return true;
}

}  // namespace

int ConvertDocument(CZqDocDocument* model, CZqOOXMLWordDocument* writer, uint32_t flags,
                    ZqCNVMNGProgress callback, long user) {
  if (model == nullptr || writer == nullptr) return ZQCNVMNG_NULL_DOCUMENT;
  const int pages = model->GetPageCount();
  const double share = pages > 0 ? 50.0 / pages : 0;
  for (int i = 0; i < pages; ++i) {
    PageContext ctx;
    ctx.model = model;
    ctx.writer = writer;
    ctx.flags = flags;
    ctx.page = writer->GetPage(writer->AddPage());
    ctx.modelPage = model->GetPage(i);
    if (ctx.page == nullptr || ctx.modelPage == nullptr) break;  // what was converted is saved
    ctx.xDpi = std::max(ctx.modelPage->GetXResolution(), 1);
    ctx.yDpi = std::max(ctx.modelPage->GetYResolution(), 1);
    ctx.page->SetPageWidth(ctx.TwipsX(ctx.modelPage->GetPageWidth()));
    ctx.page->SetPageHeight(ctx.TwipsY(ctx.modelPage->GetPageHeight()));
    ctx.vertical = (flags & ZQCNVMNG_FLAG_1) != 0 && IsVerticalPage(ctx.modelPage);
    SetMargins(ctx);
    if (flags & ZQCNVMNG_FLAG_1) FlowPage(ctx);

    const int regions = ctx.modelPage->GetRegionCount();
    for (int k = 0; k < regions; ++k) {
      CZqDocRegion* region = ctx.modelPage->GetRegion(k);
      if (region == nullptr) return 0;
      const double reached = i * share + k * share / regions;
      const TwipsRect rect = RegionRect(ctx, region);
      bool ok = true;
      if (region->IsCharacter()) {
        auto* text = static_cast<CZqDocRegionCharacter*>(region);
        const bool ownDirection = (text->GetDirection() == 0) == ctx.vertical;
        if (!((flags & ZQCNVMNG_FLAG_1) && ownDirection)) ok = TextBoxFromRegion(ctx, text, rect);
      } else if (region->IsImage()) {
        const CString path = static_cast<CZqDocRegionImage*>(region)->GetFilePath();
        if (!path.IsEmpty()) ok = ctx.page->AddImage(path, RECT{rect.left, rect.top, rect.right, rect.bottom}) >= 0;
      } else if (region->IsTable()) {
        ok = TableFromRegion(ctx, static_cast<CZqDocRegionTable*>(region), rect);
        if (callback != nullptr) callback(static_cast<int>(reached), user);
      }
      if (!ok) return 0;
      const double progress = i * share + (k + 1) * share / regions;
      if (callback != nullptr && callback(static_cast<int>(progress), user) == 0) return kCancelled;
    }
  }
  return 0;
}

}  // namespace zqword

DLL_EXPORT int ZqCNVMNGSaveDOCXFromZqDoc(const char* path, CZqDocDocument* doc, _ZqCNVMNGINFO* info,
                                         ZqCNVMNGProgress progress, long user) {
  if (path == nullptr || info == nullptr) return ZQCNVMNG_NULL_DOCUMENT;
  return OOXMLGuardedEntry(ZQCNVMNG_SAVE_FAILED_DOCX, [&] {
    std::unique_ptr<CZqOOXMLWordDocument> writer(new (std::nothrow) CZqOOXMLWordDocument);
    if (writer == nullptr) return ZQCNVMNG_SAVE_FAILED;
    writer->SetProperty(info);
    if (info->tempFolder[0] != 0) {
      const std::string folder = MakeEntryWorkFolder(info, "DOCX");
      writer->SetTempFolder(folder.c_str());
    }
    const int converted = zqword::ConvertDocument(doc, writer.get(), info->flags, progress, user);
    if (converted != 0) return converted;
    if (!writer->Save(path, nullptr, 0))
      return writer->GetLastError() == ZQWORD_ERR_MEMORY ? ZQCNVMNG_SAVE_FAILED : ZQCNVMNG_SAVE_FAILED_DOCX;
    if (progress != nullptr && progress(100, user) == 0) return ZQCNVMNG_CANCELLED;
    return ZQCNVMNG_OK;
  });
}
