// Run-time loading by absolute path.
#include "platform/dynload.h"

#include <dlfcn.h>

#include <cstring>

#include "platform/folders.h"

namespace platform {

HMODULE LoadLibraryAbsolute(const std::string& path) {
  // A bare name would make dlopen search the system's library paths, and a relative path would
  // depend on the working directory.
  if (path.empty() || path[0] != '/') return nullptr;
  // RTLD_NOW makes unresolved functions fail the load here, not at their first call.
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

HMODULE LoadLibraryBeside(const void* anchor, const std::string& fileName) {
  // Only a plain file name passes, so the joined path cannot leave the anchor's folder.
  if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos)
    return nullptr;
  std::string folder = GetModuleFolder(anchor);
  if (folder.empty() || folder[0] != '/') return nullptr;
  return LoadLibraryAbsolute(JoinPath(folder, fileName));
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  if (void* p = dlsym(module, name)) return p;
  // "_Name@N" -> "Name"
  if (name[0] == '_') {
    const char* at = std::strrchr(name, '@');
    // Requires a character between the underscore and the last '@': "_Foo@8" retries as "Foo",
    // "_@4" does not.
    if (at && at > name + 1) {
      std::string plain(name + 1, static_cast<size_t>(at - name - 1));
      return dlsym(module, plain.c_str());
    }
  }
  return nullptr;
}

bool FreeLibrary(HMODULE module) { return module && dlclose(module) == 0; }

}  // namespace platform
