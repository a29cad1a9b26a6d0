// Loading of the Tesseract bridge: libtyrtess.so beside the engine library
// (a program in bin/ that holds the engine itself finds it in ../lib, where
// the build puts the libraries), once a process.
#include "engine/tesseract/TessBridge.h"

#include <mutex>

#include "platform/dynload.h"
#include "platform/folders.h"

namespace tess {
namespace {

using CreateFn = TessBridge* (*)(const char*, const char*, const char*);
constexpr const char* kBridgeFile = "libtyrtess.so";

CreateFn Entry() {
  static std::once_flag once;
  static CreateFn entry = nullptr;
  std::call_once(once, [] {
    const void* anchor = reinterpret_cast<const void*>(&Entry);
    HMODULE module = platform::LoadLibraryBeside(anchor, kBridgeFile);
    if (module == nullptr) {
      const std::string folder = platform::GetModuleFolder(anchor);
      if (!folder.empty() && folder[0] == '/')
        module = platform::LoadLibraryAbsolute(platform::JoinPath(platform::JoinPath(folder, "../lib"), kBridgeFile));
    }
    if (module != nullptr) entry = reinterpret_cast<CreateFn>(platform::GetProcAddress(module, "TYRTessBridgeCreate"));
  });
  return entry;
}

}  // namespace

TessBridge* TessBridge::Create(const char* dataPath, const char* language, const char* blackList) {
  CreateFn create = Entry();
  return create != nullptr ? create(dataPath, language, blackList) : nullptr;
}

}  // namespace tess
