// Model to records: one region record per region of a model page, with
// attributes, display attributes and, for text, a candidate chain. The
// list belongs to the converter until GetAplrgn detaches it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "aplrgn_internal.h"
#include "platform/codepage.h"
#include "zqaplrgn/zq_aplrgn.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/line.h"
#include "zqdocument/page.h"
#include "zqdocument/region.h"
#include "zqdocument/table.h"

namespace zqaplrgn {

// ZqDocToAplrgn walks the regions of a page and appends a zeroed record to m_list for each, then
// fills in rectangle, resolution, attributes, display attributes and finally the text or table
// content. The order matters: ConvertDispToRgn copies the direction that ConvertAttrToRgn has set,
// and clears the face and size that TextToCandidates writes afterwards. A record is linked before
// it is filled, so a failure at any step can release everything through m_list.
int ToInt(double v) {
  // Casting NaN or an out-of-range double to int is undefined, so those values are dealt with
  // before the cast. 12.9 gives 12 and -2.7 gives -2.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(v);
}

namespace {

// The code page 932 code of a UTF-16 unit; control codes become a space.
uint16_t AnsiCode(char16_t unit) {
  std::string bytes = platform::Utf16ToCp932(std::u16string(1, unit));
  uint16_t code = 0;
  if (bytes.size() >= 2) {
    // The lead byte goes into the high half: bytes 0x82 0xA0 give 0x82A0.
    code = static_cast<uint16_t>((static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1]));
  } else if (bytes.size() == 1) {
    code = static_cast<uint8_t>(bytes[0]);
  }
  // An empty conversion leaves code 0 and also ends up as a space. A line feed stored as a
  // character becomes one too, so code 10 in a chain comes only from the separators between lines.
  if (code < 32 || code == 127) code = 32;
  return code;
}

// A zeroed candidate record appended to the chain.
_TYR_CandInf* AppendRecord(CZqAplrgn& conv, _TYR_CandInf** first, _TYR_CandInf** tail) {
  auto* rec = static_cast<_TYR_CandInf*>(conv.AllocMemory(sizeof(_TYR_CandInf)));
  if (!rec) return nullptr;
  // A memory listener may hand out memory that is not cleared, and the null next is what ends the
  // chain.
  std::memset(rec, 0, sizeof *rec);
  if (*tail) (*tail)->next = rec;
  *tail = rec;
  // Every record joins the region's chain, a leading line feed included,
  // so that nothing made is left outside it.
  if (!*first) *first = rec;
  return rec;
}

}  // namespace

