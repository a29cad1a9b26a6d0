// Value types of the engine interface: the language ids and what they
// choose, the size classes of the process mode and the largest page side
// each allows, the language post-processing modes, the kana kinds, the
// alignment results, the four document corners and the process mode record
// that every new engine is configured from.
#pragma once
#include <cstddef>
#include <cstdint>

#include "jchar/layout/LayoutTypes.h"  // tagTYRLayoutMode
#include "velko/image/TYRImageTypes.h" // tagTYRImageFileType, tagTYRRotateDirection

// Language ids (32-bit signed). 0 has no language; 1 to 4 are the native
// languages; 5 to 255 are Tesseract languages; 256 to 1281 a native
// language in the low byte with options in the second; 0x10000 and above
// the ABBYY engine for the id minus 0x10000.
using tagTYRLanguageID = int32_t;  // the same alias as the dictionary core's
constexpr tagTYRLanguageID TYR_LANG_NONE = 0;
constexpr tagTYRLanguageID TYR_LANG_JAPANESE = 1;
constexpr tagTYRLanguageID TYR_LANG_CHINESE_TRADITIONAL = 2;
constexpr tagTYRLanguageID TYR_LANG_CHINESE_SIMPLIFIED = 3;
constexpr tagTYRLanguageID TYR_LANG_KOREAN = 4;
constexpr tagTYRLanguageID TYR_LANG_TESS_FIRST = 5;
constexpr tagTYRLanguageID TYR_LANG_TESS_LAST = 255;
constexpr tagTYRLanguageID TYR_LANG_LAST = 1281;
constexpr tagTYRLanguageID TYR_LANG_ABBYY_BASE = 0x10000;

// Whether a language id passes the engine's check: 0 or 1 to 1281.
constexpr bool TYRIsValidLanguage(int lang) { return lang >= 0 && lang <= TYR_LANG_LAST; }

// Size classes of the process mode (the values a stored mode may hold).
enum tagTYRSizeImage : int32_t {
  TYR_SIZE_1 = 1,
  TYR_SIZE_3 = 3,
  TYR_SIZE_5 = 5,
  TYR_SIZE_7 = 7,
  TYR_SIZE_9 = 9,
  TYR_SIZE_10 = 10,
  TYR_SIZE_11 = 11,
  TYR_SIZE_12 = 12,
  TYR_SIZE_13 = 13,
  TYR_SIZE_70 = 70,
  TYR_SIZE_100 = 100,
};

// The largest accepted page side (pixels) of a size class.
int TYRImageSizeLimit(int sizeClass);

// Language post-processing modes.
enum __postmode : int32_t { TYR_POST_0 = 0, TYR_POST_1 = 1, TYR_POST_2 = 2 };

// Kana kinds of name recognition.
enum KanaType_e : int32_t { TYR_KANA_HIRAGANA = 0, TYR_KANA_KATAKANA = 1 };

// Alignment of text in a rectangle.
enum _TyrHAlign : int32_t { TYR_HALIGN_LEFT = 0, TYR_HALIGN_CENTER = 1, TYR_HALIGN_RIGHT = 2 };
enum _TyrVAlign : int32_t { TYR_VALIGN_TOP = 0, TYR_VALIGN_CENTER = 1, TYR_VALIGN_BOTTOM = 2 };

// The four corners C0 to C3 of a document quadrilateral, (x, y) pairs in
// top-down pixel coordinates of the page image.
struct tagTYR_TrapeCoord {
  int32_t x0, y0;
  int32_t x1, y1;
  int32_t x2, y2;
  int32_t x3, y3;
};
static_assert(sizeof(tagTYR_TrapeCoord) == 32);

// The process mode: a plain record callers pass; every engine made later is
// configured from the stored copy.
struct tagTYRProcMode {
  int32_t size;          // 36 in a stored mode; 0 = never set
  int32_t sizeClass;     // tagTYRSizeImage
  int32_t postMode;      // __postmode, 0 to 2
  uint8_t baseFlag;      // handed to IEngineBase
  uint8_t secondDic;     // Japanese: attach the second dictionary
  uint8_t lowResolution; // SetLowResolution
  uint8_t speedMode;     // SetSpeedMode
  uint8_t italic;        // SetItalic
  uint8_t ruby;          // SetRuby
  uint8_t cancelLine;    // SetCancelLine
  uint8_t reserved0;
  int32_t option;        // 0 or more
  int32_t reserved[3];   // copied unchanged
};
static_assert(sizeof(tagTYRProcMode) == 36, "the process mode is a 36-byte record");
static_assert(offsetof(tagTYRProcMode, postMode) == 8);
static_assert(offsetof(tagTYRProcMode, baseFlag) == 12);
static_assert(offsetof(tagTYRProcMode, cancelLine) == 18);
static_assert(offsetof(tagTYRProcMode, option) == 20);
static_assert(offsetof(tagTYRProcMode, reserved) == 24);

// Interface versions: the current one and the three older layouts served
// through facades.
constexpr int32_t TYR_ENGINE_VERSION = 0x1000012A;
constexpr int32_t TYR_ENGINE_VERSION_10000000 = 0x10000000;
constexpr int32_t TYR_ENGINE_VERSION_10000105 = 0x10000105;
constexpr int32_t TYR_ENGINE_VERSION_10000106 = 0x10000106;

// The code of an operation an engine class does not serve.
constexpr int TYR_ERR_UNSUPPORTED = 0x10000;
