// The flat candidate record: one recognised character with up to ten
// candidate codes, chained into a line through its next pointer. The
// Shift-JIS twin (_TYR_CandInf) and the UTF-16 twin (_TYR_CandInfW) share
// one layout; only the meaning of the codes differs. The records are made by
// the engine and owned by whoever received the chain until it frees it.
// Field order and widths are those of the 32-bit layout (172 bytes); the
// pointers are native, so the record is larger here.
#pragma once
#include <cstddef>
#include <cstdint>

struct _TYR_CandCode {
  uint16_t code;   // Shift-JIS (lead byte high) or UTF-16; 0 ends the list
  uint16_t value;  // score
  uint16_t spare;  // 0
};
static_assert(sizeof(_TYR_CandCode) == 6);

inline constexpr int TYR_CAND_MAX = 10;
inline constexpr uint16_t TYR_CANDFLAG_HALFWIDTH = 0x2000;
inline constexpr uint16_t TYR_CANDFLAG_FULLWIDTH = 0x4000;

struct _TYR_CandInf {
  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
  _TYR_CandCode cand[TYR_CAND_MAX];
  uint16_t flags0;  // reserved flag word
  uint16_t flags;   // 0x2000 half-width, 0x4000 full-width
  uint16_t count;
  uint16_t reserved74;
  _TYR_CandInf* next;
  uint32_t reserved80;
  uint32_t valueA;
  uint32_t valueB;
  uint32_t color;     // COLORREF 0x00BBGGRR
  int32_t fontSize;   // estimated font size in pixels
  char faceName[32];  // at most 31 characters
  uint32_t effects;   // 0x1 bold, 0x2 italic, 0x4 underline, 0x8 strike-out
  uint32_t valueC;
  int16_t x2;         // second box: the character's line
  int16_t y2;
  int16_t width2;
  int16_t height2;
  void* engineRecord;
  uint8_t reserved[20];
};

// The fields before the first pointer keep their 32-bit offsets.
static_assert(offsetof(_TYR_CandInf, cand) == 8 && offsetof(_TYR_CandInf, flags) == 70 &&
              offsetof(_TYR_CandInf, count) == 72);

// The UTF-16 twin has the same layout.
using _TYR_CandInfW = _TYR_CandInf;