int TextToCandidates(CZqAplrgn& conv, CZqDocDocument* doc, CZqDocRegionCharacter* region, _APL_DISPATTR* disp,
                     _TYR_CandInf** first, _TYR_CandInf** tail) {
  const int lines = region->GetLineCount();
  for (int i = 0; i < lines; ++i) {
    // Separators stand between lines only: three lines give two line feeds. An empty or null line
    // still gets its separator, so the line count is kept.
    if (i > 0) {
      _TYR_CandInf* lf = AppendRecord(conv, first, tail);
      if (!lf) return 1;
      lf->cand[0].code = 10;
    }
    CZqDocLine* line = region->GetLine(i);
    if (!line) continue;
    CRect box = conv.toRgnLine(line);
    for (int k = 0; k < line->GetCharacterCount(); ++k) {
      CZqDocCharacter* ch = line->GetCharacter(k);
      if (!ch) continue;
      COLORREF color = 0;
      int32_t size = 0;
      std::string face;
      uint32_t effects = 0;
      int fontIndex = ch->GetFont();
      // A character without a valid font index keeps colour, size and effects 0 and an empty face,
      // and leaves the display attributes as they were.
      if (fontIndex >= 0 && fontIndex < doc->GetFontCount()) {
        CZqDocFont* font = doc->GetFont(fontIndex);
        color = font->GetFontColor();
        // Points become tenths of a point: 10.5 is stored as 105.
        size = ToInt(static_cast<double>(font->GetFontSize()) * 10);
        face = FaceField(font->GetFontName());
        effects = (font->IsItalic() ? 0x2u : 0u) | (font->IsStrikeOut() ? 0x8u : 0u);
        // Each character with a valid font overwrites these two, so the last one decides the face
        // and size in the display attributes.
        SetFaceField(disp->faceName, face);
        disp->fontSize = size;
      }
      _TYR_CandInf* rec = AppendRecord(conv, first, tail);
      if (!rec) return 1;
      double left, top, right, bottom;
      ch->GetRect(left, top, right, bottom);
      rec->x = static_cast<int16_t>(ToInt(left));
      rec->y = static_cast<int16_t>(ToInt(top));
      // The difference is taken before the cut: left 10.6 and right 20.4 give x 10 and width 9.
      rec->width = static_cast<int16_t>(ToInt(right - left));
      rec->height = static_cast<int16_t>(ToInt(bottom - top));
      rec->cand[0].code = AnsiCode(ch->GetCode());
      rec->flags = 0x8000;
      rec->color = color;
      rec->fontSize = size;
      SetFaceField(rec->faceName, face);
      rec->effects = effects;
      // Every character of a line carries the same box, that of the whole line.
      rec->x2 = static_cast<int16_t>(box.left);
      rec->y2 = static_cast<int16_t>(box.top);
      // The subtraction is done in 64 bits because box edges at opposite ends of the int range
      // would overflow an int.
      rec->width2 = static_cast<int16_t>(static_cast<int64_t>(box.right) - box.left);
      rec->height2 = static_cast<int16_t>(static_cast<int64_t>(box.bottom) - box.top);
    }
  }
  if (lines > 0) {
    disp->charSpacing = ToInt(region->GetCharSpace());
    disp->lineSpacing = ToInt(region->GetLineSpace());
  }
  return 0;
}

}  // namespace zqaplrgn

