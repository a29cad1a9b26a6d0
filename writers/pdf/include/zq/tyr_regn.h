// The flat region record: one layout region of the list the engine's flat
// layout function hands out, chained through next. The engine fills the
// rectangle, the kind and the links and never reads `data`, which it leaves
// 0; the caller that recognises the regions stores its result there (text:
// the _TYR_CandInfW chain; table: the TYR_TABLECTL; figure: the figure data)
// before it hands the list to the conversion driver. Field order and widths
// are those of the 32-bit layout (36 bytes, `data` in its reserved bytes
// 16..19); the pointers are native, so the record is larger here.
//
// The one definition for the engine, the driver and the scanner utility.
#pragma once
#include <cstddef>
#include <cstdint>

struct _TYR_RECT;
namespace TYR {
struct tagTYRRegn;
}  // namespace TYR

struct _TYR_REGN {
  TYR::tagTYRRegn* engineList;  // top level: the engine region (the first: the list head); 0 in children
  _TYR_RECT* rect;              // x, y, width, height of the region
  uint32_t reserved8;
  int16_t kind;  // 0 horizontal text, 1 vertical text, 2 picture, 3 table, 4 figure, 5 line; +0x80 white on black
  uint16_t reserved14;
  void* data;         // the caller's result for the region; 0 from the engine
  _TYR_REGN* next;    // next region of the same level
  _TYR_REGN* parent;  // null for a top-level region
  _TYR_REGN* child;   // first child region
};
// The engine region frees the record and the block at its second word.
static_assert(offsetof(_TYR_REGN, rect) == sizeof(void*));
static_assert(offsetof(_TYR_REGN, kind) == 2 * sizeof(void*) + 4);
static_assert(offsetof(_TYR_REGN, data) == 3 * sizeof(void*));
static_assert(offsetof(_TYR_REGN, next) == 4 * sizeof(void*));
static_assert(offsetof(_TYR_REGN, child) == 6 * sizeof(void*));
