// Records to model: one model page from a caller's region list, and the
// text of a text region or table cell from its candidate chain. The
// caller's list and chains end at the first record met a second time (a
// cycle) and after at most kMaxRegions and kMaxChainRecords records.
#include <new>
#include <string>
#include <unordered_set>

#include "aplrgn_internal.h"
#include "platform/codepage.h"
#include "zqaplrgn/zq_aplrgn.h"
#include "zqdocument/document.h"
#include "zqdocument/figure.h"
#include "zqdocument/font.h"
#include "zqdocument/image.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/region.h"
#include "zqdocument/table.h"

namespace zqaplrgn {
namespace {

// The UTF-16 units of a Shift-JIS candidate code (lead byte in the high half).
std::u16string CodeToUtf16(uint16_t code) {
  std::string bytes;
  if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  return platform::Cp932ToUtf16(bytes);
}

// The document's index of a font like the candidate's, added when missing.
int FontIndex(CZqDocDocument* doc, const _TYR_CandInf& cand, const FontSource& fonts) {
  std::string face = FaceField(fonts.firstFace);
  int32_t size = fonts.firstSize;
  if (face.empty()) {
    face = FaceField(cand.faceName);
    size = cand.fontSize;
  }
  if (face.empty() && fonts.lastFace) {
    face = FaceField(fonts.lastFace);
    size = fonts.lastSize;
  }
  // Tenths of a point, half points and all.
  CZqDocFont font(face.c_str(), static_cast<float>(size) / 10.0f, 0.0f, cand.color, 0, 0, 0, 0, ZqDocFontAlign{});
  font.SetItalic((cand.effects & 0x2) ? 1 : 0);
  font.SetStrikeOut((cand.effects & 0x8) ? 1 : 0);
  int index = doc->FindFont(&font);
  if (index == -1) index = doc->AddFont(font.Clone());
  return index;
}

}  // namespace

void CandidatesToLines(CZqDocDocument* doc, CZqDocRegionCharacter* region, const _TYR_CandInf* chain,
                       const FontSource& fonts, bool breakNeedsFollower) {
  CZqDocLine* line = nullptr;
  std::unordered_set<const _TYR_CandInf*> seen;
  for (const _TYR_CandInf* cand = chain; cand && seen.size() < kMaxChainRecords && seen.insert(cand).second;
       cand = cand->next) {
    if (!line) line = region->GetLine(region->AddLine());
    std::u16string units = CodeToUtf16(cand->cand[0].code);
    if (units.empty()) continue;
    if (units[0] == 13 || units[0] == 10) {
      if (!breakNeedsFollower || cand->next) line = region->GetLine(region->AddLine());
      continue;
    }
    int font = FontIndex(doc, *cand, fonts);
    double left = cand->x, top = cand->y;
    double right = left + cand->width, bottom = top + cand->height;
    // A code that decodes to two units gives two characters with one box.
    for (size_t u = 0; u < units.size() && u < 2; ++u) {
      CZqDocCharacter* ch = line->GetCharacter(line->AddCharacter());
      ch->SetCode(units[u]);
      ch->SetFont(font);
      ch->SetRect(left, top, right, bottom);
    }
  }
}

}  // namespace zqaplrgn

int CZqAplrgn::ConvertCharacterToDoc(CZqDocDocument* doc, CZqDocRegionCharacter* region, _APL_REGN* record) {
  if (!doc || !region || !record) return 0;
  zqaplrgn::FontSource fonts;
  fonts.firstFace = record->dispAttr.faceName;
  fonts.firstSize = record->dispAttr.fontSize;
  zqaplrgn::CandidatesToLines(doc, region, static_cast<const _TYR_CandInf*>(record->recogPr), fonts, false);
  region->SetLineSpace(static_cast<float>(record->dispAttr.lineSpacing));
  region->SetCharSpace(static_cast<float>(record->dispAttr.charSpacing));
  return 0;
}

namespace {

// Adds an image region for a picture (or a figure taken as a picture) and
// has the image listener save its pixels. False when the listener fails;
// the region is then removed again.
bool AddPicture(CZqDocPage* page, CZqAplrgnImageListener* listener, CZqDocRegionImage* image, double left,
                double top, double right, double bottom) {
  image->SetRect(left, top, right, bottom);
  int index = page->AddRegion(image);
  if (!listener) return true;
  RECT rect{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
  CString path;
  if (listener->SaveImage(rect, &path) != 0) {
    page->RemoveAtRegion(index);
    return false;
  }
  image->SetFilePath(path);
  return true;
}

}  // namespace

int CZqAplrgn::AplrgnToZqDoc(int pageIndex, CZqDocDocument* doc, _APL_REGN* first, CSize pageSize,
                             _TYR_ConvInf* convInf, int figuresAsPictures) {
  // Without a document or a record there is no page to make.
  if (!doc || !first) return 1;
  m_convInf = convInf;
  CZqDocPage* page = doc->AddPage(pageIndex);
  page->SetXResolution(first->xRes);
  page->SetYResolution(first->yRes);
  page->SetPageWidth(pageSize.cx);
  page->SetPageHeight(pageSize.cy);

  // Each region joins the page as soon as it is made, so that it belongs to
  // the document whatever its filling does.
  std::unordered_set<const _APL_REGN*> seen;
  for (_APL_REGN* record = first; record; record = record->next) {
    // A cyclic or endless list fails the call; what was added stays.
    if (seen.size() >= zqaplrgn::kMaxRegions || !seen.insert(record).second) return 1;
    double left = record->rect.x, top = record->rect.y;
    double right = left + record->rect.width, bottom = top + record->rect.height;
    int16_t kind = record->attr.kind;
    if (kind == APL_KIND_TABLE) {
      auto* table = new (std::nothrow) CZqDocRegionTable;
      if (!table) return 1;
      table->SetRect(left, top, right, bottom);
      page->AddRegion(table);
      zqaplrgn::TableToDoc(*this, doc, table, record);
    } else if (kind == APL_KIND_PICTURE || (kind == APL_KIND_FIGURE && figuresAsPictures)) {
      auto* image = new (std::nothrow) CZqDocRegionImage;
      if (!image) return 1;
      if (!AddPicture(page, m_imageListener, image, left, top, right, bottom)) return 1;
    } else if (kind == APL_KIND_FIGURE) {
      // A figure without drawing data adds nothing.
      if (!record->extInf.figurePr) continue;
      auto* figure = new (std::nothrow) CZqDocRegionFigure;
      if (!figure) return 1;
      figure->SetRect(left, top, right, bottom);
      page->AddRegion(figure);
      zqaplrgn::FigureToDoc(figure, record->extInf.figurePr, record->rect.x, record->rect.y);
    } else {
      auto* text = new (std::nothrow) CZqDocRegionCharacter;
      if (!text) return 1;
      text->SetRect(left, top, right, bottom);
      text->SetDirection(record->attr.direction == 2 ? 0 : 1);
      page->AddRegion(text);
      ConvertCharacterToDoc(doc, text, record);
    }
  }
  return 0;
}
