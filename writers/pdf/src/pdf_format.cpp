/*
 * Turns numbers, colours and bytes into the text that the writer puts into its files.
 */
#include "pdf_format.h"

#include <cstdarg>
#include <cstdio>

namespace zqpdf {

std::string Fmt(const char* format, ...) {
  char staging[kStagingSize];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(staging, sizeof staging, format, args);
  va_end(args);
  if (n < 0) return std::string();
  // vsnprintf returns the length the whole text would need; a result of 9000 is reduced to the
  // 8191 characters the buffer holds beside the terminator.
  size_t length = static_cast<size_t>(n) < sizeof staging ? static_cast<size_t>(n) : sizeof staging - 1;
  return std::string(staging, length);
}

std::string ColorOperands(uint32_t rgb) {
  std::string out;
  // Red comes first, from the high byte: 0xFF8000 gives 1, 0.502 and 0.
  for (int shift = 16; shift >= 0; shift -= 8) {
    unsigned v = (rgb >> shift) & 0xFF;
    if (v == 0) {
      out += "0 ";
    } else if (v == 255) {
      out += "1 ";
    } else {
      out += Fmt("%4.3f ", v / 255.0);
    }
  }
  return out;
}

std::string HexBytes(const void* data, size_t length, bool upper) {
  static const char kLower[] = "0123456789abcdef";
  static const char kUpper[] = "0123456789ABCDEF";
  const char* digits = upper ? kUpper : kLower;
  const auto* p = static_cast<const uint8_t*>(data);
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 0xF];
  }
  return out;
}

}  // namespace zqpdf