CRect CZqAplrgn::toRgnLine(CZqDocLine* line) {
  // The start values are inverted so that the first character replaces them. A null line or one
  // without characters returns them unchanged, as a box whose right is less than its left;
  // TextToCandidates writes no character record for such a line.
  double left = 99999, top = 99999, right = -99999, bottom = -99999;
  for (int k = 0; line && k < line->GetCharacterCount(); ++k) {
    CZqDocCharacter* ch = line->GetCharacter(k);
    if (!ch) continue;
    double l, t, r, b;
    ch->GetRect(l, t, r, b);
    left = std::min(left, l);
    top = std::min(top, t);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
  using zqaplrgn::ToInt;
  return CRect(ToInt(left), ToInt(top), ToInt(right), ToInt(bottom));
}

int CZqAplrgn::ConvertAttrToRgn(_APL_REGN* record, CZqDocRegion* region) {
  _APL_ATTRBLOCK& a = record->attr;
  a.kind = m_attrTemplate.kind;
  a.attrCode = m_attrTemplate.attrCode;
  a.direction = m_attrTemplate.direction;
  a.attrWord = m_attrTemplate.attrWord;
  std::memcpy(a.charSettings, m_attrTemplate.charSettings, sizeof a.charSettings);
  a.runFlag = m_attrTemplate.runFlag;
  // The template's kind and direction are replaced in every branch; the other attributes stay as
  // copied.
  switch (region->GetType()) {
    case CZqDocRegion::Character: {
      auto* text = static_cast<CZqDocRegionCharacter*>(region);
      a.kind = APL_KIND_TEXT;
      // AplrgnToZqDoc does the reverse: 2 becomes direction 0 and anything else becomes 1.
      a.direction = text->GetDirection() == 0 ? 2 : 1;
      break;
    }
    case CZqDocRegion::Table:
      a.kind = APL_KIND_TABLE;
      a.direction = 1;
      break;
    // Every region that is neither text nor table is recorded as a picture.
    default:
      a.kind = APL_KIND_PICTURE;
      a.direction = 1;
      break;
  }
  return 0;
}

int CZqAplrgn::ConvertDispToRgn(_APL_REGN* record) {
  _APL_DISPATTR& d = record->dispAttr;
  d.direction = record->attr.direction;
  // Line types and widths, attribute codes, face, size and style.
  std::memset(reinterpret_cast<char*>(&d) + offsetof(_APL_DISPATTR, lineType), 0,
              offsetof(_APL_DISPATTR, reserved64) - offsetof(_APL_DISPATTR, lineType));
  d.color = 0;
  return 0;
}

int CZqAplrgn::ConvertCharacterToRgn(_APL_REGN* record, _TYR_CandInf** tail, CZqDocDocument* doc,
                                     CZqDocRegion* region) {
  if (!record || !tail || !doc || !region || region->GetType() != CZqDocRegion::Character) return 0;
  // An existing chain is continued, so *tail must be its last record, or null when recogPr is
  // null.
  auto* first = static_cast<_TYR_CandInf*>(record->recogPr);
  int result = zqaplrgn::TextToCandidates(*this, doc, static_cast<CZqDocRegionCharacter*>(region), &record->dispAttr,
                                          &first, tail);
  // Stored even after a failure, so that FreeAplrgn can reach the part of the chain already made.
  record->recogPr = first;
  return result;
}

int CZqAplrgn::ZqDocToAplrgn(CZqDocDocument* doc, int pageIndex) {
  if (!doc) return 1;
  CZqDocPage* page = doc->GetPage(pageIndex);
  if (!page) return 1;
  const int xRes = page->GetXResolution(), yRes = page->GetYResolution();
  const double width = page->GetPageWidth(), height = page->GetPageHeight();
  const int count = page->GetRegionCount();

  _APL_REGN* last = m_list;
  // New records go behind those already held, so calls for several pages build one list unless
  // InitAplrgn comes between. The guard ends the walk on a cyclic list.
  for (int guard = 0; last && last->next && guard < zqaplrgn::kMaxRegions; ++guard) last = last->next;
  auto fail = [this](int code) {
    // This drops the whole held list, records of earlier calls included. A detached list is left
    // to its owner.
    if (!m_detached) FreeAplrgn(&m_list);
    return code;
  };
  for (int i = 0; i < count; ++i) {
    CZqDocRegion* region = page->GetRegion(i);
    if (!region) continue;
    double left, top, right, bottom;
    region->GetRect(left, top, right, bottom);
    // Edges are kept at the last pixel of the page: with width 1000, a right edge of 1000 becomes
    // 999, and a left edge of 100 then gives a record width of 899.
    if (right >= width) right = width - 1;
    if (bottom >= height) bottom = height - 1;

    auto* rec = static_cast<_APL_REGN*>(newAPL_REGN());
    if (!rec) return fail(1);
    // newAPL_REGN does not promise cleared memory, and next and recogPr must be null before the
    // record joins the list.
    std::memset(rec, 0, sizeof *rec);
    if (last) {
      last->next = rec;
    } else {
      m_list = rec;
    }
    last = rec;

    using zqaplrgn::ToInt;
    rec->rect.x = static_cast<int16_t>(ToInt(left));
    rec->rect.y = static_cast<int16_t>(ToInt(top));
    rec->rect.width = static_cast<int16_t>(ToInt(right - left));
    rec->rect.height = static_cast<int16_t>(ToInt(bottom - top));
    rec->xRes = static_cast<int16_t>(xRes);
    rec->yRes = static_cast<int16_t>(yRes);
    ConvertAttrToRgn(rec, region);
    ConvertDispToRgn(rec);

    int result = 0;
    if (region->GetType() == CZqDocRegion::Character) {
      // Each text region starts its own chain; the null tail matches the null recogPr of the new
      // record.
      _TYR_CandInf* tail = nullptr;
      result = ConvertCharacterToRgn(rec, &tail, doc, region);
    } else if (region->GetType() == CZqDocRegion::Table) {
      result = zqaplrgn::TableToRgn(*this, doc, static_cast<CZqDocRegionTable*>(region), rec);
    }
    if (result != 0) return fail(result);
  }
  return 0;
}
