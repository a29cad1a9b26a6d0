// Text helpers of the settings.
#include "settings/settings_text.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/profile.h"

std::string SettingsText(std::string_view utf8) { return platform::Utf8ToCp932(utf8); }

std::string ReadProfileText(const std::string& file, const std::string& section, const std::string& key,
                            const std::string& defaultValue, size_t maxChars) {
  // The extra byte holds the terminator that the call writes within the given size.
  std::vector<char> buffer(maxChars + 1, '\0');
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                     static_cast<DWORD>(buffer.size()), file.c_str());
  return std::string(buffer.data(), std::min<size_t>(n, maxChars));
}

int ReadProfileInt(const std::string& file, const std::string& section, const std::string& key, int defaultValue) {
  // The call returns an unsigned number; the cast brings a stored -5 back as -5.
  return static_cast<int>(GetPrivateProfileIntA(section.c_str(), key.c_str(), defaultValue, file.c_str()));
}

double ParseDecimal(const std::string& text) {
  // Made once, on the first call, and kept for the life of the process. strtod_l uses it instead
  // of the locale set by setlocale.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(text.c_str(), nullptr, cLocale);
}

std::string FormatFixed(double value, int digits) {
  // Room for the largest double, which has 309 digits before the point, plus sign, point and
  // decimals. A digits value too large for it ends in "0".
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, digits);
  if (result.ec != std::errc()) return "0";
  // to_chars writes no terminator, so the length comes from result.ptr.
  return std::string(buffer, result.ptr);
}

std::vector<int> ListPositions(const std::string& file, const std::string& section, int count) {
  std::vector<int> positions;
  if (count <= 0) return positions;
  for (const std::string& key : platform::GetProfileKeys(file, section)) {
    // Only keys spelled as a numbered read would ask for them count: "0" and "12" pass, "005" does
    // not. Ten digits at most also keep the sum below within long long.
    if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == '0')) continue;
    long long value = 0;
    bool digits = true;
    for (char c : key) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      value = value * 10 + (c - '0');
    }
    // A value below count fits an int.
    if (digits && value < count) positions.push_back(static_cast<int>(value));
  }
  // File order may be anything, and unique drops only neighbouring duplicates, so the sort comes
  // first.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

std::vector<std::string> StoredSectionNames(const std::string& file, const std::string& prefix, size_t maxChars) {
  std::vector<std::string> names;
  for (const std::string& section : platform::GetProfileSectionNames(file)) {
    if (section.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string name = ReadProfileText(file, section, "Name", "", maxChars);
    // The name is read from the key because the encoded section name cannot be turned back.
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

void MendListedNames(std::vector<std::string>* listed, const std::vector<std::string>& stored,
                     bool (*keep)(const std::string& name)) {
  // The listed order survives and recovered names go to the end: listed a, b with stored b, c
  // gives b, c.
  std::erase_if(*listed, [&](const std::string& name) {
    return !(keep && keep(name)) && std::find(stored.begin(), stored.end(), name) == stored.end();
  });
  for (const std::string& name : stored)
    if (std::find(listed->begin(), listed->end(), name) == listed->end()) listed->push_back(name);
}
