// Small helpers of the scanner utility: local time texts and the samples of
// the file-name date patterns, application paths stored as registry
// references, the file extensions of the job file formats and shortcuts.
#pragma once
#include <ctime>
#include <string>

class CLaunchJobInfo;

// Job file-format codes.
inline constexpr int FILE_FORMAT_PDF_MULTI = 0;
inline constexpr int FILE_FORMAT_PDF_EVERY_TWO = 1;
inline constexpr int FILE_FORMAT_PDF_SINGLE = 2;
inline constexpr int FILE_FORMAT_JPEG = 3;
inline constexpr int FILE_FORMAT_BMP = 4;
inline constexpr int FILE_FORMAT_PNG = 5;
inline constexpr int FILE_FORMAT_GIF = 6;
inline constexpr int FILE_FORMAT_TIFF_LZW = 7;
inline constexpr int FILE_FORMAT_TIFF_NONE = 8;

// The installation's registry stand-in: an INI file in the program folder
// whose sections are key paths below HKEY_LOCAL_MACHINE ("SOFTWARE\...")
// and whose keys are value names (code page 932).
inline constexpr const char* kRegistryFileName = "Rk5Registry.ini";

// The time in local time through an strftime pattern (at most 127 bytes);
// empty when the pattern is missing or the time cannot be converted.
std::string FormatLocalTime(const char* pattern, time_t when);
// The strftime pattern of a file-name date pattern 0..7; null for others.
const char* GetDateTimePattern(int pattern);
// The sample of a file-name date pattern: the time formatted, then "01"
// (patterns 0..3) or "0001" (4..7); empty for other numbers.
std::string GetDateTimePatternSample(int pattern, time_t when = std::time(nullptr));

// "<key>:value:file" becomes the folder stored in that value of the key,
// one "/" and the file; empty when the key or value cannot be read. A path
// that does not begin with "<" is returned unchanged.
std::string ResolveAppPath(const std::string& path);
// The "AppPath" of the application's section "APP_<name>", resolved. 0, or
// 2 without an application object.
int GetAppPath(const std::string& appName, std::string* path);

// ".pdf" for 0..2, ".jpg", ".bmp", ".png", ".gif", ".tiff" for 3..8, else "".
std::string GetFormatExtension(int format);
// 0 with the job's extension, -1 when its format has none (the output is
// left unchanged), 2 without a job.
int GetJobFileExtension(const CLaunchJobInfo* job, std::string* extension);

// The absolute target of a shortcut (a symbolic link); 1 on success, else
// 0. The output is cleared first.
int ResolveShortcut(const std::string& shortcut, std::string* path);
