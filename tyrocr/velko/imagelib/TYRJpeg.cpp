// JPEG reading and writing over libjpeg. A fatal library error jumps back
// here (setjmp), where the library object and every block are freed before
// the failure is reported; no exception travels through the library.
// The page size is checked as soon as the header is read, before the
// library allocates for the page (progressive and multi-scan files keep
// the whole page's coefficients), and the library's own memory is capped.
// Coded data too short for the blocks the frame declares is refused then
// too: libjpeg would make up the missing blocks, so a few hundred bytes
// could cost a page of any size; so is a page larger than an A3 page at
// 600 dpi whose data is sparse as a whole. While libjpeg decodes, its work
// is charged against the coded bytes it takes as data
// (platform/jpeg_bounds.h), and the decoding ends where they no longer pay
// for it.

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/jpeg_bounds.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/image/TYRDib.h"
#include "velko/imagelib/TYRImageFile.h"

namespace {
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  // Blocks held while the library runs, freed after a jump. Reached only
  // through pointers, so they are in memory when the jump lands.
  BITMAPINFOHEADER* dib = nullptr;
  unsigned char* line = nullptr;
  // libjpeg's work, charged against the data it takes.
  platform::JpegWorkBound work;
};

void OnFatal(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  if (ITYRDebug* log = TYRLoggerAbove(1)) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    log->FLog("%s\n", text);
  }
  std::longjmp(err->jump, 1);
}

// Warnings go to the thread's log, never to the console.
void OnMessage(j_common_ptr cinfo) {
  if (ITYRDebug* log = TYRLoggerAbove(1)) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    log->FLog("%s\n", text);
  }
}

// Whether the library's fatal error was an allocation that failed (not
// its cap on working memory, which it reports otherwise).
bool OutOfMemory(j_common_ptr cinfo) { return cinfo->err->msg_code == JERR_OUT_OF_MEMORY; }

// The most the library may allocate while decoding; a file that needs more
// (a progressive page of well over 100 million pixels) fails cleanly.
constexpr long kJpegWorkingMemory = 512L << 20;

// Whether a page of w x h fits the engine's DIB (24 bits, below 2 GB).
bool PageFits(uint32_t w, uint32_t h) {
  if (w == 0 || h == 0 || w > (1u << 20) || h > (1u << 20)) return false;
  return static_cast<uint64_t>(platform::DibRowBytes(w, 24)) * h + 40 <= 0x7FFFFFFFull;
}

int32_t DensityPpm(int unit, int density) {
  if (unit == 1) return TYRPlausiblePpm(static_cast<double>((static_cast<int64_t>(density) * 10000 + 127) / 254));
  return TYRPlausiblePpm(static_cast<double>(density) * 100);
}

