// Shared helpers of the image readers' tests: PNG streams put together by
// hand (big-endian fields, chunks with their length and CRC, zlib data), so
// that a test can make chunks and sizes no PNG library would write.
#pragma once
#include <cstdint>
#include <string>

#include <zlib.h>

namespace pngtest {
inline std::string Be32(uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
}

// A chunk with its length and CRC.
inline std::string Chunk(const char* type, const std::string& data) {
  const std::string body = std::string(type, 4) + data;
  const uint32_t crc =
      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return Be32(static_cast<uint32_t>(data.size())) + body + Be32(crc);
}

// `raw` as a zlib stream at the best compression.
inline std::string Deflated(const std::string& raw) {
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf n = static_cast<uLongf>(packed.size());
  compress2(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(n);
  return packed;
}
}  // namespace pngtest
