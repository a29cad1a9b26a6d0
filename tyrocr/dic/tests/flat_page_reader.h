// Reads a page image file the way a caller of the flat interface reads a
// page: a Japanese engine, the page, the layout, then each text region in
// its direction and each table cell by cell, regions in the order the
// conversion driver writes them (a page of vertical columns in the engine's
// reading order, any other from the top down).
// Used by the end-to-end reading tests and the page benchmark; the engine
// is made and released on the calling thread (a thread holds at most two).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/IEngineFamily.h"
#include "engine/TYRFlat.h"
#include "engine/tesseract/IEngineTess.h"
#include "velko/cand/CandWidthForms.h"
#include "engine/TYRFlatFunctions.h"
#include "jchar/layout/LayoutTypes.h"
#include "jchar/table/TYRTableRecords.h"

namespace renderedpage {

struct FlatReading {
  std::u16string text;  // characters in reading order, line ends left out
  std::u16string written;  // the same as a text layer writes them: half-width where flagged
  std::vector<std::array<int, 5>> boxes;  // code, left, top, width, height of each of text's characters
  std::vector<std::array<int, 5>> regions;  // kind, left, top, width, height of each region the layout found
  int textRegions = 0;
  int tables = 0;
  int cells = 0;
  std::string error;  // empty when every step succeeded
};

// The characters of a flat list; line records (code 0 or a line feed) left
// out. With `written`, also in the forms the half-width flag gives them.
inline void AppendCodes(const _TYR_CandInfW* list, std::u16string* text, std::u16string* written = nullptr) {
  for (; list != nullptr; list = list->next) {
    const auto code = static_cast<char16_t>(list->cand[0].code);
    if (code == 0 || code == 10) continue;
    *text += code;
    if (written == nullptr) continue;
    char16_t half[2] = {code, 0};
    if ((list->flags & TYR_CANDFLAG_HALFWIDTH) != 0) CandWidthForms::ToHalf(code, half);
    *written += half[0];
    if (half[1] != 0) *written += half[1];
  }
}

// The codes and boxes of a flat list's characters, as AppendCodes takes them.
inline void AppendBoxes(const _TYR_CandInfW* list, std::vector<std::array<int, 5>>* boxes) {
  for (; list != nullptr; list = list->next)
    if (list->cand[0].code != 0 && list->cand[0].code != 10)
      boxes->push_back({static_cast<int>(list->cand[0].code), list->x, list->y, list->width, list->height});
}

// The page's width and height from its BMP header (0 when unreadable).
inline bool BmpSize(const std::string& path, int* width, int* height) {
  unsigned char header[26] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  const bool ok = std::fread(header, 1, sizeof header, f) == sizeof header && header[0] == 'B' && header[1] == 'M';
  std::fclose(f);
  if (!ok) return false;
  auto word = [&](int at) {
    return static_cast<int32_t>(header[at] | header[at + 1] << 8 | header[at + 2] << 16 |
                                static_cast<uint32_t>(header[at + 3]) << 24);
  };
  *width = word(18);
  *height = std::abs(word(22));
  return *width > 0 && *height > 0;
}

// Reads the table in the area cell by cell, cells from the top, then from the left.
inline void ReadTable(void* engine, _TYR_RECT* area, FlatReading* r) {
  TYR_TABLECTL* table = nullptr;
  if (const int status = TYRRecogTblStructure(engine, area, &table); status != 0 || table == nullptr) {
    r->error = "table structure: " + std::to_string(status);
    return;
  }
  ++r->tables;
  std::vector<TYR_Cell*> cells;
  if (const _TYR_lineList* rows = table->hLines)
    for (int i = 0; i < rows->count && i < 256; ++i)
      if (const _TYR_lineTable* line = rows->line[i])
        for (int j = 0; j < line->count && j < 128; ++j)
          if (line->seg[j] != nullptr && line->seg[j]->cell != nullptr) cells.push_back(line->seg[j]->cell);
  std::stable_sort(cells.begin(), cells.end(), [](const TYR_Cell* a, const TYR_Cell* b) {
    return a->y + a->height / 2 < b->y ? true : b->y + b->height / 2 < a->y ? false : a->x < b->x;
  });
  for (TYR_Cell* cell : cells) {
    _TYR_CandInfW* list = nullptr;
    const int status = TYRRecogCell(engine, cell, 0, &list);
    if (status == 0) {
      AppendCodes(list, &r->text);
      AppendBoxes(list, &r->boxes);
      ++r->cells;
    }
    TYRFreeCand(engine, list);
  }
  TYRFreeTblInf(engine, table);
}

// Reads the page file through a Japanese engine made for the call. With
// `turned`, the engine first finds the page's orientation and turns it
// upright, and the turn it made is stored there (0 also when no
// orientation is clearly best); `postMode` is the word
// post-processing mode the engine reads with and `language` the engine's
// language id (0x101: Japanese with Latin runs re-read). With
// `latinLoaded`, whether the engine's Latin engine loaded its data for the
// page is stored there.
inline FlatReading ReadThroughFlat(const std::string& path, int* turned = nullptr, int postMode = 0,
                                   int language = TYR_LANG_JAPANESE, bool* latinLoaded = nullptr) {
  FlatReading r;
  int width = 0, height = 0;
  if (!BmpSize(path, &width, &height)) {
    r.error = "unreadable page " + path;
    return r;
  }
  void* engine = nullptr;
  if (const int status = TYRGetEngine(&engine, language, 0, nullptr, nullptr); status != 0 || !engine) {
    r.error = "no engine: " + std::to_string(status);
    return r;
  }
  const std::u16string path16(path.begin(), path.end());  // the test folders' names are ASCII
  _TYR_REGN* regions = nullptr;
  _TYR_RECT whole{0, 0, static_cast<int16_t>(std::min(width, 32767)), static_cast<int16_t>(std::min(height, 32767))};
  int status = postMode != 0 ? TYRSetPostProcMode(engine, postMode) : 0;
  if (status == 0) status = TYRSetBmpFile(engine, path16.c_str(), 1);
  if (status == 0 && turned != nullptr) {
    status = TYRRotateAuto(engine, turned, 1);
    if (status == 256) status = 0;  // no clear orientation: the page is read as it is
    if (*turned == TYR_ROTATE_90 || *turned == TYR_ROTATE_270) std::swap(whole.width, whole.height);
  }
  if (status == 0) status = TYRRecogLayout(engine, &whole, &regions, TYR_LAYOUT_AUTO);
  if (status != 0) {
    r.error = "page or layout: " + std::to_string(status);
  } else {
    // As the conversion driver writes a page: a page mostly of vertical
    // columns in the engine's reading order, any other from the top down.
    std::vector<_TYR_REGN*> order;
    int64_t horizontal = 0, vertical = 0;
    for (_TYR_REGN* region = regions; region != nullptr; region = region->next) {
      order.push_back(region);
      r.regions.push_back({region->kind, region->rect->x, region->rect->y, region->rect->width, region->rect->height});
      const int64_t area = int64_t{region->rect->width} * region->rect->height;
      if (region->kind == layout::kKindHori) horizontal += area;
      if (region->kind == layout::kKindVert) vertical += area;
    }
    if (horizontal >= vertical)
      std::stable_sort(order.begin(), order.end(), [](const _TYR_REGN* a, const _TYR_REGN* b) {
        return a->rect->y < b->rect->y;
      });
    for (_TYR_REGN* region : order) {
      if (region->kind == layout::kKindHori || region->kind == layout::kKindVert) {
        _TYR_CandInfW* list = nullptr;
        // The engine's flag is true for horizontal text.
        if (TYRProcChar(engine, &list, region->rect, region->kind == layout::kKindHori ? 1 : 0) == 0) {
          AppendCodes(list, &r.text, &r.written);
          AppendBoxes(list, &r.boxes);
          ++r.textRegions;
        }
        TYRFreeCand(engine, list);
      } else if (region->kind == layout::kKindTable) {
        ReadTable(engine, region->rect, &r);
      }
    }
  }
  TYRFreeRegion(engine, regions);
  if (latinLoaded != nullptr) {
    auto* native = dynamic_cast<IEngineORG*>(static_cast<TYR::TYREngine*>(engine));
    const auto* latin = native != nullptr ? dynamic_cast<const IEngineTess*>(native->GetLatinEngine()) : nullptr;
    *latinLoaded = latin != nullptr && latin->TessLoaded();
  }
  TYRReleaseEngine(engine);
  return r;
}

}  // namespace renderedpage
