// Model pages to slides.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/image.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/table.h"
#include "zqooxml/ooxml_model.h"
#include "zqooxml/ooxml_table_walk.h"
#include "zqpptx/pptx_convert.h"
#include "zqpptx/pptx_document.h"

namespace {

constexpr char16_t kIdeographicSpace = 0x3000;

CRect RegionToEmu(CZqDocRegion* region, int xres, int yres) {
  double l, t, r, b;
  region->GetRect(l, t, r, b);
  return CRect(PixelsToEmu(l, xres), PixelsToEmu(t, yres), PixelsToEmu(r, xres), PixelsToEmu(b, yres));
}

// Takes every attribute of the model font into the run font.
void RefreshFont(CZqOOXMLPowerPointFont* run, CZqDocFont* font) {
  run->SetFontName(font->GetFontName());
  run->SetFontNameE(font->GetFontNameE());
  run->SetFontColor(font->GetFontColor());
  run->SetFontSize(font->GetFontSize());
  run->SetBold(font->IsBold());
  run->SetItalic(font->IsItalic());
  run->SetUnderline(font->IsUnderLine());
  run->SetStrikeout(font->IsStrikeOut());
}

// The region's line space plus the font size (in pixels) of the first
// character of the first line that has one.
double LinePitch(CZqDocDocument* doc, CZqDocRegionCharacter* region, int yres) {
  double pitch = region->GetLineSpace();
  for (int i = 0; i < region->GetLineCount(); ++i) {
    CZqDocLine* line = region->GetLine(i);
    if (line == nullptr || line->GetCharacterCount() == 0) continue;
    CZqDocCharacter* ch = line->GetCharacter(0);
    CZqDocFont* font = ch != nullptr ? doc->GetFont(ch->GetFont()) : nullptr;
    if (font != nullptr) pitch += font->GetFontSize() / 72.0 * yres;
    break;
  }
  return pitch;
}

// The text of a region or cell. In cells tabs are dropped, a line without
// characters holds one ideographic space, and a model font without face
// name keeps the run font.
CZqOOXMLPowerPointString RegionText(CZqDocDocument* doc, CZqDocRegionCharacter* region, int yres, bool cell) {
  CZqOOXMLPowerPointString text;
  CZqOOXMLPowerPointFont run;
  int lastFont = -1;
  const double pitch = LinePitch(doc, region, yres);
  for (int i = 0; i < region->GetLineCount(); ++i) {
    if (i > 0) {
      CZqOOXMLPowerPointChar br(u'\n', run);
      text.Add(br);
    }
    CZqDocLine* line = region->GetLine(i);
    const int count = line != nullptr ? line->GetCharacterCount() : 0;
    for (int c = 0; c < count; ++c) {
      CZqDocCharacter* ch = line->GetCharacter(c);
      if (ch == nullptr) continue;
      const char16_t code = ch->GetCode();
      if (code == 0x0A || code == 0x0D || (cell && code == 0x09)) continue;
      if (ch->GetFont() != lastFont) {
        CZqDocFont* font = doc->GetFont(ch->GetFont());
        if (font != nullptr && (!cell || !font->GetFontName().IsEmpty())) RefreshFont(&run, font);
        lastFont = ch->GetFont();
      }
      CZqOOXMLPowerPointChar add(code, run);
      text.Add(add);
    }
    if (cell && count == 0) {
      CZqOOXMLPowerPointChar space(kIdeographicSpace, run);
      text.Add(space);
    }
    if (i > 0 && yres > 0) text.SetLineSpace(i, static_cast<float>(pitch / yres * 72.0));
  }
  if (text.GetLength() == 0) {
    CZqOOXMLPowerPointChar space(kIdeographicSpace, run);
    text.Add(space);
  }
  return text;
}

// A text box has the region's rectangle, lengthened along its lines
// (widened, or made taller for vertical text) by what the longest line
// lacks in the written fonts: the rectangle is only as long as the ink.
void AddTextRegion(CZqDocDocument* doc, CZqOOXMLPowerPointSlide* slide, CZqDocRegionCharacter* region,
                   CRect rect, int yres) {
  // At most the largest slide side (56 inches).
  const auto need =
      static_cast<LONG>(std::min(LongestLineRoom(doc, region) * 12700, 51206400.0));
  if (region->GetDirection() == 0)
    rect.bottom = std::max(rect.bottom, rect.top + need);
  else
    rect.right = std::max(rect.right, rect.left + need);
  CZqOOXMLPowerPointTextBox* box = slide->GetTextBox(slide->AddTextBox(rect));
  if (box == nullptr) return;
  box->SetWrap(1);
  box->SetMargins(0, 0, 0, 0);
  box->SetText(RegionText(doc, region, yres, false));
  if (region->GetDirection() == 0) box->SetTextBoxDirection(TEXTBOX_VERTICAL);
}

bool HasCharacter(CZqDocRegionCharacter* region) {
  for (int i = 0; i < region->GetLineCount(); ++i) {
    CZqDocLine* line = region->GetLine(i);
    if (line != nullptr && line->GetCharacterCount() > 0) return true;
  }
  return false;
}

bool TableHasCharacter(CZqDocRegionTable* table) {
  for (int row = 0; row < table->GetRows(); ++row)
    for (int col = 0; col < table->GetColumns(); ++col)
      if (CZqDocRegionTableCell* cell = table->GetCell(col, row); cell != nullptr && HasCharacter(cell)) return true;
  return false;
}

// Alignment of a cell's text box from where its characters lie: centred
// within 3 points of the cell centre (one-line cells only), middle within
// 14 points; otherwise toward the side the text leans to.
void AlignCell(CZqOOXMLPowerPointTextBox* box, CZqDocRegionTableCell* cell, const CRect& r, int xres, int yres) {
  const ZqOOXMLBox text = UnionRegionTextBox(cell);
  if (cell->GetLineCount() == 1 && xres > 0) {
    const double d = (r.left + r.Width() * 0.5) / 12700.0 - ((text.left + (text.right - text.left) * 0.5) / xres * 72.0);
    box->SetHAlign(std::fabs(d) < 3.0 ? HALIGN_CENTER : d < 0 ? HALIGN_RIGHT : HALIGN_LEFT);
  }
  if (yres > 0) {
    const double d = (r.top + r.Height() * 0.5) / 12700.0 - ((text.top + (text.bottom - text.top) * 0.5) / yres * 72.0);
    box->SetVAlign(std::fabs(d) < 14.0 ? VALIGN_MIDDLE : d < 0 ? VALIGN_BOTTOM : VALIGN_TOP);
  }
}

// A cell's text box is as wide as its cell, which is only as wide as the
// ink of the cell's longest line: written in the slide's fonts the line is
// longer and would break over the row below. The box is widened by what
// the line lacks, away from the side its text keeps to (on both sides when
// it is centred), so the text stays where it was printed, on one line.
void WidenCellBox(CZqDocDocument* doc, CZqDocRegionTableCell* cell, CZqOOXMLPowerPointTextBox* text) {
  CRect r = text->GetRect();
  const double need = std::min(LongestLineRoom(doc, cell) * 12700, 51206400.0);
  const auto lack = static_cast<LONG>(std::ceil(need - r.Width()));
  if (lack <= 0) return;
  switch (text->GetHAlign()) {
    case HALIGN_RIGHT: r.left -= lack; break;
    case HALIGN_CENTER: r.left -= lack / 2, r.right += lack - lack / 2; break;
    default: r.right += lack; break;
  }
  text->SetRect(r);
}

// Sums of EMU lengths held inside the 32-bit range of shape positions.
LONG Clamp32(long v) {
  return static_cast<LONG>(std::clamp<long>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void AddTableRegion(CZqDocDocument* doc, CZqOOXMLPowerPointSlide* slide, CZqDocRegionTable* table, const CRect& rect,
                    int xres, int yres) {
  CZqOOXMLPowerPointGroup* group = slide->GetGroup(slide->AddGroup());
  if (group == nullptr) return;
  const CZqOOXMLTableWalk walk(table);
  const int columns = walk.Columns(), rows = walk.Rows();
  // Edges in EMU, each column and row converted on its own as its width.
  std::vector<long> xs{rect.left}, ys{rect.top};
  for (int c = 0; c < columns; ++c) xs.push_back(xs.back() + PixelsToEmu(table->GetColumnWidth(c), xres));
  for (int r = 0; r < rows; ++r) ys.push_back(ys.back() + PixelsToEmu(table->GetRowHeight(r), yres));
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < columns; ++col) {
      CZqDocRegionTableCell* cell = table->GetCell(col, row);
      if (cell == nullptr || !walk.IsStart(col, row)) continue;
      const ZqOOXMLTableArea& area = *walk.AreaAt(col, row);
      const LONG x0 = Clamp32(xs[col]), y0 = Clamp32(ys[row]);
      const LONG x1 = Clamp32(xs[col + area.columns]), y1 = Clamp32(ys[row + area.rows]);
      const CRect box(x0, y0, x1, y1);
      if (cell->GetColor() != 0xFFFFFF) group->AddFillRect(box, cell->GetColor());
      const CPoint sides[4][2] = {{{x0, y0}, {x0, y1}}, {{x0, y0}, {x1, y0}}, {{x1, y0}, {x1, y1}}, {{x0, y1}, {x1, y1}}};
      for (int side = 0; side < 4; ++side) {
        CZqDocRuledLine* ruled = cell->GetRuledLine(static_cast<CZqDocRegionTableCell::RuledLinePosition>(side));
        if (ruled != nullptr && ruled->GetType() == CZqDocRuledLine::Solid) group->AddLine(sides[side][0], sides[side][1]);
      }
      TrimBlankCharacters(cell);
      CZqOOXMLPowerPointTextBox* text = group->GetTextBox(group->AddTextBox(box));
      if (text != nullptr) {
        text->SetMargins(0, 0, 0, 0);
        text->SetText(RegionText(doc, cell, yres, true));
        AlignCell(text, cell, box, xres, yres);
        WidenCellBox(doc, cell, text);
      }
    }
  }
}

}  // namespace

