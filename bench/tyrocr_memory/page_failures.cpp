// A page read through the flat interface as the scanner utility reads it
// (layout, each text region, each table cell by cell) while one allocation
// of the reading fails, for every allocation in turn: the check, from
// outside the engine, that a page never comes back as read with less text
// than a clean reading. The program replaces the C heap's allocators
// (malloc, calloc, realloc; a failed one answers null with errno ENOMEM),
// so that every allocation of the reading thread can fail: the engine's
// memory manager, the run-time's operator new and the libraries' own.
//
// usage: tyrocr_memory_page PAGE.bmp [FROM [TO [STEP]]]
// Reads the page cleanly, then with allocation FROM, FROM + STEP, ... TO
// failing (default every allocation of the clean reading), and prints one
// line of figures: how many failed readings answered the memory code 1 (the
// thread's last error 1), how many read exactly as the clean reading, and
// the faults (success with other text, fewer characters among them, another
// code, or a clean reading after a failed one that differs from the first);
// each fault is printed too. Shards run side by side as separate processes.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dic/tests/flat_page_reader.h"
#include "engine/TYRFlat.h"
#include "engine/TYRFlatFunctions.h"
#include "engine/TYRLoadImageFile.h"
#include "jchar/layout/LayoutTypes.h"
#include "jchar/table/TYRTableRecords.h"
#include "velko/image/TYRDib.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {
thread_local long t_failAt = 0;
thread_local long t_calls = 0;
thread_local bool t_failed = false;

bool TakeFailure() {
  ++t_calls;
  if (t_failAt <= 0 || --t_failAt != 0) return false;
  t_failed = true;
  errno = ENOMEM;
  return true;
}
void FailAt(long nth) {
  t_failAt = nth;
  t_calls = 0;
  t_failed = false;
}
}  // namespace

// Exported (the build hides symbols by default), so that the libraries'
// calls bind to them.
#define FAILING_EXPORTED __attribute__((visibility("default")))
extern "C" {
FAILING_EXPORTED void* malloc(size_t size) { return TakeFailure() ? nullptr : __libc_malloc(size); }
FAILING_EXPORTED void* calloc(size_t count, size_t size) { return TakeFailure() ? nullptr : __libc_calloc(count, size); }
FAILING_EXPORTED void* realloc(void* block, size_t size) { return TakeFailure() ? nullptr : __libc_realloc(block, size); }
}