// The decoding steps; 0 on success, 1 for a colour space the engine does
// not read, 2 when the image is too large, 3 for data too short for its
// blocks, a large page of sparse data or work its data does not pay for
// (as for a library error), 4
// when a side is longer than maxSide (above 0). Kept apart from the setjmp
// frame.
int Decode(IMem* mem, jpeg_decompress_struct* cinfo, JpegError* held, int maxSide, FILE* file) {
  BITMAPINFOHEADER** out = &held->dib;
  jpeg_read_header(cinfo, TRUE);
  if (maxSide > 0 && (cinfo->image_width > static_cast<unsigned>(maxSide) ||
                      cinfo->image_height > static_cast<unsigned>(maxSide)))
    return 4;
  if (!PageFits(cinfo->image_width, cinfo->image_height)) return 2;
  int64_t coded = 0;
  if (!platform::JpegStreamBacksFrame(*cinfo, file, &coded)) return 3;
  held->work.Start(cinfo, 0, -1, coded);
  if (cinfo->jpeg_color_space == JCS_GRAYSCALE) {
    cinfo->out_color_space = JCS_GRAYSCALE;
  } else if (cinfo->jpeg_color_space == JCS_RGB || cinfo->jpeg_color_space == JCS_YCbCr) {
    cinfo->out_color_space = JCS_RGB;
  } else {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("TYRLoadJPG: colour space %d\n", cinfo->jpeg_color_space);
    return 1;
  }
  jpeg_start_decompress(cinfo);
  const uint32_t w = cinfo->output_width, h = cinfo->output_height;
  if (!PageFits(w, h)) return 2;
  const uint64_t stride = platform::DibRowBytes(w, 24);
  *out = static_cast<BITMAPINFOHEADER*>(mem->MemAlloc(static_cast<unsigned>(40 + stride * h)));
  SetBitmapInfo(*out, static_cast<int>(w), static_cast<int>(h), 24, 0, nullptr);
  if (cinfo->density_unit == 0) {
    (*out)->biXPelsPerMeter = (*out)->biYPelsPerMeter = 15748;
  } else {
    (*out)->biXPelsPerMeter = DensityPpm(cinfo->density_unit, cinfo->X_density);
    (*out)->biYPelsPerMeter = DensityPpm(cinfo->density_unit, cinfo->Y_density);
  }
  unsigned char* rows = GetDIBBitsPtr(*out);
  const int comps = cinfo->output_components;
  held->line = static_cast<unsigned char*>(mem->MemAllocNoInit(static_cast<unsigned>(w * comps)));
  unsigned char* line = held->line;
  while (cinfo->output_scanline < h) {
    const uint32_t k = cinfo->output_scanline;
    JSAMPROW row = line;
    jpeg_read_scanlines(cinfo, &row, 1);
    unsigned char* d = rows + static_cast<uint64_t>(h - 1 - k) * stride;
    for (uint32_t x = 0; x < w; ++x) {
      if (comps == 1) {
        d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = line[x];
      } else {
        d[3 * x] = line[3 * x + 2];
        d[3 * x + 1] = line[3 * x + 1];
        d[3 * x + 2] = line[3 * x];
      }
    }
  }
  mem->MemFree(held->line);
  held->line = nullptr;
  held->work.Finish(cinfo);
  jpeg_finish_decompress(cinfo);
  return 0;
}
}  // namespace

namespace {
// Makes the decompressor and runs the decoder; after a library error it
// lands here and reports 3, or 5 when the library could not allocate its
// memory. The library allocates from the decompressor's creation on, so
// every step of it runs under the jump.
int DecodeGuarded(IMem* mem, jpeg_decompress_struct* cinfo, JpegError* held, int maxSide, FILE* file) {
  if (setjmp(held->jump) != 0) return OutOfMemory(reinterpret_cast<j_common_ptr>(cinfo)) ? 5 : 3;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = kJpegWorkingMemory;
  jpeg_stdio_src(cinfo, file);
  held->work.Attach(cinfo);
  return Decode(mem, cinfo, held, maxSide, file);
}
}  // namespace

BITMAPINFOHEADER* TYRLoadJPG(IMem* mem, void* file, int maxSide) {
  if (file == nullptr) return nullptr;
  if (mem == nullptr) mem = IMem::Create();
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);  // destroyed also when its creation failed
  JpegError held;
  cinfo.err = jpeg_std_error(&held.mgr);
  held.mgr.error_exit = OnFatal;
  held.mgr.output_message = OnMessage;
  int rc;
  try {
    rc = DecodeGuarded(mem, &cinfo, &held, maxSide, static_cast<FILE*>(file));
  } catch (...) {  // the memory manager's failure
    jpeg_destroy_decompress(&cinfo);
    TYR2MemFree(held.line);
    TYR2MemFree(held.dib);
    throw;
  }
  jpeg_destroy_decompress(&cinfo);
  TYR2MemFree(held.line);
  if (rc != 0) {
    TYR2MemFree(held.dib);
    if (rc == 2 || rc == 5) TYR_THROW(1, u"TYRLoadJPG()");
    if (rc == 3) TYR_THROW(1538, u"TYRLoadJPG()");
    if (rc == 4) TYRRefusePageSide();
    return nullptr;
  }
  return held.dib;
}

