// The formats of the stand-in imaging control, by control format number:
// what each one is, how the control recognises a file of it, which library
// reads and writes it and how far a file's bytes bound its decoded size.
// Numbers the table does not hold are formats the control refuses.
#pragma once
#include <cstddef>
#include <cstdint>

namespace wjimage {
// kPnm: read by the control's own reader, written by ImageMagick.
enum class ControlFamily { kPng, kGif, kTiff, kMagick, kPcx, kPnm };

// How a TIFF kind is written (libtiff).
struct TiffKind {
  uint16_t compression = 1;  // TIFF compression tag value
  bool differencing = false;  // horizontal predictor
  bool cmyk = false;          // colour as CMYK inks
  bool bigEndian = false;     // "MM" byte order
  bool tiled = false;         // 256 x 256 tiles in place of strips
  bool twoDimensional = false;  // group 3 with two-dimensional rows
};

struct ControlFormat {
  int number;             // control format number
  const char* name;       // what the format is
  ControlFamily family;
  const char* coder;      // ImageMagick coder (kMagick, and kPnm's writer)
  bool writes;            // the control writes it (else it only reads)
  bool oneBit;            // holds black and white images only
  uint32_t pixelsPerByte; // most pixels a byte of the file can give
  bool runLength;         // written run-length compressed
  bool progressive;       // progressive JPEG
  bool lossless;          // JPEG 2000 without loss
  int maxSide;            // largest width and height it holds, 0 any
  bool onePage;           // only its first image is a page (later ones are parts of it)
  TiffKind tiff;          // kTiff
};

// The format of a control number, or null (a format the control refuses).
const ControlFormat* FindControlFormat(int number);
// The format of a file's bytes; path serves the formats without a
// signature (by extension). Null when none matches. A TIFF file gives the
// plain TIFF kind; ClassifyTiff names its kind.
const ControlFormat* DetectControlFormat(const uint8_t* data, size_t size, const char* path);
// The TIFF kind written with these settings, or plain TIFF (3).
int ClassifyTiff(uint16_t compression, bool differencing, bool cmyk, bool bigEndian, bool tiled, bool twoDimensional);
// The width and height a file's header declares, for the formats whose
// header has them at a fixed place; false when it does not tell.
bool DeclaredSize(const ControlFormat& format, const uint8_t* data, size_t size, uint64_t* width, uint64_t* height);
// Every format of the table (for tests and listings).
const ControlFormat* ControlFormats(size_t* count);
}  // namespace wjimage
