// Mask records of one high-compression page, made by the engine's PDF
// pre-processing and owned by its caller until it frees them. An array of
// records; the first record's `count` is the number of records. Each record
// holds up to 512 masks, each a 1-bit image (most significant bit first,
// 1 = foreground) with its fill colour and place on the page. Field order
// and widths follow the 32-bit layout (records of 18,440 bytes, entries of
// 36 bytes); the row pointer is native, so both are larger here.
#pragma once
#include <cstdint>

inline constexpr int TYR_MONO_MAX_ENTRIES = 512;

struct _TYR_MONO_IMAGE_ENTRY {
  uint32_t red;     // fill colour, 0..255 each
  uint32_t green;
  uint32_t blue;
  uint8_t* bits;    // rows of `stride` bytes each
  uint32_t width;   // not read by the PDF writer (a mask is stride x 8 wide)
  uint32_t rows;
  uint32_t stride;  // bytes per row
  int16_t x;        // top-left corner in page pixels, y counted from the top
  int16_t y;
  int16_t cx;
  int16_t cy;       // height in page pixels
};

struct _TYR_MONO_IMAGE_DATA {
  int32_t count;        // in the first record: the number of records
  int32_t entryCount;
  _TYR_MONO_IMAGE_ENTRY entries[TYR_MONO_MAX_ENTRIES];
};