int32_t PixelsToEmu(double pixels, int dpi) {
  if (dpi <= 0) return 0;
  const double emu = std::trunc(pixels / dpi * 72.0 * 12700.0);
  if (!(emu > std::numeric_limits<int32_t>::min())) return std::isnan(emu) ? 0 : std::numeric_limits<int32_t>::min();
  if (emu >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(emu);
}

int ConvertZqDocToPowerPoint(CZqDocDocument* doc, CZqOOXMLPowerPointDocument* pres, ZqCNVMNGProgress progress,
                             long user) {
  if (doc == nullptr) return ZQCNVMNG_NULL_DOCUMENT;
  const int pageCount = doc->GetPageCount();
  if (pageCount <= 0) return ZQCNVMNG_OK;
  const double pageStep = 50.0 / pageCount;
  int32_t widest = 0, tallest = 0;
  for (int p = 0; p < pageCount; ++p) {
    CZqDocPage* page = doc->GetPage(p);
    const int index = page != nullptr ? pres->AddSlide() : -1;
    CZqOOXMLPowerPointSlide* slide = index >= 0 ? pres->GetSlide(index) : nullptr;
    if (slide == nullptr) return ZQCNVMNG_OK;  // what was made stays, at the default size
    const int xres = page->GetXResolution(), yres = page->GetYResolution();
    const int regionCount = page->GetRegionCount();
    const double regionStep = regionCount > 0 ? pageStep / regionCount : 0;
    for (int r = 0; r < regionCount; ++r) {
      CZqDocRegion* region = page->GetRegion(r);
      if (region == nullptr) return ZQCNVMNG_OK;
      const CRect rect = RegionToEmu(region, xres, yres);
      bool report = true;
      if (region->IsCharacter()) {
        AddTextRegion(doc, slide, static_cast<CZqDocRegionCharacter*>(region), rect, yres);
      } else if (region->IsImage()) {
        if (rect.Width() > 0 && rect.Height() > 0) {
          CZqOOXMLPowerPointImage* picture = slide->GetImage(slide->AddImage(rect));
          if (picture != nullptr) picture->SetImageFilePath(static_cast<CZqDocRegionImage*>(region)->GetFilePath());
        }
      } else if (region->IsTable()) {
        auto* table = static_cast<CZqDocRegionTable*>(region);
        report = TableHasCharacter(table);
        if (report) AddTableRegion(doc, slide, table, rect, xres, yres);
      }
      if (report && progress != nullptr) progress(static_cast<int>((r + 1) * regionStep + p * pageStep), user);
    }
    widest = std::max(widest, PixelsToEmu(page->GetPageWidth(), xres));
    tallest = std::max(tallest, PixelsToEmu(page->GetPageHeight(), yres));
  }
  if (widest > 0) pres->SetSlideWidth(static_cast<uint32_t>(widest));
  if (tallest > 0) pres->SetSlideHeight(static_cast<uint32_t>(tallest));
  return ZQCNVMNG_OK;
}
