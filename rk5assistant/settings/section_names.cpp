// Section names and the integer writer of the settings files.
#include "settings/section_names.h"

#include <cstdio>

#include "platform/codepage.h"
#include "platform/profile.h"

std::string EncodeSectionName(const std::string& name) {
  // One pass gives the same text as the replacement passes one after the
  // other: "]" gives "%5d" whose "d" the "d" pass turns into "%d".
  std::string out;
  out.reserve(name.size() * 2);
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (platform::IsCp932LeadByte(c) && i + 1 < name.size()) {
      out += name[i];
      out += name[++i];
    } else if (c == ']') {
      out += "%5%d";
    } else if (c >= 'a' && c <= 'z') {
      out += '%';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void WritePrivateProfileInt(const std::string& fileName, const std::string& section, const std::string& key,
                            int value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  WritePrivateProfileStringA(section.c_str(), key.c_str(), text, fileName.c_str());
}
