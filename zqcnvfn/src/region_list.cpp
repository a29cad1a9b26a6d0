// Building and freeing the region records of a page.
#include "region_list.h"

#include <cstring>

#include "cnv_engine.h"
#include "job_table.h"
#include "platform/codepage.h"
#include "platform/global_memory.h"

namespace zqcnv {

// "ＭＳ ゴシック"
const char kDefaultFaceName[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

// GHND memory is movable and zeroed, so the handle is locked to get a fixed address. Callers keep
// only that address, and FreeGlobal finds the handle again from it.
void* AllocGlobal(size_t bytes) {
  HGLOBAL h = ::GlobalAlloc(GHND, bytes);
  return h != nullptr ? ::GlobalLock(h) : nullptr;
}

// Takes the address AllocGlobal returned. Null is accepted, so FreeTableBlock can pass on pointers
// that were never set.
void FreeGlobal(void* p) {
  if (p == nullptr) return;
  HGLOBAL h = ::GlobalHandle(p);
  if (h == nullptr) return;
  ::GlobalUnlock(h);
  ::GlobalFree(h);
}

char16_t* MultiToWide(char16_t* destination, const char* text, int units, unsigned codePage) {
  if (destination == nullptr || text == nullptr || units <= 0) return nullptr;
  // The length -1 means the text ends at its zero, and that zero is converted too: four characters
  // of one unit each need units to be at least 5.
  if (platform::MultiByteToWideChar(codePage, 0, text, -1, destination, units) == 0) {
    destination[0] = 0;
    return nullptr;
  }
  return destination;
}

namespace {

// Record kind and writing direction of an engine kind.
struct KindRule {
  int16_t kind;
  int16_t direction;
};

// Direction 1 is horizontal, 2 vertical, and 0 goes with kinds that hold no text. Engine kind 4 is
// a figure only when it brings data; with null it becomes a picture, as does a kind not listed,
// such as 2.
KindRule RuleOf(int16_t engineKind, const void* data) {
  switch (engineKind) {
    case 0: return {APL_KIND_TEXT, 1};
    case 1: return {APL_KIND_TEXT, 2};
    case 3: return {APL_KIND_TABLE, 1};
    case 4: return data != nullptr ? KindRule{APL_KIND_FIGURE, 0} : KindRule{APL_KIND_PICTURE, 0};
    default: return {APL_KIND_PICTURE, 0};  // pictures, lines, white-on-black text
  }
}

// Fills one record from an engine region; the record is already linked.
void FillRecord(_APL_REGN* r, const _TYR_RECT& rect, int16_t engineKind, void* data, int xDpi, int yDpi,
                const CharSettings& settings) {
  r->rect = _APL_RECT16{rect.x, rect.y, rect.width, rect.height};
  r->reserved16 = 1;
  const KindRule rule = RuleOf(engineKind, data);
  r->attr.kind = rule.kind;
  r->attr.direction = rule.direction;
  r->dispAttr.direction = rule.direction;
  r->xRes = static_cast<int16_t>(xDpi);
  r->yRes = static_cast<int16_t>(yDpi);
  // Copies at most one byte less than the field holds; the terminating zero is there already
  // because the record came from zeroed memory.
  std::strncpy(r->dispAttr.faceName, kDefaultFaceName, sizeof r->dispAttr.faceName - 1);

  ICnvEngine& engine = CnvEngine();
  TYR::TYREngine* handle = ThreadEngine();
  if (rule.kind == APL_KIND_TABLE) {
    const auto* table = static_cast<const TYR_TABLECTL*>(data);
    MakeTableBlock(r, table, &r->extInf.tablePr, settings);  // a failure leaves the table without its block
    // Borrowed from the engine, unlike the chain that a text record keeps in the same field.
    // FreeRegionList therefore looks at the kind before it frees recogPr.
    r->recogPr = data;
    int size = r->dispAttr.fontSize, spacing = r->dispAttr.charSpacing, lines = r->dispAttr.lineSpacing;
    engine.GetFontSize(handle, &size, &spacing, &lines);
    r->dispAttr.fontSize = size;
    r->dispAttr.charSpacing = spacing;
    r->dispAttr.lineSpacing = lines;
  } else if (rule.kind == APL_KIND_TEXT) {
    // The chain goes into the linked record before anything else is called, so it can be reached
    // from the list even if a later step throws.
    _TYR_CandInf* chain = ConvertCandidates(data);
    r->recogPr = chain;
    _TYR_RECT box = rect;
    engine.CalcFontSizeA(handle, chain, &box, engineKind == 0);
    int size = 0, spacing = 0, lines = 0;
    engine.GetFontSize(handle, &size, &spacing, &lines);
    // The type size from the lines' height, for every script; the engine's
    // where no line has a character.
    const int measured = LineHeightFontSize(chain, engineKind == 0, engineKind == 0 ? yDpi : xDpi);
    r->dispAttr.fontSize = measured > 0 ? measured : size;
    SetChainFontSize(chain, r->dispAttr.fontSize);
    r->dispAttr.charSpacing = spacing;
    r->dispAttr.lineSpacing = lines;
    // Conversion changes character codes, and the measuring above judges sizes by what each
    // character's glyph covers, so it comes after the measuring.
    ConvertZenHan(chain, r->attr.charSettings, settings.data());
  } else if (rule.kind == APL_KIND_FIGURE) {
    r->extInf.figurePr = static_cast<const uint8_t*>(data);
  }
}

// Makes the records of a list of (rectangle, kind, data) regions.
template <typename Walk>
int BuildList(_APL_REGN** out, Walk&& walk, int xDpi, int yDpi, const CharSettings& settings) {
  *out = nullptr;
  _APL_REGN* last = nullptr;
  int result = 0;
  walk([&](const _TYR_RECT& rect, int16_t kind, void* data, bool inFigure) {
    // The walk has no way to stop early; once memory has run out, the remaining regions are passed
    // over here.
    if (result != 0) return;
    auto* r = static_cast<_APL_REGN*>(AllocGlobal(sizeof(_APL_REGN)));
    if (r == nullptr) {
      result = ZQCNV_ERR_MEMORY;
      return;
    }
    // Kept so that the new record can be unlinked again if its text is rejected.
    _APL_REGN* before = last;
    (last != nullptr ? last->next : *out) = r;
    last = r;
    // Filling comes after linking, so an exception here leaves the record and what it owns on the
    // caller's list.
    FillRecord(r, rect, kind, data, xDpi, yDpi, settings);
    // Text inside a figure that does not read as printed words was read
    // off the drawing's strokes.
    if (inFigure && r->attr.kind == APL_KIND_TEXT && !ReadsAsPrintedWords(*r)) {
      (before != nullptr ? before->next : *out) = nullptr;
      // The next record must be linked behind the one before the dropped record: with A, B, C and
      // B rejected, the list becomes A, C. B's next is still null, so FreeRegionList frees B
      // alone.
      last = before;
      FreeRegionList(r);
    }
  });
  return result;
}

}  // namespace

// With the class interface, data is already an engine list and is left to its owner. Otherwise a
// temporary engine list is made from the UTF-16 chain and freed here once the Shift-JIS chain
// exists.
_TYR_CandInf* ConvertCandidates(void* data) {
  if (data == nullptr) return nullptr;
  ICnvEngine& engine = CnvEngine();
  if (ThreadInterfaceKind() == kClassInterface)
    return engine.CreateCandInfListA(static_cast<const TYR::tagITYRCandInf*>(data), false);
  TYR::TYREngine* handle = ThreadEngine();
  TYR::tagITYRCandInf* list = engine.CreateCandInfList(handle, static_cast<_TYR_CandInfW*>(data));
  if (list == nullptr) return nullptr;
  _TYR_CandInf* chain = nullptr;
  // The temporary list must also be freed when the conversion throws; the exception then goes on
  // to the caller.
  try {
    chain = engine.CreateCandInfListA(list, false);
  } catch (...) {
    engine.FreeCandInf(handle, list);
    throw;
  }
  engine.FreeCandInf(handle, list);
  return chain;
}

int MakeRegionList(_APL_REGN** out, const _TYR_FlatRegn* list, int xDpi, int yDpi, const CharSettings& settings) {
  auto walk = [list](auto&& visit) {
    for (const _TYR_FlatRegn* f = list; f != nullptr; f = f->next) {
      // A region without a rectangle still gets a record, with an empty rectangle at the origin,
      // so list order is kept.
      _TYR_RECT rect = f->rect != nullptr ? *f->rect : _TYR_RECT{0, 0, 0, 0};
      // Flat regions are never marked as lying in a figure, so BuildList drops none of their text.
      visit(rect, f->kind, f->data, false);
    }
  };
  return BuildList(out, walk, xDpi, yDpi, settings);
}

int MakeRegionListEx(_APL_REGN** out, const std::vector<ConvRegion>& list, int xDpi, int yDpi,
                     const CharSettings& settings) {
  auto walk = [&list](auto&& visit) {
    for (const ConvRegion& c : list) visit(c.rect, c.kind, c.data, c.inFigure);
  };
  return BuildList(out, walk, xDpi, yDpi, settings);
}

void SetChainFontSize(_TYR_CandInf* chain, int tenths) {
  for (_TYR_CandInf* c = chain; c != nullptr; c = c->next) c->fontSize = tenths;
}

// The record covers the image from the origin, or is empty when image is null. As a picture it
// owns nothing further, and FreeRegionList frees just the record.
_APL_REGN* MakePageRegion(const BITMAPINFOHEADER* image, int xDpi, int yDpi) {
  auto* r = static_cast<_APL_REGN*>(AllocGlobal(sizeof(_APL_REGN)));
  if (r == nullptr) return nullptr;
  r->rect.width = static_cast<int16_t>(image != nullptr ? image->biWidth : 0);
  r->rect.height = static_cast<int16_t>(image != nullptr ? image->biHeight : 0);
  r->attr.kind = APL_KIND_PICTURE;
  r->reserved16 = 1;
  r->xRes = static_cast<int16_t>(xDpi);
  r->yRes = static_cast<int16_t>(yDpi);
  return r;
}

void FreeRegionList(_APL_REGN* head) {
  ICnvEngine& engine = CnvEngine();
  TYR::TYREngine* handle = ThreadEngine();
  while (head != nullptr) {
    // Read before the record is freed, since the link lies inside it.
    _APL_REGN* next = head->next;
    if (head->attr.kind == APL_KIND_TABLE) {
      if (_APL_TABLE* block = head->extInf.tablePr) {
        // Cells lie in one array of rows times columns, so 3 rows of 4 columns give 12 chains to
        // free. Without an array the count is 0 and the loop is skipped.
        const int cells = block->cellPr != nullptr ? block->rows * block->columns : 0;
        for (int i = 0; i < cells; ++i) {
          // Each cell owns its chain, and FreeTableBlock frees only memory blocks, so the chains
          // must go first.
          engine.FreeCand(handle, block->cellPr[i].recogPr);
          block->cellPr[i].recogPr = nullptr;
        }
        FreeTableBlock(block);
      }
    } else if (head->attr.kind == APL_KIND_TEXT) {
      engine.FreeCand(handle, static_cast<_TYR_CandInf*>(head->recogPr));
    }
    FreeGlobal(head);
    head = next;
  }
}

// Frees the two arrays before the block that holds their addresses. The cells' chains are left to
// the caller.
void FreeTableBlock(_APL_TABLE* block) {
  if (block == nullptr) return;
  FreeGlobal(block->lines);
  FreeGlobal(block->cellPr);
  FreeGlobal(block);
}

}  // namespace zqcnv
