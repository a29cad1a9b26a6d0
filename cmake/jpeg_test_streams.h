// Shared helpers of the image readers' tests: JPEG streams made with
// libjpeg in memory (a white page, grey or RGB, baseline, progressive,
// arithmetic-coded or with optimised tables) and hostile forms of them: a
// progressive stream whose first AC scan is repeated (a few bytes that
// visit every block again), a frame that says more than its data holds,
// bytes libjpeg skips after a restart marker, valid all-zero data.
// (fuzz/common/hostile_builders.py makes the same kinds for the corpora.)
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace jpegtest {
enum class Coding { kBaseline, kProgressive, kArithmetic, kOptimised };

// A width x height page with `comps` components (1 or 3) at `quality`,
// its rows filled by `fill`(y, row).
// Restart markers every restartInterval MCUs when above 0.
inline std::string EncodeJpeg(int width, int height, int comps, Coding coding, int quality,
                              const std::function<void(int, std::vector<unsigned char>&)>& fill,
                              int restartInterval = 0) {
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
  jpeg_set_quality(&c, quality, TRUE);
  if (coding == Coding::kProgressive) jpeg_simple_progression(&c);
  if (coding == Coding::kArithmetic) c.arith_code = TRUE;
  if (coding == Coding::kOptimised) c.optimize_coding = TRUE;
  c.restart_interval = static_cast<unsigned>(restartInterval);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * comps);
  while (c.next_scanline < c.image_height) {
    fill(static_cast<int>(c.next_scanline), row);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string jpeg(reinterpret_cast<char*>(out), size);
  std::free(out);
  return jpeg;
}

// Pseudo-random bytes for the pictures below (xorshift; the same every run).
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed | 1) {}
  unsigned Next() {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state;
  }
};

// A photograph of a landscape, baseline colour at quality 90: a smooth sky
// (a gentle gradient, next to no data) over its top third, and ground of
// fine grain below it (about 3.6 bits a pixel over the page at 12000 x
// 9000, some 49 MB).
inline std::string SkyPhotoJpeg(int width, int height) {
  return EncodeJpeg(width, height, 3, Coding::kBaseline, 90,
                    [height, noise = Noise(7)](int y, std::vector<unsigned char>& row) mutable {
                      const size_t w = row.size() / 3;
                      if (y < height / 3) {
                        const unsigned char r = static_cast<unsigned char>(90 + 60 * y / height),
                                            g = static_cast<unsigned char>(140 + 60 * y / height);
                        for (size_t x = 0; x < w; ++x) row[3 * x] = r, row[3 * x + 1] = g, row[3 * x + 2] = 230;
                        return;
                      }
                      for (size_t x = 0; x < w; ++x) {
                        const unsigned n = noise.Next();
                        const int grain = static_cast<int>(n % 150) - 75;
                        row[3 * x] = static_cast<unsigned char>(110 + grain + static_cast<int>((x >> 6) & 31));
                        row[3 * x + 1] = static_cast<unsigned char>(120 + grain);
                        row[3 * x + 2] = static_cast<unsigned char>(70 + (grain >> 1));
                      }
                    });
}

// A grey scan of a page of text (at 600 dpi an A2 sheet is 9921 x 14031):
// paper with a blank top margin of an eighth of the page, then lines of
// dark marks on faintly grained paper, at quality 75 (about 1.45 bits a
// pixel at that size, some 25 MB).
inline std::string GreyTextScanJpeg(int width, int height) {
  return EncodeJpeg(width, height, 1, Coding::kBaseline, 75,
                    [height, noise = Noise(11)](int y, std::vector<unsigned char>& row) mutable {
                      const size_t w = row.size();
                      const bool margin = y < height / 8;
                      // Lines of 70 rows every 110, marks of 8 to 40 pixels apart by 4 to 20.
                      const bool inLine = !margin && (y % 110) < 70;
                      for (size_t x = 0; x < w; ++x)
                        row[x] = static_cast<unsigned char>(margin ? 236 : 233 + (noise.Next() & 3));
                      if (!inLine) return;
                      Noise marks(static_cast<uint32_t>(y / 110) * 2654435761u + 1);
                      for (size_t x = w / 12; x < w - w / 12;) {
                        const size_t run = 8 + marks.Next() % 33, gap = 4 + marks.Next() % 17;
                        const bool stroke = ((marks.Next() >> 3) % 70) >= static_cast<unsigned>(y % 110) / 2;
                        for (size_t k = x; k < std::min(x + run, w); ++k)
                          if (stroke && ((k + static_cast<size_t>(y)) % 5 != 0))
                            row[k] = static_cast<unsigned char>(40 + (noise.Next() & 7));
                        x += run + gap;
                      }
                    });
}

// A white page, at the lowest quality that still codes it.
inline std::string WhiteJpeg(int width, int height, int comps, Coding coding) {
  return EncodeJpeg(width, height, comps, coding, 10,
                    [](int, std::vector<unsigned char>& row) { std::fill(row.begin(), row.end(), 255); });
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

// The stream with its frame made to say width x height.
inline std::string ForgeFrame(std::string jpeg, int width, int height) {
  for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
    const unsigned char m = static_cast<unsigned char>(jpeg[i + 1]);
    if (static_cast<unsigned char>(jpeg[i]) != 0xFF || !(m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9)) continue;
    jpeg[i + 5] = static_cast<char>(height >> 8), jpeg[i + 6] = static_cast<char>(height);
    jpeg[i + 7] = static_cast<char>(width >> 8), jpeg[i + 8] = static_cast<char>(width);
    break;
  }
  return jpeg;
}

// Where the (first) scan's data starts: after its header.
inline size_t ScanDataStart(const std::string& jpeg) {
  for (size_t i = 2; i + 4 <= jpeg.size();) {
    const unsigned char m = static_cast<unsigned char>(jpeg[i + 1]);
    const size_t length = static_cast<unsigned char>(jpeg[i + 2]) << 8 | static_cast<unsigned char>(jpeg[i + 3]);
    i += 2 + length;
    if (m == 0xDA) return i;
  }
  return jpeg.size();
}

// A small white grey page whose frame says width x height and whose scan
// goes on after a restart marker (it sets no interval) with `junk` bytes:
// libjpeg stops the scan at the marker, fills the page with zeros and
// skips the junk as bytes before the next marker.
inline std::string SkippedAfterRestart(int width, int height, size_t junk) {
  const std::string small = ForgeFrame(WhiteJpeg(16, 16, 1, Coding::kBaseline), width, height);
  return small.substr(0, small.size() - 2) + "\xFF\xD0" + std::string(junk, '\x55') + "\xFF\xD9";
}

// A width x height grey page of valid all-zero data at two bits a block
// (a mid-grey page's optimised tables give the zero difference and the end
// of block a bit each): as blank as data can say, honestly.
inline std::string ZeroDataJpeg(int width, int height) {
  const std::string grey = EncodeJpeg(16, 16, 1, Coding::kOptimised, 50,
                                      [](int, std::vector<unsigned char>& row) { std::fill(row.begin(), row.end(), 128); });
  const std::string forged = ForgeFrame(grey, width, height);
  const size_t blocks = static_cast<size_t>((width + 7) / 8) * static_cast<size_t>((height + 7) / 8);
  return forged.substr(0, ScanDataStart(forged)) + std::string(blocks / 4 + 1, '\0') + "\xFF\xD9";
}
}  // namespace jpegtest
