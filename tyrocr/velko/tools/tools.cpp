/*
 * Supplies the home folder path and builds temporary file names inside it. The path is worked out
 * on the first call, under a lock, and then served from a static buffer. Without TYR_LOG_PATH it
 * falls back to a "tyrlog" folder in the private temporary folder, then to that folder itself,
 * then to ".".
 */
#include "velko/tools/tools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/folders.h"
#include "platform/sync.h"
#include "velko/core/TYRObject.h"

namespace {
bool g_homeLock = false;
bool g_homeReady = false;
char g_home[260];

std::string DefaultHome() {
  std::string tmp = platform::GetPrivateTempFolder();
  if (tmp.empty()) return ".";
  std::string folder = platform::JoinPath(tmp, "tyrlog");
  return platform::MakePrivateFolder(folder) ? folder : tmp;
}
}  // namespace

const char* tools::GetHomePath() {
  // This pairs with the release store below, so a thread that sees the flag set also sees the
  // finished path.
  if (__atomic_load_n(&g_homeReady, __ATOMIC_ACQUIRE)) return g_home;
  TYRObject::WaitForCritical(&g_homeLock);
  // Another thread may have filled the path during the wait.
  if (!g_homeReady) {
    const char* env = std::getenv("TYR_LOG_PATH");
    // 258 characters leave room for the slash and the terminator.
    std::string home = env != nullptr ? std::string(env).substr(0, 258) : DefaultHome();
    if (home.empty()) home.push_back('.');
    if (home.back() != '/') home += '/';
    std::snprintf(g_home, sizeof g_home, "%s", home.c_str());
    __atomic_store_n(&g_homeReady, true, __ATOMIC_RELEASE);
  }
  TYRObject::ReleaseCritical(&g_homeLock);
  return g_home;
}

char* tools::GetTmpFileName(char* buffer, const char* name, const char* extension) {
  const size_t size = 260;
  // snprintf returns the length it wanted, so n can pass size after truncation; each later append
  // checks it first.
  int n = std::snprintf(buffer, size, "%s", GetHomePath());
  if (name != nullptr && n >= 0 && static_cast<size_t>(n) < size)
    n += std::snprintf(buffer + n, size - n, "%s-", name);
  if (n >= 0 && static_cast<size_t>(n) < size)
    n += std::snprintf(buffer + n, size - n, "%08x-%06d-%06d", static_cast<unsigned>(platform::GetCurrentThreadId()),
                       static_cast<int>(std::time(nullptr) & 0x7FFFF), static_cast<int>(std::clock() & 0x7FFFF));
  if (extension != nullptr && extension[0] != '\0' && n >= 0 && static_cast<size_t>(n) < size)
    std::snprintf(buffer + n, size - n, "%s%s", extension[0] == '.' ? "" : "-", extension);
  return buffer;
}
