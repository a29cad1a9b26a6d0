// PhotoBlocks: the blocks of a grey page that lie in a photograph.
#include "preproc/velkocs/PhotoBlocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {
// Whether a block's levels spread between its two classes: more than a
// fifth of its pixels lie in the middle half between the classes' means.
// Print with its stroke edges keeps under a tenth there; a photograph's
// fur, leaves or grain puts a quarter to a third there.
bool SpreadTones(const tagTYR_IMAGE& channel, int offset, int x, int y, int bs, int threshold) {
  int64_t n0 = 0, s0 = 0, n1 = 0, s1 = 0;
  auto pixel = [&](int r, int c) { return channel.bits[offset + static_cast<size_t>(y + r) * channel.bytesPerRow + x + c]; };
  for (int r = 0; r < bs; ++r)
    for (int c = 0; c < bs; ++c) {
      const int p = pixel(r, c);
      if (p <= threshold) ++n0, s0 += p;
      else ++n1, s1 += p;
    }
  if (n0 == 0 || n1 == 0) return false;
  // (four times the levels, to keep the quarters whole)
  const int64_t m0 = 4 * s0 / n0, m1 = 4 * s1 / n1, quarter = (m1 - m0) / 4;
  int64_t between = 0;
  for (int r = 0; r < bs; ++r)
    for (int c = 0; c < bs; ++c) {
      const int64_t p = 4 * static_cast<int64_t>(pixel(r, c));
      if (p > m0 + quarter && p < m1 - quarter) ++between;
    }
  return 5 * between > static_cast<int64_t>(bs) * bs;
}
}  // namespace

std::vector<unsigned char> FindPhotoBlocks(const tagTYR_IMAGE& channel, int offset, int blockSize, int blocksX,
                                           int blocksY, const std::vector<unsigned char>& textured,
                                           const unsigned char* thresholds) {
  const size_t count = static_cast<size_t>(blocksX) * blocksY;
  std::vector<unsigned char> spread(count, 0), photo(count, 0);
  for (int r = 0; r < blocksY; ++r)
    for (int c = 0; c < blocksX; ++c) {
      const size_t i = static_cast<size_t>(r) * blocksX + c;
      if (textured[i])
        spread[i] = SpreadTones(channel, offset, c * blockSize, r * blockSize, blockSize, thresholds[i]) ? 1 : 0;
    }
  // A block is in a photograph where a third of the 5 x 5 blocks around it
  // spread their tones, so that the flat parts of a photograph go with it.
  constexpr int kReach = 2, kCrowd = 8;
  std::vector<unsigned char> crowded(count, 0);
  for (int r = 0; r < blocksY; ++r)
    for (int c = 0; c < blocksX; ++c) {
      int n = 0;
      for (int rr = std::max(0, r - kReach); rr <= std::min(blocksY - 1, r + kReach); ++rr)
        for (int cc = std::max(0, c - kReach); cc <= std::min(blocksX - 1, c + kReach); ++cc)
          n += spread[static_cast<size_t>(rr) * blocksX + cc];
      crowded[static_cast<size_t>(r) * blocksX + c] = n >= kCrowd ? 1 : 0;
    }
  // A photograph is a patch of such blocks larger than a few characters: a
  // few words of blurred or grainy print make none.
  constexpr size_t kLeast = 24;
  std::vector<unsigned char> seen(count, 0);
  std::vector<size_t> patch, stack;
  for (size_t start = 0; start < count; ++start) {
    if (!crowded[start] || seen[start]) continue;
    patch.clear();
    stack.assign(1, start);
    seen[start] = 1;
    while (!stack.empty()) {
      const size_t i = stack.back();
      stack.pop_back();
      patch.push_back(i);
      const int r = static_cast<int>(i / blocksX), c = static_cast<int>(i % blocksX);
      for (int rr = std::max(0, r - 1); rr <= std::min(blocksY - 1, r + 1); ++rr)
        for (int cc = std::max(0, c - 1); cc <= std::min(blocksX - 1, c + 1); ++cc) {
          const size_t k = static_cast<size_t>(rr) * blocksX + cc;
          if (crowded[k] && !seen[k]) seen[k] = 1, stack.push_back(k);
        }
    }
    if (patch.size() < kLeast) continue;
    for (size_t i : patch) photo[i] = 1;
  }
  return photo;
}

int PhotoThreshold(const tagTYR_IMAGE& channel, int offset, int blockSize, int blocksX, int blocksY,
                   const std::vector<unsigned char>& photo) {
  int64_t h[256] = {};
  int64_t n = 0;
  for (int r = 0; r < blocksY; ++r)
    for (int c = 0; c < blocksX; ++c) {
      if (!photo[static_cast<size_t>(r) * blocksX + c]) continue;
      for (int y = r * blockSize; y < (r + 1) * blockSize; ++y) {
        const unsigned char* p = channel.bits + offset + static_cast<size_t>(y) * channel.bytesPerRow + c * blockSize;
        for (int x = 0; x < blockSize; ++x) ++h[p[x]];
      }
      n += static_cast<int64_t>(blockSize) * blockSize;
    }
  if (n == 0) return 0;
  // (Otsu's threshold: the level that parts the two classes best)
  double total = 0;
  for (int k = 0; k < 256; ++k) total += static_cast<double>(k) * h[k];
  double best = -1, below = 0, sumBelow = 0;
  int level = 0;
  for (int t = 0; t < 255; ++t) {
    below += h[t];
    sumBelow += static_cast<double>(t) * h[t];
    const double above = static_cast<double>(n) - below;
    if (below <= 0 || above <= 0) continue;
    const double d = sumBelow * n - total * below;
    const double v = d * d / (below * above);
    if (v > best) best = v, level = t + 1;
  }
  return level;
}
