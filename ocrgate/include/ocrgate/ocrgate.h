// Ocrgate: the Shift-JIS face of the engine for older callers. One engine
// per process (g_pEngine, and g_pEngineLat for the English functions)
// stands in for the engine handle; character codes travel as Shift-JIS;
// every function answers a plain status.
//
// Export names: a function exported as "_Name@N" is extern "C" under its
// plain name (the loader layer finds it under the decorated name too);
// the functions whose export names carry their argument types keep C++
// linkage. The library's exports carry the version OCRGATE_1, so that the
// names it shares with the engine library never bind in its place.
//
// Status codes: 0 success (or the engine's status passed through), 2 a bad
// argument, 9 no engine, 0x10000 not supported, 0x7FFFFFFF a failure
// caught by the guard, -1 the end of a dictionary iteration.
#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/export.h"

struct _TYR_RECT;
struct _TYR_CandInf;
struct _APL_REGN;
struct _TYR_MONO_IMAGE_DATA;
struct TYR_TABLECTL;
struct TYR_Cell;
struct tagTYR_IMAGE;
class ITYRUnitTest;
namespace TYR {
struct tagTYRRegn;
}

namespace ocrgate {
constexpr int kOk = 0;
constexpr int kBadArgument = 2;
constexpr int kNoEngine = 9;
constexpr int kUnsupported = 0x10000;
constexpr int kCaught = 0x7FFFFFFF;
constexpr int kIterationEnd = -1;
}  // namespace ocrgate

// The library's process-mode record: 40 bytes, no pointers.
struct _TYR_PROCMODE {
  int32_t size;            // 40 or more: the base flag and reserved byte count
  int32_t sizeClass;       // 1, 3 or 5
  int32_t speedMode;       // 1 set
  int32_t secondDic;
  int32_t italic;
  int32_t ruby;
  int32_t lowResolution;
  int32_t postMode;        // language post-processing mode
  uint8_t cancelLine;
  uint8_t reserved33;
  uint16_t option;         // given out only, 0xFFFF when larger
  uint8_t baseFlag;        // given out only (size 40 or more)
  int8_t reserved0;        // the engine's first reserved int (size 40 or more)
  uint8_t reserved38[2];
};
static_assert(sizeof(_TYR_PROCMODE) == 40);

// Request kinds of TYRRecognition.
constexpr int32_t TYR_REQ_PRINTED = 1;
constexpr int32_t TYR_REQ_HAND = 6;
constexpr int32_t TYR_REQ_PRINTED_BOXES = 0x1006;
constexpr int32_t TYR_REQ_HAND_BOXES = 0x1007;

// One box of a box-row request (24 bytes in the 32-bit layout).
struct _TYR_RECOGBOX {
  int32_t reserved0;
  uint16_t classFlags;
  uint16_t reserved6;
  uint16_t* chars;      // double-byte Shift-JIS characters in byte order
  int16_t count;
  uint8_t reserved[6];
};

// A recognition request; requests form a chain. The field that carries the
// box pointer of the box-row kinds is pointer-sized here.
struct _TYR_RECOGREQ {
  int32_t kind;
  int16_t area[4];          // _TYR_RECT: x, y, width, height
  _TYR_RECOGREQ* next;
  _TYR_CandInf* result;     // out, cleared when the request starts
  intptr_t directionOrBoxes;  // kinds 1, 6: direction (0 horizontal); box kinds: _TYR_RECOGBOX*
  int32_t classOrBoxes;     // kinds 1, 6: class flags; box kinds: i16 count, i16 margin
  uint16_t* chars;          // kinds 1, 6: character list
  int16_t count;
};

// The argument type of TYRGetVersion (not read).
enum __dlltype : int32_t {};

extern "C" {
DLL_EXPORT extern void* g_pEngine;
DLL_EXPORT extern void* g_pEngineLat;
}
