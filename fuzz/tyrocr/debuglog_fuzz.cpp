// The debug-log decoder: any scrambled file decodes byte for byte, and
// what the logger scrambles (narrow and wide text) decodes back to it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "velko/debug/TYRDebug.h"

namespace {
// Decodes `bytes` through DecodeFile.
std::string Decoded(TYRDebug& log, const std::string& bytes) {
  FILE* in = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  char* out = nullptr;
  size_t outSize = 0;
  FILE* sink = open_memstream(&out, &outSize);
  if (sink == nullptr) std::abort();
  if (in != nullptr) {  // fmemopen refuses an empty buffer
    log.DecodeFile(sink, in);
    std::fclose(in);
  }
  std::fclose(sink);
  std::string text(out, outSize);
  std::free(out);
  return text;
}

// What the logger writes for `write`, scrambled.
template <typename Write>
std::string Logged(TYRDebug& log, Write write) {
  char* out = nullptr;
  size_t outSize = 0;
  FILE* sink = open_memstream(&out, &outSize);
  if (sink == nullptr) std::abort();
  log.SetOutput(sink);
  write();
  log.SetOutput(static_cast<FILE*>(nullptr));
  std::fclose(sink);
  std::string text(out, outSize);
  std::free(out);
  return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TYRDebug log;
  log.SetDecode(true);
  const std::string plain = Decoded(log, bytes);
  if (plain.size() != size) std::abort();
  for (size_t i = 0; i < size; ++i)
    if ((plain[i] ^ bytes[i]) != static_cast<char>(TYRDebug::kScrambleKey)) std::abort();

  // Narrow text up to its first null.
  const std::string narrow(bytes.c_str());
  if (Decoded(log, Logged(log, [&] { log.Log0(narrow.c_str()); })) != narrow) std::abort();
  // Wide text: each character as its low byte, then its high byte unless 0.
  std::u16string wide;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    wide.push_back(c);
  }
  std::string expect;
  for (char16_t c : wide) {
    expect.push_back(static_cast<char>(c & 0xFF));
    if ((c >> 8) != 0) expect.push_back(static_cast<char>(c >> 8));
  }
  if (Decoded(log, Logged(log, [&] { log.Log0(wide.c_str()); })) != expect) std::abort();
  return 0;
}
