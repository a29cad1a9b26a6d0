// JPEG decoding for the compositor over libjpeg. A fatal library error
// jumps back (setjmp) to where the library object, the file and the image
// being made are released; no exception travels through the library.
#include "jpeg_image.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "dib_ops.h"
#include "wjimage/dib.h"

int64_t g_pagerastJpegMemory = int64_t{256} << 20;

namespace {
struct Decoder {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  std::jmp_buf jump;
  FILE* file = nullptr;
  BITMAPINFOHEADER* image = nullptr;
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
  if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (d.cinfo.jpeg_color_space != JCS_GRAYSCALE && d.cinfo.out_color_space != JCS_RGB) return false;
  frame->width = static_cast<int>(d.cinfo.image_width);
  frame->height = static_cast<int>(d.cinfo.image_height);
  frame->blocks = 0;
  for (int c = 0; c < d.cinfo.num_components; ++c)
    frame->blocks += int64_t{d.cinfo.comp_info[c].width_in_blocks} * d.cinfo.comp_info[c].height_in_blocks;
  // The header ends where libjpeg's buffer has been read to, less what it
  // still holds.
  struct stat st {};
  const long at = std::ftell(d.file);
  if (at < 0 || fstat(fileno(d.file), &st) != 0) return false;
  frame->dataBytes = static_cast<int64_t>(st.st_size) - (at - static_cast<long>(d.cinfo.src->bytes_in_buffer));
  return true;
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

bool JpegDataFillsFrame(const JpegFrame& frame) { return frame.blocks <= 8 * frame.dataBytes; }

BITMAPINFOHEADER* DecodeJpeg24(const std::string& path, int wantWidth, int wantHeight, int64_t* work) {
  *work = 0;
  // On the heap: what the jump leaves behind is reached through a pointer
  // that does not change after setjmp.
  const auto owner = std::make_unique<Decoder>();
  Decoder& d = *owner;
  Setup(d);
  if (setjmp(d.jump) != 0) return nullptr;
  JpegFrame frame;
  if (!Open(d, path, &frame) || !JpegDataFillsFrame(frame)) return nullptr;
  if (frame.width > 65535 || frame.height > 65535) return nullptr;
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
  jpeg_finish_decompress(&c);
  *work = 8 * frame.blocks + static_cast<int64_t>(c.output_width) * c.output_height;
  BITMAPINFOHEADER* out = d.image;
  d.image = nullptr;
  return out;
}
