// Shared helpers of the image readers' tests: JPEG streams made with
// libjpeg in memory (a white page, grey or RGB, baseline, progressive or
// arithmetic-coded) and hostile forms of them: a progressive stream whose
// first AC scan is repeated (a few bytes that visit every block again), a
// stream with bytes after its end.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace jpegtest {
enum class Coding { kBaseline, kProgressive, kArithmetic };

// A white width x height page with `comps` components (1 or 3).
inline std::string WhiteJpeg(int width, int height, int comps, Coding coding) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = comps;
  c.in_color_space = comps == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 10, TRUE);
  if (coding == Coding::kProgressive) jpeg_simple_progression(&c);
  if (coding == Coding::kArithmetic) c.arith_code = TRUE;
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * comps, 255);
  JSAMPROW p = row.data();
  while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, &p, 1);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string jpeg(reinterpret_cast<char*>(out), size);
  std::free(out);
  return jpeg;
}

// The stream with its first AC scan (the second scan, and the Huffman
// tables given just before it) repeated `repeats` times before its end.
inline std::string RepeatFirstAcScan(const std::string& jpeg, int repeats) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(jpeg[i]); };
  // Where each scan's tables start (its header when none come just before
  // it), where its header starts and where its data ends.
  std::vector<size_t> tables, scans, ends;
  size_t pos = 2, tableStart = 0;
  bool afterTables = false;
  while (pos + 4 <= jpeg.size() && byte(pos) == 0xFF && byte(pos + 1) != 0xD9) {
    const int marker = byte(pos + 1);
    const size_t start = pos, length = static_cast<size_t>(byte(pos + 2) << 8 | byte(pos + 3));
    pos += 2 + length;
    if (marker == 0xC4) {
      if (!afterTables) tableStart = start;
      afterTables = true;
      continue;
    }
    if (marker == 0xDA) {
      while (pos + 1 < jpeg.size() && !(byte(pos) == 0xFF && byte(pos + 1) != 0 && (byte(pos + 1) & 0xF8) != 0xD0))
        ++pos;
      tables.push_back(afterTables ? tableStart : start);
      scans.push_back(start);
      ends.push_back(pos);
    }
    afterTables = false;
  }
  if (scans.size() < 2) return jpeg;
  std::string repeated = jpeg.substr(tables[1], scans[1] - tables[1]);
  const std::string scan = jpeg.substr(scans[1], ends[1] - scans[1]);
  for (int k = 0; k < repeats; ++k) repeated += scan;
  return jpeg.substr(0, ends.back()) + repeated + jpeg.substr(ends.back());
}
}  // namespace jpegtest
