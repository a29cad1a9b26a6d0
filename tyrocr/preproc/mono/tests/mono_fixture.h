// Test helpers: 1-bit images drawn from text ('#' black) or at random,
// owned by the helper.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "velko/image/TYRImageDesc.h"

// The descriptor in image_ points into bytes_, so the pixels live only as long as the helper. Pass
// it by reference: the descriptor of a copied helper would still point at the source's buffer.
class TestImage {
 public:
  // With stride 0 a row is rounded up to whole 32-bit words, so 33 pixels take 8 bytes. The extra
  // byte keeps the vector non-empty, and bits non-null, even for a width or height of 0.
  TestImage(int width, int height, int stride = 0)
      : bytes_(static_cast<size_t>(stride > 0 ? stride : (width + 31) / 32 * 4) * height + 1, 0) {
    image_.width = width;
    image_.height = height;
    image_.bytesPerRow = stride > 0 ? stride : (width + 31) / 32 * 4;
    image_.bits = bytes_.data();
  }
  // Rows of '#' (black) and anything else (white).
  explicit TestImage(const std::vector<std::string>& rows, int stride = 0)
      : TestImage(rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), stride) {
    for (int y = 0; y < image_.height; ++y)
      for (int x = 0; x < image_.width; ++x)
        if (rows[y][x] == '#') Set(x, y);
  }
  // Adds black pixels without clearing old ones; the same seed gives the same picture.
  void Random(unsigned seed, int percent) {
    std::mt19937 rng(seed);
    for (int y = 0; y < image_.height; ++y)
      for (int x = 0; x < image_.width; ++x)
        if (static_cast<int>(rng() % 100) < percent) Set(x, y);
  }
  // No bounds check. The leftmost pixel is the top bit: x = 10 is mask 0x20 of byte 1.
  void Set(int x, int y) {
    image_.bits[static_cast<size_t>(y) * image_.bytesPerRow + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  bool Get(int x, int y) const {
    return (image_.bits[static_cast<size_t>(y) * image_.bytesPerRow + x / 8] & (0x80 >> (x % 8))) != 0;
  }
  void Fill(int l, int t, int r, int b) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) Set(x, y);
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int y = 0; y < image_.height; ++y) {
      std::string row;
      for (int x = 0; x < image_.width; ++x) row += Get(x, y) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  tagTYR_IMAGE* operator->() { return &image_; }
  tagTYR_IMAGE* get() { return &image_; }

 private:
  std::vector<uint8_t> bytes_;
  tagTYR_IMAGE image_;
};

// The pixels of any descriptor as rows of '#' and '.'.
inline std::vector<std::string> RowsOf(const tagTYR_IMAGE& image) {
  // Stops at width, so padding bits do not show in comparisons.
  std::vector<std::string> rows;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x)
      row += (image.bits[static_cast<size_t>(y) * image.bytesPerRow + x / 8] & (0x80 >> (x % 8))) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}