namespace {
struct WriteHeld {
  JpegError err;
  BITMAPINFOHEADER* converted = nullptr;
  unsigned char* row = nullptr;
};

void Encode(jpeg_compress_struct* cinfo, WriteHeld* held, FILE* f, int quality, bool progressive,
            const BITMAPINFOHEADER* dib, const unsigned char* bits, IMem* mem) {
  jpeg_stdio_dest(cinfo, f);
  const uint32_t w = static_cast<uint32_t>(dib->biWidth);
  const uint32_t h = static_cast<uint32_t>(std::llabs(static_cast<long long>(dib->biHeight)));
  cinfo->image_width = w;
  cinfo->image_height = h;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  cinfo->density_unit = 1;
  cinfo->X_density = static_cast<UINT16>((static_cast<int64_t>(dib->biXPelsPerMeter) * 254 + 5000) / 10000);
  cinfo->Y_density = static_cast<UINT16>((static_cast<int64_t>(dib->biYPelsPerMeter) * 254 + 5000) / 10000);
  if (progressive) jpeg_simple_progression(cinfo);
  jpeg_start_compress(cinfo, TRUE);
  const size_t stride = TYRDibLineBytes(dib);
  held->row = static_cast<unsigned char*>(mem->MemAllocNoInit(TYRDibBlockSize(3ull * w)));
  const bool topDown = dib->biHeight < 0;
  while (cinfo->next_scanline < h) {
    const uint32_t y = cinfo->next_scanline;
    const unsigned char* in = bits + static_cast<size_t>(topDown ? y : h - 1 - y) * stride;
    for (uint32_t x = 0; x < w; ++x) {
      held->row[3 * x] = in[3 * x + 2];
      held->row[3 * x + 1] = in[3 * x + 1];
      held->row[3 * x + 2] = in[3 * x];
    }
    JSAMPROW row = held->row;
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
}
}  // namespace

namespace {
struct WriteJob {
  IMem* mem;
  FILE* file;
  int quality;
  bool progressive;
  const BITMAPINFOHEADER* dib;
  const unsigned char* bits;
};
// 0 when written, 1 when the row buffer could not be had or the library
// could not allocate its memory, 3 after another library error.
int EncodeGuarded(jpeg_compress_struct* cinfo, WriteHeld* held, const WriteJob* job) {
  if (setjmp(held->err.jump) != 0) return OutOfMemory(reinterpret_cast<j_common_ptr>(cinfo)) ? 1 : 3;
  jpeg_create_compress(cinfo);  // allocates: under the jump
  try {
    Encode(cinfo, held, job->file, job->quality, job->progressive, job->dib, job->bits, job->mem);
  } catch (const TYR::ITYRException&) {
    return 1;
  }
  return 0;
}
}  // namespace

bool TYRWriteJPG(IMem* mem, void* file, int quality, bool progressive, const BITMAPINFOHEADER* dib,
                 const unsigned char* bits) {
  if (file == nullptr || dib == nullptr || dib->biWidth <= 0 || dib->biHeight == 0) return false;
  if (mem == nullptr) mem = IMem::Create();
  WriteHeld held;
  if (dib->biBitCount != 24) {
    try {
      held.converted = TYRConvertDepth24(mem, dib, bits);
    } catch (const TYR::ITYRException& e) {
      if (e.No() == 1) throw;
      return false;
    }
    if (held.converted == nullptr) return false;
    dib = held.converted;
    bits = GetDIBBitsPtr(dib);
  } else if (bits == nullptr) {
    bits = GetDIBBitsPtr(dib);
  }
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);  // destroyed also when its creation failed
  cinfo.err = jpeg_std_error(&held.err.mgr);
  held.err.mgr.error_exit = OnFatal;
  held.err.mgr.output_message = OnMessage;
  const WriteJob job{mem, static_cast<FILE*>(file), quality, progressive, dib, bits};
  const int rc = EncodeGuarded(&cinfo, &held, &job);
  jpeg_destroy_compress(&cinfo);
  TYR2MemFree(held.row);
  TYR2MemFree(held.converted);
  if (rc == 1) TYR_THROW(1, u"TYRWriteJPG()");
  return rc == 0;
}
