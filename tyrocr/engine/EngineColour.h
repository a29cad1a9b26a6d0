// The channels of the engine's colours (0x00BBGGRR: red in the low byte)
// and the distance between two colours (sum of the channel differences).
#pragma once
#include <cstdint>
#include <cstdlib>

namespace engine {
inline int Red(unsigned c) { return static_cast<int>(c & 0xFF); }
inline int Green(unsigned c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int Blue(unsigned c) { return static_cast<int>((c >> 16) & 0xFF); }
inline unsigned Rgb(int64_t r, int64_t g, int64_t b) {
  return static_cast<unsigned>(b) << 16 | static_cast<unsigned>(g) << 8 | static_cast<unsigned>(r);
}
inline int ColourDistance(unsigned a, unsigned b) {
  return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b));
}
}  // namespace engine
