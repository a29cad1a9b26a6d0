// Small text helpers of the settings: the fixed Japanese texts as code page
// 932 bytes, the profile file's reads with a bounded buffer, and numbers
// formatted without regard to the process locale (a Qt program runs with
// the user's locale, which may use a decimal comma; the files and the
// summaries always use a point).
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The code page 932 bytes of a UTF-8 text (the source files are UTF-8).
std::string SettingsText(std::string_view utf8);

// GetPrivateProfileString with a buffer of maxChars + 1 bytes: the value is
// cut to at most maxChars bytes.
std::string ReadProfileText(const std::string& file, const std::string& section, const std::string& key,
                            const std::string& defaultValue, size_t maxChars);
// GetPrivateProfileInt as a signed value.
int ReadProfileInt(const std::string& file, const std::string& section, const std::string& key, int defaultValue);
// A decimal number as atof reads it in the C locale; 0 when there is none.
// Callers range-check the result (it may be infinite or not a number).
double ParseDecimal(const std::string& text);
// "%.<digits>f" in the C locale.
std::string FormatFixed(double value, int digits);

// The decimal keys "0", "1", ... of a list section below count, in
// ascending order, as the numbered reads of a list would meet them. Only the
// keys the section has are returned, so a huge count in the file costs
// nothing.
std::vector<int> ListPositions(const std::string& file, const std::string& section, int count);

// The "Name" values of the sections whose names begin with prefix, in file
// order, each once; values are cut to maxChars bytes.
std::vector<std::string> StoredSectionNames(const std::string& file, const std::string& prefix, size_t maxChars);
// Mends the list of a file cut short: listed names without a stored section
// go (unless keep says otherwise), stored names the list lost are added.
void MendListedNames(std::vector<std::string>* listed, const std::vector<std::string>& stored,
                     bool (*keep)(const std::string& name) = nullptr);
