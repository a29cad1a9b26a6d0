// Loading of the system's own libraries at run time. A library is only ever
// loaded by absolute path from the folder of the module that asks for it,
// never through the search path, the current folder or the environment.
#pragma once
#include <string>
#include "platform/wintypes.h"

namespace platform {
// Loads "<folder of anchor's module>/<fileName>". fileName must be a plain
// file name (no "/", not "." or ".."). Returns null when it is missing or
// cannot be loaded.
HMODULE LoadLibraryBeside(const void* anchor, const std::string& fileName);
// Loads a library by absolute path; relative paths are refused.
HMODULE LoadLibraryAbsolute(const std::string& path);
// Resolves a name; a decorated name "_Name@N" is tried as given, then as
// "Name". Null when neither exists.
void* GetProcAddress(HMODULE module, const char* name);
bool FreeLibrary(HMODULE module);
}  // namespace platform
