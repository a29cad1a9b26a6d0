// JPEG decoding for the compositor over libjpeg. A fatal library error
// jumps back (setjmp) to where the library object, the file and the image
// being made are released; no exception travels through the library.
#include "jpeg_image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "dib_ops.h"
#include "platform/jpeg_bounds.h"
#include "wjimage/dib.h"

int64_t g_pagerastJpegMemory = int64_t{256} << 20;

namespace {
// The work of a block visited by a scan (decoded, and for the last pass
// turned into pixels).
constexpr int64_t kJpegWorkPerBlock = 8;

struct Decoder {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  std::jmp_buf jump;
  FILE* file = nullptr;
  BITMAPINFOHEADER* image = nullptr;
  platform::JpegWorkBound work;
  bool created = false;
  ~Decoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
    if (file) std::fclose(file);
    FreeDIB(image);
  }
};

void OnFatal(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Decoder*>(cinfo->client_data)->jump, 1); }
void Silent(j_common_ptr) {}

// Opens the file and reads its header into the frame; false when it is
// not one the compositor draws. Runs inside the caller's setjmp frame.
bool Open(Decoder& d, const std::string& path, JpegFrame* frame) {
  d.file = std::fopen(path.c_str(), "rb");
  if (!d.file) return false;
  jpeg_stdio_src(&d.cinfo, d.file);
  d.work.Attach(&d.cinfo);
  if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (d.cinfo.jpeg_color_space != JCS_GRAYSCALE && d.cinfo.out_color_space != JCS_RGB) return false;
  frame->width = static_cast<int>(d.cinfo.image_width);
  frame->height = static_cast<int>(d.cinfo.image_height);
  frame->blocks = platform::JpegFrameBlocks(d.cinfo);
  // The coded bytes of the scans up to the end of the image (nothing that
  // follows it).
  frame->dataBytes = platform::JpegStreamCodedBytes(d.cinfo, d.file);
  return frame->dataBytes >= 0;
}

void Setup(Decoder& d) {
  d.cinfo.err = jpeg_std_error(&d.err);
  d.err.error_exit = OnFatal;
  d.err.output_message = Silent;
  d.cinfo.client_data = &d;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  d.cinfo.mem->max_memory_to_use = static_cast<long>(g_pagerastJpegMemory);
}
}  // namespace

bool JpegDataFillsFrame(const JpegFrame& frame, int64_t packedBytes) {
  return platform::JpegDataBacksFrame(frame.blocks, int64_t{frame.width} * frame.height, frame.dataBytes, packedBytes);
}

BITMAPINFOHEADER* DecodeJpeg24(const std::string& path, int wantWidth, int wantHeight, int64_t workLeft,
                               int64_t* work, int64_t packedBytes) {
  *work = 0;
  // On the heap: what the jump leaves behind is reached through a pointer
  // that does not change after setjmp.
  const auto owner = std::make_unique<Decoder>();
  Decoder& d = *owner;
  Setup(d);
  JpegFrame frame;
  // Scans charge their blocks as they come: whatever they visited before a
  // failure is work done.
  if (setjmp(d.jump) != 0) {
    *work = kJpegWorkPerBlock * d.work.Work();
    return nullptr;
  }
  if (!Open(d, path, &frame) || !JpegDataFillsFrame(frame, packedBytes)) return nullptr;
  if (frame.width > 65535 || frame.height > 65535) return nullptr;
  // (At least a unit: 0 would leave the work unbounded but for the data.)
  d.work.Start(&d.cinfo, std::max<int64_t>(workLeft / kJpegWorkPerBlock, 1), packedBytes, frame.dataBytes);
  // The smallest scale n/8 that covers the size wanted.
  jpeg_decompress_struct& c = d.cinfo;
  for (unsigned n = 1; n <= 8; ++n) {
    c.scale_num = n;
    c.scale_denom = 8;
    jpeg_calc_output_dimensions(&c);
    if (static_cast<int64_t>(c.output_width) >= wantWidth && static_cast<int64_t>(c.output_height) >= wantHeight)
      break;
  }
  // RGB comes out in the DIB's blue, green, red order; grey rows are
  // widened into it one by one.
  const bool grey = c.jpeg_color_space == JCS_GRAYSCALE;
  c.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&c);
  d.image = AllocDIB(24, static_cast<int>(c.output_width), static_cast<int>(c.output_height));
  if (!d.image) return nullptr;
  jpeg_start_decompress(&c);
  if (c.output_components != (grey ? 1 : 3)) return nullptr;
  // (The grey row comes from libjpeg's pool: a jump back frees it.)
  JSAMPROW line = grey ? static_cast<JSAMPROW>((*c.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE,
                                                                      c.output_width))
                       : nullptr;
  while (c.output_scanline < c.output_height) {
    BYTE* out = wjimage::DibRowFromTop(d.image, static_cast<long>(c.output_scanline));
    JSAMPROW row = grey ? line : out;
    jpeg_read_scanlines(&c, &row, 1);
    if (grey) ExpandGreyRow24(line, out, static_cast<long>(c.output_width));
  }
  d.work.Finish(&c);
  jpeg_finish_decompress(&c);
  *work = kJpegWorkPerBlock * d.work.Visits() + static_cast<int64_t>(c.output_width) * c.output_height;
  BITMAPINFOHEADER* out = d.image;
  d.image = nullptr;
  return out;
}
