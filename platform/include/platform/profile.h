// Private-profile (INI) files with Windows semantics: section and key names
// match without regard to ASCII case, values are trimmed and lose one pair
// of surrounding quotes, results are cut to the caller's buffer. Files are
// bytes (code page 932 text); lines end in CR LF. A change rewrites the file
// through a temporary file and a rename.
#pragma once
#include <string>
#include <vector>
#include "platform/wintypes.h"

// A null section lists the section names, a null key lists the keys of the
// section, each ending in a null with one more null at the end. A value that
// does not fit is cut to size - 1 bytes (size - 2 for lists) and the length
// copied is returned.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned, DWORD size,
                               LPCSTR fileName);
// The leading integer of the value (decimal, or hexadecimal after "0x");
// the default when the key is missing or empty; 0 when it is not a number.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// Sets a value; a null value deletes the key, a null key the whole section.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

namespace platform {
// Convenience forms over std::string.
std::string GetProfileString(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& defaultValue = {});
int GetProfileInt(const std::string& file, const std::string& section, const std::string& key, int defaultValue);
bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);
std::vector<std::string> GetProfileSectionNames(const std::string& file);
std::vector<std::string> GetProfileKeys(const std::string& file, const std::string& section);
}  // namespace platform
