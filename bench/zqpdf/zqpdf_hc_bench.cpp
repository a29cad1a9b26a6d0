// Writes one A4 colour page (text strokes on a tinted background, made in
// memory) twice: as a plain JPEG page and as a high-compression page (a
// reduced background JPEG and one G4 mask), and prints both file sizes and
// the time of each. Usage: zqpdf_hc_bench WORK_FOLDER [DPI]
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zq/zqpdf.h"

namespace {

// False when the file cannot be made.
bool WriteJpeg(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb, int quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The library's standard handler ends the process on a fatal error, so a false result stands
  // only for a file that cannot be opened or closed.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline, which ends the loop. Rows are taken as w * 3
  // bytes with no padding between them.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + static_cast<size_t>(c.next_scanline) * w * 3;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // Closing flushes the last buffered bytes, so a full disk may show up only here.
  return std::fclose(f) == 0;
}

long FileSize(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fclose(f);
  return n;
}

_PROPERTYINFO Empty() {
  // Static, because the returned structure only points at the string and would otherwise outlive
  // it.
  static const char* e = "";
  _PROPERTYINFO p{};
  p.Title = p.Subject = p.Description = p.Keywords = p.Category = p.Manager = p.Author = p.LastModifiedBy =
      p.Producer = p.Company = e;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zqpdf_hc_bench WORK_FOLDER [DPI]\n");
    return 2;
  }
  std::string dir = argv[1];
  int dpi = argc > 2 ? std::atoi(argv[2]) : 300;
  // The width is rounded down to a multiple of 8, so that a mask row is exactly W / 8 bytes. At
  // 200 dpi 2480 scales to 1653 and becomes 1648; the height becomes 2338.
  const int W = (2480 * dpi / 300) / 8 * 8, H = 3508 * dpi / 300;
  std::vector<uint8_t> mask(static_cast<size_t>(W / 8) * H, 0);
  // The fixed seed gives the same strokes in every run at one resolution, which keeps the file
  // sizes comparable.
  std::mt19937 rng(7);
  int pitch = 38 * dpi / 150;
  for (int y0 = H / 20; y0 < H - H / 20; y0 += pitch)
    for (int x = W / 12; x < W - W / 12;) {
      // Stroke sizes are stated for 150 dpi and scaled. At 300 dpi a glyph is 28 to 38 pixels
      // wide, its four strokes are 12 to 38 long and 4 thick, and lines are 76 apart.
      int glyph = (14 + rng() % 6) * dpi / 150;
      for (int s = 0; s < 4; ++s) {
        int gx = x + rng() % glyph, gy = y0 + rng() % (20 * dpi / 150), len = (6 + rng() % 14) * dpi / 150;
        bool horizontal = rng() % 2;
        for (int k = 0; k < len; ++k)
          for (int t = 0; t < 2 * dpi / 150; ++t) {
            int px = horizontal ? gx + k : gx + t, py = horizontal ? gy + t : gy + k;
            // Strokes may run past the right margin, hence the bounds test. The leftmost pixel is
            // the highest bit: px = 10 sets 0x20 in byte 1 of its row.
            if (px < W && py < H) mask[static_cast<size_t>(py) * (W / 8) + px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
          }
      }
      x += glyph + 4 * dpi / 150;
    }
  std::vector<uint8_t> page(static_cast<size_t>(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      bool ink = mask[static_cast<size_t>(y) * (W / 8) + x / 8] & (0x80 >> (x % 8));
      uint8_t* p = &page[(static_cast<size_t>(y) * W + x) * 3];
      // The ink colour has to equal the one in the mask entry below, and the paper colour the one
      // in the reduced background, or the two PDFs would not show the same page.
      p[0] = ink ? 0x20 : 0xF0;
      p[1] = ink ? 0x20 : 0xE8;
      p[2] = ink ? 0x60 : 0xD0;
    }
  // A quarter of the size each way, 620 by 877 at 300 dpi. It holds paper colour only, since the
  // ink comes from the mask.
  std::vector<uint8_t> bg(static_cast<size_t>(W / 4) * (H / 4) * 3);
  for (size_t i = 0; i < bg.size(); i += 3) bg[i] = 0xF0, bg[i + 1] = 0xE8, bg[i + 2] = 0xD0;
  if (!WriteJpeg(dir + "/page.jpg", W, H, page, 75) || !WriteJpeg(dir + "/bg.jpg", W / 4, H / 4, bg, 75)) {
    std::fprintf(stderr, "zqpdf_hc_bench: cannot write into %s\n", dir.c_str());
    return 1;
  }

  _APL_REGN region;
  std::memset(&region, 0, sizeof region);
  region.attr.kind = APL_KIND_PICTURE;
  region.xRes = region.yRes = static_cast<int16_t>(dpi);
  _PROPERTYINFO props = Empty();
  // The clock starts after both JPEG files are written, so their encoding counts for neither PDF.
  auto t0 = std::chrono::steady_clock::now();
  // Each step runs only while rc is 0, so the first error is the one reported. The first document
  // is terminated before the second is begun.
  int rc = TyrSavePdfInit(0, (dir + "/plain.pdf").c_str(), 0, nullptr);
  if (rc == 0) rc = TyrSavePdfFile4(0, nullptr, (dir + "/page.jpg").c_str(), &region, 1, W, H, 1, nullptr);
  if (rc == 0) rc = TyrSavePdfTerminate(0, &props);
  auto t1 = std::chrono::steady_clock::now();
  auto records = std::make_unique<_TYR_MONO_IMAGE_DATA[]>(1);
  records[0].count = 1;
  records[0].entryCount = 1;
  // The entry holds the ink colour and a bare pointer into mask, so that vector must stay alive
  // and unresized until the page is saved. W / 8 is the row length in bytes.
  records[0].entries[0] = {0x20, 0x20, 0x60, mask.data(), static_cast<uint32_t>(W), static_cast<uint32_t>(H),
                           static_cast<uint32_t>(W / 8), 0, 0, static_cast<int16_t>(W), static_cast<int16_t>(H)};
  _TYR_MONO_IMAGE_DATA* list = records.get();
  if (rc == 0) rc = TyrSavePdfInit(0, (dir + "/hc.pdf").c_str(), 0, nullptr);
  if (rc == 0) rc = TyrSaveHighCompressPdfFile(0, (dir + "/bg.jpg").c_str(), &region, 1, W, H, 3, &list, nullptr);
  if (rc == 0) rc = TyrSavePdfTerminate(0, &props);
  auto t2 = std::chrono::steady_clock::now();
  if (rc != 0) {
    std::fprintf(stderr, "zqpdf_hc_bench: error %d\n", rc);
    return 1;
  }
  std::printf("A4 %dx%d at %d dpi\n", W, H, dpi);
  std::printf("plain JPEG page:      %9ld bytes  %.3f s\n", FileSize(dir + "/plain.pdf"),
              std::chrono::duration<double>(t1 - t0).count());
  std::printf("high-compression page: %9ld bytes  %.3f s\n", FileSize(dir + "/hc.pdf"),
              std::chrono::duration<double>(t2 - t1).count());
  return 0;
}
