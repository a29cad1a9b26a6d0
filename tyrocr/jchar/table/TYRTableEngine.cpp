// Table engine object: creation, the current table, freeing of results and
// the table error.
#include "jchar/table/TYRTableEngine.h"

#include <cstdlib>
#include <new>

#include "jchar/table/TYRCellLists.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

// Creates engines and releases the table results they hand out. A result is a tree: the table
// holds vertical and horizontal line lists, each line holds segments, and the cells are freed
// through the horizontal segments. DestroyTbl therefore frees children before the block that
// points to them. Destroying an engine frees no table.
ITYRTableEngine::~ITYRTableEngine() = default;

ITYRTableEngine* ITYRTableEngine::Create(IMem* mem) {
  try {
    return new (mem) TYRTableEngine(mem);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

TYRTableEngine::TYRTableEngine(IMem* mem) : m_pMem(mem != nullptr ? mem : GetMemory()) {}

TYRTableEngine::~TYRTableEngine() = default;

void* TYRTableEngine::Alloc(size_t size) {
  // MemAlloc takes an unsigned: where that has 32 bits, a request of 0x100000010 bytes would
  // otherwise shrink to 16.
  if (size > 0x7FFFFFFFu) throw TYRException(1, u"TYRTableEngine::Alloc");
  if (m_pMem != nullptr) return m_pMem->MemAlloc(static_cast<unsigned>(size));
  // Zero becomes one byte because calloc may return null for an empty request, which would look
  // like exhaustion.
  void* p = std::calloc(1, size == 0 ? 1 : size);
  if (p == nullptr) throw TYRBadAlloc();
  return p;
}

const TYR_TABLECTL* TYRTableEngine::SetTblInf(TYR_TABLECTL* table) {
  const TYR_TABLECTL* old = m_pTable;
  m_pTable = table;
  return old;
}

void TYRTableEngine::FreeTblInf(TYR_TABLECTL* table) {
  if (table == nullptr) return;
  DestroyTbl(table);
  if (table == m_pTable) m_pTable = nullptr;
}

void TYRTableEngine::ClearTblInf() {
  if (m_pTable == nullptr) return;
  DestroyTbl(m_pTable);
  m_pTable = nullptr;
}

void ClearlTable(_TYR_lineTable* line) {
  if (line == nullptr) return;
  for (int i = 0; i < line->count && i < kTYRMaxSegments; ++i) {
    TYR_line* seg = line->seg[i];
    if (seg == nullptr) continue;
    if (seg->cell != nullptr) {
      // Must precede freeing the cell: the registry finds shared lists by the cell's address and
      // would keep entries for a dead cell.
      TYRFreeCellLists(seg->cell);
      TYR2MemFree(seg->cell);
    }
    TYR2MemFree(seg);
  }
  TYR2MemFree(line);
}

void ITYRTableEngine::DestroyTbl(TYR_TABLECTL* table) {
  if (table == nullptr) return;
  TYR2MemFree(table->alone);
  table->alone = nullptr;
  table->aloneCount = 0;
  if (_TYR_lineList* v = table->vLines) {
    for (int i = 0; i < v->count && i < kTYRMaxLines; ++i) {
      _TYR_lineTable* line = v->line[i];
      if (line == nullptr) continue;
      // Frees the segments alone; cells are left to ClearlTable on the horizontal lines.
      for (int k = 0; k < line->count && k < kTYRMaxSegments; ++k) TYR2MemFree(line->seg[k]);
      TYR2MemFree(line);
    }
    TYR2MemFree(v);
  }
  if (_TYR_lineList* h = table->hLines) {
    for (int i = 0; i < h->count && i < kTYRMaxLines; ++i) ClearlTable(h->line[i]);
    TYR2MemFree(h);
  }
  TYR2MemFree(table);
}

void TYRTBF_TableError(int code) {
  throw TYRExceptionJump(code, u"TYRTBF_TableError", "jchar\\table\\structty", 108);
}
