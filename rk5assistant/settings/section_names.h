// Shared helpers of the settings files: the encoding of a record's name into
// the part of an INI section name that follows its prefix ("PROFILE_",
// "PAPER_", "APP_" and the job sections), and the integer writer.
#pragma once
#include <string>

// INI section names match without regard to case and end at "]": every "]"
// becomes "%5d", then every lower-case ASCII letter c becomes "%c", so a "]"
// ends as "%5%d". Names are code page 932; a trail byte of a double-byte
// character is never taken for a letter or a "]". Not reversible by design:
// the name is always encoded again from the record.
std::string EncodeSectionName(const std::string& name);

// Writes the value with "%d" as the key's string value; the result is not
// reported.
void WritePrivateProfileInt(const std::string& fileName, const std::string& section, const std::string& key,
                            int value);
