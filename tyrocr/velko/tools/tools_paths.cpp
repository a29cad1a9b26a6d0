// The dictionary and home folders and the temporary file names.
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/folders.h"
#include "platform/sync.h"
#include "velko/core/TYRObject.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/tools/tools.h"

namespace {
// Finds a dictionary folder and a home folder, each worked out on first use and then kept, and
// builds file names on top of the second. Each public getter passes its compute function to a
// FolderCache, which stores the result with a closing slash. The name builders start from the home
// folder and append the name, the thread number and, if asked, two time stamps. The name buffer
// comes from the caller and needs room for kPathSize characters.
constexpr size_t kPathSize = 260;

// A folder computed once under its lock flag; readers that find it ready
// take no flag.
struct FolderCache {
  bool lock = false;
  bool ready = false;
  char path[kPathSize] = {};

  template <class F>
  const char* Get(F compute) {
    // Pairs with the release store below: a thread that sees ready set also sees the finished
    // path.
    if (__atomic_load_n(&ready, __ATOMIC_ACQUIRE)) return path;
    TYRObject::WaitForCritical(&lock);
    // Tested again under the flag, since another thread may have filled the path while this one
    // waited.
    if (!ready) {
      std::string folder = compute();
      // An empty result becomes "./", so that names built on it stay in the current directory
      // instead of starting at the root.
      if (folder.empty()) folder.push_back('.');
      folder.push_back('/');
      std::snprintf(path, sizeof path, "%s", folder.c_str());
      __atomic_store_n(&ready, true, __ATOMIC_RELEASE);
    }
    TYRObject::ReleaseCritical(&lock);
    return path;
  }
};
FolderCache g_dict;
FolderCache g_home;

void LogEmptyLine() {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(__FILE__, __LINE__, "\n");
}

std::string DictFolder() {
  // Cut to 258 characters, which leaves room for the slash that Get adds and the terminator.
  if (const char* env = std::getenv("TYR_DICT_DIR")) return std::string(env).substr(0, kPathSize - 2);
  LogEmptyLine();
  std::string module = platform::GetModulePath(reinterpret_cast<const void*>(&tools::GetDictPath));
  if (!module.empty()) {
    size_t slash = module.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : module.substr(0, slash).substr(0, kPathSize - 2);
  }
  LogEmptyLine();
  char cwd[kPathSize];
  return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

std::string HomeFolder() {
  if (const char* env = std::getenv("TYR_LOG_PATH")) return std::string(env).substr(0, 258);
  // A private per-user folder (mode 0700); never a shared one.
  std::string tmp = platform::GetPrivateTempFolder();
  if (tmp.empty()) return ".";
  std::string folder = platform::JoinPath(tmp, "tyrlog");
  return platform::MakePrivateFolder(folder) ? folder : tmp;
}

// Appends to the buffer without running past its 260 characters.
void Append(char* buffer, int* used, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Append(char* buffer, int* used, const char* format, ...) {
  if (*used < 0 || static_cast<size_t>(*used) >= kPathSize) return;
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the whole text needs, even when it is cut. Holding the position
  // at 259 then leaves the next call one byte, enough for the terminator alone.
  int n = std::vsnprintf(buffer + *used, kPathSize - *used, format, args);
  va_end(args);
  *used = n < 0 ? *used : std::min<int>(*used + n, kPathSize - 1);
}

char* BuildName(char* buffer, const char* name, const char* extension, bool stamps) {
  int used = 0;
  buffer[0] = '\0';
  Append(buffer, &used, "%s", tools::GetHomePath());
  if (name != nullptr) Append(buffer, &used, "%s-", name);
  Append(buffer, &used, "%08x", static_cast<unsigned>(platform::GetCurrentThreadId()));
  // The mask keeps 19 bits, at most 524287, so each stamp takes exactly six digits.
  if (stamps)
    Append(buffer, &used, "-%06d-%06d", static_cast<int>(std::time(nullptr) & 0x7FFFF),
           static_cast<int>(std::clock() & 0x7FFFF));
  if (extension != nullptr && extension[0] != '\0')
    Append(buffer, &used, "%s%s", extension[0] == '.' ? "" : "-", extension);
  return buffer;
}
}  // namespace

const char* tools::GetDictPath() {
  // Read before Get, so that the path is logged when it is first computed and not on later calls.
  // Threads that arrive together at the start may each log it.
  bool fresh = !__atomic_load_n(&g_dict.ready, __ATOMIC_ACQUIRE);
  const char* path = g_dict.Get(DictFolder);
  if (fresh)
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(__FILE__, __LINE__, "DictPath::%s\n", path);
  return path;
}

const char* tools::GetHomePath() { return g_home.Get(HomeFolder); }

char* tools::GetTmpFileName(char* buffer, const char* name, const char* extension) {
  return BuildName(buffer, name, extension, true);
}

char* tools::GetTmpFileName2(char* buffer, const char* name, const char* extension) {
  return BuildName(buffer, name, extension, false);
}
