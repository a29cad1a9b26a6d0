// Reading the sample packs of make_samples.py: "HDS1", a count, then per
// sample its source, digit, width, height and rows of packed bits. Sizes are
// checked against the bytes the file has before anything is kept.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "velko/image/TYRImageDesc.h"

namespace handdigits {

struct Sample {
  int source = 0;  // 0 scikit-learn, 1 handwriting face, 2 pen strokes, 3 MNIST
  int digit = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> rows;  // (width + 7) / 8 bytes a row, MSB first
};

constexpr const char* kSourceNames[] = {"sklearn", "faces", "pen", "mnist"};
constexpr int kSources = 4;
constexpr int kMaxSide = 2000;

// False when the file is not a whole, well-formed pack.
inline bool ReadPack(const std::string& path, std::vector<Sample>* out) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (d.size() < 8 || std::memcmp(d.data(), "HDS1", 4) != 0) return false;
  uint32_t count;
  std::memcpy(&count, &d[4], 4);
  size_t pos = 8;
  for (uint32_t i = 0; i < count; ++i) {
    if (d.size() - pos < 6) return false;
    Sample s;
    s.source = d[pos];
    s.digit = d[pos + 1];
    s.width = d[pos + 2] | d[pos + 3] << 8;
    s.height = d[pos + 4] | d[pos + 5] << 8;
    pos += 6;
    if (s.digit > 9 || s.source >= kSources || s.width > kMaxSide || s.height > kMaxSide) return false;
    const size_t bytes = static_cast<size_t>((s.width + 7) / 8) * s.height;
    if (d.size() - pos < bytes) return false;
    s.rows.assign(d.begin() + pos, d.begin() + pos + bytes);
    pos += bytes;
    out->push_back(std::move(s));
  }
  return true;
}

// A white page with the sample at (margin, margin); bits holds the rows.
inline TYR::tagTYR_IMAGE PlaceOnPage(const Sample& s, int margin, std::vector<unsigned char>* bits) {
  TYR::tagTYR_IMAGE page;
  page.width = s.width + 2 * margin;
  page.height = s.height + 2 * margin;
  page.bytesPerRow = (page.width + 31) / 32 * 4;
  bits->assign(static_cast<size_t>(page.bytesPerRow) * page.height, 0);
  const int row = (s.width + 7) / 8;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if ((s.rows[static_cast<size_t>(y) * row + x / 8] >> (7 - x % 8)) & 1) {
        const int px = margin + x, py = margin + y;
        (*bits)[static_cast<size_t>(py) * page.bytesPerRow + px / 8] |= static_cast<unsigned char>(0x80 >> (px % 8));
      }
  page.bits = bits->data();
  return page;
}

// The digit network's weights file as floats (its bytes as they lie; a
// missing file gives none, which the network's loader refuses); *byteCount
// is the file's length.
inline std::vector<float> ReadWeights(const std::string& path, size_t* byteCount) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<float> weights((bytes.size() + 3) / 4);
  if (!bytes.empty()) std::memcpy(weights.data(), bytes.data(), bytes.size());
  *byteCount = bytes.size();
  return weights;
}

}  // namespace handdigits
