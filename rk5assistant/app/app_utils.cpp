// Small helpers of the scanner utility.
#include "app/app_utils.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "app/launch_app.h"
#include "app/launch_job_info.h"
#include "platform/folders.h"
#include "settings/section_names.h"
#include "settings/settings_text.h"

namespace {
// Turns stored codes and references into usable texts: date patterns into formatted times,
// registry references into program paths, format codes into extensions and symbolic links into
// their targets. A program path goes from the settings through GetAppPath to ResolveAppPath, which
// looks up the install folder in the registry file. The order of this table matters: indexes 0 to
// 3 include the time of day, 4 to 7 only the date, and the sample's counter width depends on that
// split.
constexpr const char* kDatePatterns[] = {
    "%Y-%m-%d-%H-%M-%S-", "%y-%m-%d-%H-%M-%S-", "%Y%m%d-%H%M%S-", "%y%m%d-%H%M%S-",
    "%Y-%m-%d-",          "%y-%m-%d-",          "%Y%m%d-",        "%y%m%d-",
};

// Registry values are read into a buffer of this size; longer values fail.
constexpr size_t kRegistryValueSize = 256;

std::string RegistryFile() {
  CLaunchAppApp* app = GetLaunchApp();
  // The application object's folder wins; the platform's folder serves when there is no object or
  // its folder is still empty.
  std::string folder = app && !app->ProgramFolder.empty() ? app->ProgramFolder : platform::GetProgramFolder();
  return platform::JoinPath(folder, kRegistryFileName);
}

// A value of the installation's registry; false when the key or the value
// is missing or too long.
bool ReadRegistryValue(const std::string& key, const std::string& name, std::string* value) {
  const std::string file = RegistryFile();
  const std::string missing = "\x01";  // no value is a lone control byte
  std::string text = ReadProfileText(file, key, name, missing, kRegistryValueSize);
  // Comparing with the marker keeps a missing value apart from one stored as empty, which
  // succeeds. The longest value accepted is 255 bytes.
  if (text == missing || text.size() >= kRegistryValueSize) return false;
  *value = text;
  return true;
}
}  // namespace

std::string FormatLocalTime(const char* pattern, time_t when) {
  if (!pattern) return {};
  struct tm local;
  if (!localtime_r(&when, &local)) return {};
  char buffer[128];
  // strftime returns 0 when the text does not fit and leaves the buffer undefined, so the string
  // is built from the returned length and becomes empty.
  size_t n = std::strftime(buffer, sizeof(buffer), pattern, &local);
  return std::string(buffer, n);
}

const char* GetDateTimePattern(int pattern) { return pattern >= 0 && pattern < 8 ? kDatePatterns[pattern] : nullptr; }

std::string GetDateTimePatternSample(int pattern, time_t when) {
  const char* format = GetDateTimePattern(pattern);
  if (!format) return {};
  return FormatLocalTime(format, when) + (pattern < 4 ? "01" : "0001");
}

std::string ResolveAppPath(const std::string& path) {
  if (path.empty() || path[0] != '<') return path;
  std::string text = path;
  for (char& c : text) {
    if (c == '<') c = '[';
    if (c == '>') c = ']';
  }
  size_t close = text.find(']');
  if (close == std::string::npos) return {};
  std::string key = text.substr(1, close - 1);
  // Skips the bracket and the colon after it. For
  // "<SOFTWARE\Tavrel\Filoquick\Path>:InstPath:TVLFile.exe" the key is the text between the
  // brackets, the name is "InstPath" and the file is "TVLFile.exe". The length test keeps substr
  // from throwing when nothing follows the bracket, as in "<>".
  std::string rest = close + 2 <= text.size() ? text.substr(close + 2) : std::string();
  size_t colon = rest.find(':');
  std::string name = rest.substr(0, colon);
  std::string file = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
  std::string folder;
  if (!ReadRegistryValue(key, name, &folder)) return {};
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + file;
}

int GetAppPath(const std::string& appName, std::string* path) {
  CLaunchAppApp* app = GetLaunchApp();
  if (!app) return 2;
  // An unknown application yields the empty default, which resolves to an empty path with result
  // 0; the result alone does not prove that the application exists.
  std::string stored = app->GetProfileString(EncodeSectionName("APP_" + appName), "AppPath", "");
  if (path) *path = ResolveAppPath(stored);
  return 0;
}

std::string GetFormatExtension(int format) {
  switch (format) {
    case FILE_FORMAT_PDF_MULTI:
    case FILE_FORMAT_PDF_EVERY_TWO:
    case FILE_FORMAT_PDF_SINGLE:
      return ".pdf";
    case FILE_FORMAT_JPEG:
      return ".jpg";
    case FILE_FORMAT_BMP:
      return ".bmp";
    case FILE_FORMAT_PNG:
      return ".png";
    case FILE_FORMAT_GIF:
      return ".gif";
    case FILE_FORMAT_TIFF_LZW:
    case FILE_FORMAT_TIFF_NONE:
      return ".tiff";
    default:
      return {};
  }
}

int GetJobFileExtension(const CLaunchJobInfo* job, std::string* extension) {
  if (!job) return 2;
  std::string ext = GetFormatExtension(job->FileFormat);
  if (ext.empty()) return -1;
  if (extension) *extension = ext;
  return 0;
}

int ResolveShortcut(const std::string& shortcut, std::string* path) {
  if (!path) return 0;
  path->clear();
  struct stat st;
  // lstat looks at the link itself; stat would follow it and S_ISLNK could never be true.
  if (shortcut.empty() || lstat(shortcut.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
  char resolved[PATH_MAX];
  // realpath also fails when the link's target does not exist, so a dangling link gives 0 and an
  // empty output.
  if (!realpath(shortcut.c_str(), resolved)) return 0;
  *path = resolved;
  return 1;
}
