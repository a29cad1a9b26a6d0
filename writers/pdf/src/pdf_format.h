// The one formatting step of the writer: a printf template formatted into a
// staging buffer of 8 KB (longer text is cut), and the colour operands.
#pragma once
#include <cstdint>
#include <string>

namespace zqpdf {

inline constexpr size_t kStagingSize = 8192;

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "r g b " for a colour 0x00RRGGBB: 0 as "0", 255 as "1", else value / 255
// as "%4.3f", each followed by one blank.
std::string ColorOperands(uint32_t rgb);

// Bytes as hexadecimal digits, "%02x" (lower) or "%02X" (upper) per byte.
std::string HexBytes(const void* data, size_t length, bool upper);

}  // namespace zqpdf
