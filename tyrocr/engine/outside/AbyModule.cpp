/*
 * Loads the outside library from beside this code's own module and resolves its two entry points.
 * AbyFindEntries takes the handle AbyLoadModule returns; failures are thrown, so callers get no
 * null handle or entry.
 */
#include "engine/outside/AbyModule.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/dynload.h"
#include "platform/folders.h"
#include "velko/core/TYRException.h"

const char* const kAbyModuleFile = "erecog/libFREngine.so";

namespace {
constexpr size_t kPathBytes = 260;
std::once_flag g_loadOnce;
HMODULE g_module = nullptr;
}  // namespace

HMODULE AbyLoadModule() {
  const std::string folder = platform::GetModuleFolder(reinterpret_cast<const void*>(&AbyLoadModule));
  if (folder.empty() || folder[0] != '/') TYR_THROW(2, u"Failed to GetModuleFileName()\n");
  // The sum counts the joining slash but no terminating null: with the 21-byte file name, a
  // 237-byte folder gives 259 and passes, 238 gives 260 and throws.
  if (folder.size() + 1 + std::strlen(kAbyModuleFile) >= kPathBytes) TYR_THROW(2, u"Path to Abbyy's dll is too inter.\n");
  // A null result still completes the once-flag, which is why later calls fail below without
  // loading again.
  std::call_once(g_loadOnce, [&] { g_module = platform::LoadLibraryAbsolute(folder + "/" + kAbyModuleFile); });
  if (g_module == nullptr) throw TYRWarning(0x10003, u"Failed to load Abbyy's dll\n", __FILE__, __LINE__);
  return g_module;
}

AbyEntries AbyFindEntries(HMODULE module) {
  AbyEntries e;
  e.getEngineObject = reinterpret_cast<aby::GetEngineObjectFn>(platform::GetProcAddress(module, "GetEngineObject"));
  if (e.getEngineObject == nullptr) TYR_THROW(16, u"Failed to get Object(GetEngineObject)\n");
  e.deinitializeEngine =
      reinterpret_cast<aby::DeinitializeEngineFn>(platform::GetProcAddress(module, "DeinitializeEngine"));
  if (e.deinitializeEngine == nullptr) TYR_THROW(16, u"Failed to get Object(DeinitializeEngine)\n");
  return e;
}
