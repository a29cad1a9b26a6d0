// Special folders.
#include "platform/folders.h"

#include <dlfcn.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

// An empty HOME counts as unset. The value is returned as it stands, trailing slashes included;
// JoinPath drops those when a name is added.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  struct passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "/tmp";
}

// A lone "/" is kept, so the root never becomes an empty path: "/a//" gives "/a" and "//" gives
// "/".
std::string StripSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// Makes (or accepts) a private folder owned by us.
std::string PrivateFolder(const std::string& path) {
  // An existing name is no failure yet; the checks below decide whether it will do. An empty
  // result means no private folder could be had.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  // lstat does not follow links, so a link is turned down even where it leads to a folder of ours.
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  // Any bit for group or others is taken away: 0755 & 0077 is 0055, so the mode becomes 0700.
  if ((st.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0) return {};
  return path;
}

}  // namespace

// Puts one slash at the seam: "/a/" and "/b" give "/a/b", so an absolute second part still lands
// below the first. If either part is empty, the other comes back unchanged.
std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  std::string left = a;
  while (left.size() > 1 && left.back() == '/') left.pop_back();
  size_t skip = 0;
  while (skip < b.size() && b[skip] == '/') ++skip;
  return left == "/" ? left + b.substr(skip) : left + "/" + b.substr(skip);
}

bool MakePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  struct stat st;
  // Unlike PrivateFolder, this takes an existing folder whatever its owner or mode, and through
  // links. errno is tested before stat can change it.
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string GetAppDataFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return StripSlash(xdg);
  return JoinPath(HomeFolder(), ".config");
}

// A user folder named by an absolute path in the variable, else the home folder.
std::string UserFolder(const char* variable) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return StripSlash(value);
  return HomeFolder();
}

namespace {
std::string StateBase() {
  const char* state = std::getenv("XDG_STATE_HOME");
  return state && *state == '/' ? StripSlash(state) : JoinPath(HomeFolder(), ".local/state");
}
}  // namespace

// Only builds the name and makes nothing; GetStateFolder may answer with the temp folder instead.
std::string GetStateFolderPath() { return JoinPath(StateBase(), "lumidesk"); }

std::string GetStateFolder() {
  const std::string base = StateBase();
  // Each missing level is made; the last one is ours alone.
  for (size_t at = base.find('/', 1);; at = base.find('/', at + 1)) {
    // For "/home/u/.local/state" this makes "/home", "/home/u", "/home/u/.local", then, with npos,
    // the whole base.
    if (!MakePrivateFolder(base.substr(0, at))) return GetPrivateTempFolder();
    // Must come before the loop's step: npos + 1 wraps to 0 and the search would start over.
    if (at == std::string::npos) break;
  }
  const std::string folder = PrivateFolder(JoinPath(base, "lumidesk"));
  return folder.empty() ? GetPrivateTempFolder() : folder;
}

std::string GetDocumentsFolder() { return UserFolder("XDG_DOCUMENTS_DIR"); }
std::string GetPicturesFolder() { return UserFolder("XDG_PICTURES_DIR"); }
std::string GetDesktopFolder() { return UserFolder("XDG_DESKTOP_DIR"); }

std::string GetPrivateTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && *tmp == '/') ? StripSlash(tmp) : "/tmp";
  return PrivateFolder(JoinPath(base, "lumidesk-" + std::to_string(getuid())));
}

std::string GetRuntimeFolder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run && *run == '/') {
    std::string p = PrivateFolder(JoinPath(StripSlash(run), "lumidesk"));
    if (!p.empty()) return p;
  }
  std::string tmp = GetPrivateTempFolder();
  // An empty folder is handed on as it is, since JoinPath would turn it into the relative "run".
  return tmp.empty() ? tmp : PrivateFolder(JoinPath(tmp, "run"));
}

std::string GetProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return ".";
  // readlink writes no terminating zero, so the length comes from its result.
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string GetModulePath(const void* addressInModule) {
  Dl_info info;
  if (!addressInModule || dladdr(addressInModule, &info) == 0 || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

std::string GetModuleFolder(const void* addressInModule) {
  std::string path = GetModulePath(addressInModule);
  size_t slash = path.rfind('/');
  // Also taken when the module is unknown, as its path is then empty.
  if (slash == std::string::npos) return GetProgramFolder();
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace platform
