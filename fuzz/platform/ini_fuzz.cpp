// The private-profile (INI) functions over an arbitrary file: section and
// key lists into buffers of every small size (never written past, always
// ending in two nulls), values and integers of every listed key, and a
// write that reads back.
#include <platform/profile.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../common/fuzz_file.h"

namespace {
// A list call into a heap block of exactly `size` bytes (ASan sees any
// write past it); checks the Windows contract of the result.
void CheckList(const char* section, const std::string& file, DWORD size) {
  std::unique_ptr<char[]> buffer(new char[size]);
  std::memset(buffer.get(), 'x', size);
  const DWORD n = GetPrivateProfileStringA(section, nullptr, "", buffer.get(), size, file.c_str());
  if (size == 1) {
    if (n != 0 || buffer[0] != '\0') std::abort();
    return;
  }
  if (n > size - 2 || buffer[n] != '\0' || (n > 0 && buffer[n - 1] != '\0' && n != size - 2)) std::abort();
}

bool HasNull(const std::string& s) { return s.find('\0') != std::string::npos; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzFolder::Get().Write("fuzz.ini", data, size);
  platform::ProfileTakenUp(file);  // each input is read as at a start, whatever an earlier one left
  for (DWORD n : {1u, 2u, 3u, 7u, 64u}) CheckList(nullptr, file, n);
  const std::vector<std::string> sections = platform::GetProfileSectionNames(file);
  size_t checked = 0;
  for (const std::string& s : sections) {
    if (HasNull(s) || ++checked > 8) continue;
    for (DWORD n : {2u, 5u, 64u}) CheckList(s.c_str(), file, n);
    for (const std::string& k : platform::GetProfileKeys(file, s)) {
      if (HasNull(k)) continue;
      char value[16];
      const DWORD got = GetPrivateProfileStringA(s.c_str(), k.c_str(), "d", value, sizeof value, file.c_str());
      if (got > sizeof value - 1 || value[got] != '\0') std::abort();
      (void)GetPrivateProfileIntA(s.c_str(), k.c_str(), 5, file.c_str());
    }
  }
  // A key written into the first section reads back, and a second write
  // replaces it.
  if (!sections.empty() && !HasNull(sections[0])) {
    const char* s = sections[0].c_str();
    auto copies = [&] {
      size_t n = 0;
      for (std::string k : platform::GetProfileKeys(file, s)) {
        for (char& c : k) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        n += k == "fuzzkey\x81";
      }
      return n;
    };
    const size_t before = copies();
    if (!WritePrivateProfileStringA(s, "FuzzKey\x81", "one", file.c_str())) std::abort();
    if (!WritePrivateProfileStringA(s, "fuzzkey\x81", "two", file.c_str())) std::abort();
    if (platform::GetProfileString(file, s, "FUZZKEY\x81") != "two") std::abort();
    // Two writes add one line at most (a bare word may become a key).
    const size_t after = copies();
    if (after == 0 || after > before + 1) std::abort();
  }
  return 0;
}