namespace {
using renderedpage::AppendCodes;

struct PageReading {
  int status = 0;  // the first call's that did not answer 0
  std::u16string text;
};

size_t Characters(const std::u16string& text) { return text.size(); }

// The page as the scanner utility reads it; stops at the first failure.
// Allocates nothing of its own (its allocations would fail too): the text
// goes into room reserved before, the cells into a fixed array.
void Read(void* engine, int width, int height, PageReading* r) {
  static TYR_Cell* cells[256 * 128];
  r->status = 0;
  r->text.clear();
  _TYR_REGN* regions = nullptr;
  _TYR_RECT whole{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
  r->status = TYRRecogLayout(engine, &whole, &regions, TYR_LAYOUT_AUTO);
  for (_TYR_REGN* region = regions; r->status == 0 && region != nullptr; region = region->next) {
    if (region->kind == layout::kKindHori || region->kind == layout::kKindVert) {
      _TYR_CandInfW* list = nullptr;
      r->status = TYRProcChar(engine, &list, region->rect, region->kind == layout::kKindHori ? 1 : 0);
      AppendCodes(list, &r->text);
      TYRFreeCand(engine, list);
    } else if (region->kind == layout::kKindTable) {
      TYR_TABLECTL* table = nullptr;
      r->status = TYRRecogTblStructure(engine, region->rect, &table);
      size_t n = 0;
      if (r->status == 0 && table != nullptr && table->hLines != nullptr)
        for (int i = 0; i < table->hLines->count && i < 256; ++i)
          if (const _TYR_lineTable* line = table->hLines->line[i])
            for (int j = 0; j < line->count && j < 128; ++j)
              if (line->seg[j] != nullptr && line->seg[j]->cell != nullptr) cells[n++] = line->seg[j]->cell;
      for (size_t k = 0; r->status == 0 && k < n; ++k) {
        _TYR_CandInfW* list = nullptr;
        r->status = TYRRecogCell(engine, cells[k], 0, &list);
        AppendCodes(list, &r->text);
        TYRFreeCand(engine, list);
      }
      if (table != nullptr) TYRFreeTblInf(engine, table);
    }
  }
  TYRFreeRegion(engine, regions);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PAGE.bmp [FROM [TO [STEP]]]\n", argv[0]);
    return 2;
  }
  if (std::getenv("TYR_DICT_DIR") == nullptr) setenv("TYR_DICT_DIR", TYR_SHIPPED_DIC_DIR, 1);
  int width = 0, height = 0;
  if (!renderedpage::BmpSize(argv[1], &width, &height) || width > 32767 || height > 32767) {
    std::fprintf(stderr, "not a page: %s\n", argv[1]);
    return 2;
  }
  void* engine = nullptr;
  if (TYRGetEngine(&engine, TYR_LANG_JAPANESE, 0, nullptr, nullptr) != 0) return 2;
  const std::string path = argv[1];
  const std::u16string path16(path.begin(), path.end());
  BITMAPINFOHEADER* dib = nullptr;
  if (TYRLoadImageEx(engine, path16.c_str(), 0, &dib, nullptr) != 0 || dib == nullptr) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  // Each reading starts with the page set anew, as a caller's page does
  // (the engine keeps what it learns of a page until the next is set).
  const unsigned char* bits = GetDIBBitsPtr(dib);
  auto page = [&] { return TYRSetBmp(engine, dib, bits) == 0; };
  if (!page()) return 2;
  constexpr size_t kRoom = 1 << 20;  // characters a reading may hold without allocating
  PageReading clean, r, again;
  for (PageReading* p : {&clean, &r, &again}) p->text.reserve(kRoom);
  FailAt(0);
  Read(engine, width, height, &clean);
  const long allocations = t_calls;
  if (clean.status != 0) {
    std::fprintf(stderr, "the clean reading answered %d\n", clean.status);
    return 2;
  }
  const long from = argc > 2 ? std::atol(argv[2]) : 1;
  const long to = argc > 3 ? std::min(std::atol(argv[3]), allocations) : allocations;
  const long step = argc > 4 ? std::max(std::atol(argv[4]), 1L) : 1;
  long failed = 0, answered = 0, same = 0, fewer = 0, other = 0, codes = 0, after = 0;
  for (long at = from; at <= to; at += step) {
    if (!page()) return 2;
    TYRResetLastExNo(nullptr);
    FailAt(at);
    Read(engine, width, height, &r);
    const bool met = t_failed;
    FailAt(0);
    const int lastError = TYRGetLastExNo(nullptr);
    if (!met && r.status == 0 && r.text == clean.text) continue;  // fewer allocations this time
    ++failed;
    if (r.status == 0 && r.text == clean.text) {
      ++same;
      continue;
    }
    if (r.status == 0) {
      const bool less = Characters(r.text) < Characters(clean.text);
      ++(less ? fewer : other);
      std::printf("allocation %ld: read as success with %zu characters (clean: %zu)\n", at, Characters(r.text),
                  Characters(clean.text));
      continue;
    }
    if (r.status != 1 || lastError != 1) {
      ++codes;
      std::printf("allocation %ld: answered %d, last error %d\n", at, r.status, lastError);
      continue;
    }
    ++answered;
    Read(engine, width, height, &again);  // on the page as the failed reading left it
    if (again.status != 0 || again.text != clean.text) {
      ++after;
      std::printf("allocation %ld: the clean reading after it answered %d with %zu characters\n", at, again.status,
                  Characters(again.text));
    }
  }
  std::printf("%s: %zu characters, %ld allocations; allocations %ld..%ld step %ld: %ld failed readings, %ld answered 1, "
              "%ld read as the clean reading; faults: %ld read as success with fewer characters, %ld with other "
              "text, %ld other codes, %ld clean readings after a failure that differ\n",
              argv[1], Characters(clean.text), allocations, from, to, step, failed, answered, same, fewer, other, codes,
              after);
  TYRFreeBmp(engine, dib);
  TYRReleaseEngine(engine);
  return fewer + other + codes + after == 0 ? 0 : 1;
}
