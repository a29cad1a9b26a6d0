// JPEG images for the compositor, decoded by libjpeg straight into 24-bit
// rows at the smallest of its scales that still covers the size the image
// is drawn at, so that a page's memory follows what it draws. Data too
// short for the blocks its frame declares is refused before any decoding.
#pragma once
#include <cstdint>
#include <string>

#include "platform/bitmap.h"

// The frame of a JPEG file and the coded data it has.
struct JpegFrame {
  int width = 0, height = 0;
  int64_t blocks = 0;      // 8 x 8 blocks of all components
  int64_t dataBytes = 0;   // coded bytes of the scans up to the end of the image
};

// Whether the coded data can hold the frame's blocks: every block of
// every component takes at least one bit (a Huffman-coded block takes
// two at the least, a progressive one its DC code); and a frame larger than
// an A3 page at 600 dpi needs dense data, counted as no more than
// packedBytes (0 or more) when the data came out of Flate.
bool JpegDataFillsFrame(const JpegFrame& frame, int64_t packedBytes = -1);

// A new 24-bit image (FreeDIB frees it) of the JPEG at the smallest scale
// of 1/8 to 8/8 whose size is at least wantWidth x wantHeight (0 x 0: the
// full size). *work gets the work done: eight for each block a scan
// visits, plus the pixels made. Null when the file is refused (see above),
// when libjpeg fails, when it would need more working memory than a page
// allows, or when its scans would visit the frame's blocks more than a
// fixed number of times, do more work than workLeft or than the data they
// take pays for (platform/jpeg_bounds.h; the decoding stops there, and the
// work done up to it is counted). packedBytes: as above.
BITMAPINFOHEADER* DecodeJpeg24(const std::string& path, int wantWidth, int wantHeight, int64_t workLeft,
                               int64_t* work, int64_t packedBytes = -1);

// The most working memory libjpeg may take for one image (a progressive
// one keeps two bytes for every sample of the whole image).
extern int64_t g_pagerastJpegMemory;
