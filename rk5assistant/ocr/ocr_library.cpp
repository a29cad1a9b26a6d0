// Run-time binding of the engine's and the driver's flat functions.
#include "ocr/ocr_library.h"

#include <type_traits>

#include "device/error_log.h"
#include "engine/TYRFlatFunctions.h"  // the engine's declarations, for the type checks only
#include "platform/dynload.h"
#include "platform/folders.h"

namespace {

// A stand-in for an entry that could not be resolved.
template <class F>
struct StandIn;
template <class R, class... A>
struct StandIn<R (*)(A...)> {
  static R Call(A...) {
    if constexpr (!std::is_void_v<R>) return static_cast<R>(OCR_STS_NOT_LOADED);
  }
};

template <class F>
void Bind(F& slot, HMODULE module, const char* name, const char* library, std::string* missing) {
  void* p = module != nullptr ? platform::GetProcAddress(module, name) : nullptr;
  if (p != nullptr) {
    slot = reinterpret_cast<F>(p);
    return;
  }
  slot = &StandIn<F>::Call;
  if (module != nullptr && missing != nullptr) *missing += std::string(library) + ": no function " + name + "\n";
}

HMODULE Open(const std::string& folder, const char* library, std::string* missing) {
  if (folder.empty() || folder[0] != '/') {
    if (missing != nullptr) *missing += std::string(library) + ": the program's folder is unknown\n";
    return nullptr;
  }
  const std::string path = platform::JoinPath(folder, library);
  HMODULE module = platform::LoadLibraryAbsolute(path);
  if (module == nullptr && missing != nullptr) *missing += path + ": cannot be loaded\n";
  return module;
}

const OcrLibrary* g_installed = nullptr;

}  // namespace

// Binds an entry of t to the function of that name. It compiles only when
// the entry's type is the one the library declares (the check is not
// evaluated, so nothing links against the library).
#define TYR_BIND(entry, module, name, library)                                                  \
  static_assert(sizeof(static_cast<decltype(t.entry)>(&::name)) != 0, "the type of " #name); \
  Bind(t.entry, module, #name, library, missing)

OcrLibrary LoadOcrLibrary(const std::string& folder, std::string* missing) {
  if (missing != nullptr) missing->clear();
  OcrLibrary t{};
  HMODULE e = Open(folder, kOcrEngineLibrary, missing);
  const char* el = kOcrEngineLibrary;
  TYR_BIND(GetDefProcessMode, e, TYRGetDefProcessMode, el);
  TYR_BIND(SetProcessMode, e, TYRSetProcessMode, el);
  TYR_BIND(GetEngine, e, TYRGetEngine, el);
  TYR_BIND(SetClass, e, TYRSetClass, el);
  TYR_BIND(SetTargetChar, e, TYRSetTargetChar, el);
  TYR_BIND(ResetEngine, e, TYRResetEngine, el);
  TYR_BIND(ReleaseEngine, e, TYRReleaseEngine, el);
  TYR_BIND(SetBmp, e, TYRSetBmp, el);
  TYR_BIND(RotateAuto, e, TYRRotateAuto, el);
  TYR_BIND(GetRotatedCopy, e, TYRGetRotatedCopy, el);
  TYR_BIND(FreeBmp, e, TYRFreeBmp, el);
  TYR_BIND(RecogLayout, e, TYRRecogLayout, el);
  TYR_BIND(FreeRegion, e, TYRFreeRegion, el);
  TYR_BIND(ProcChar, e, TYRProcChar, el);
  TYR_BIND(RecogTblStructure, e, TYRRecogTblStructure, el);
  TYR_BIND(RecogCell, e, TYRRecogCell, el);
  TYR_BIND(FreeCand, e, TYRFreeCand, el);
  TYR_BIND(FreeTblInf, e, TYRFreeTblInf, el);
  // The driver links the engine by its name, so it shares the engine loaded
  // above (an engine handle means the same to both).
  HMODULE c = Open(folder, kOcrConvertLibrary, missing);
  const char* cl = kOcrConvertLibrary;
  TYR_BIND(InitConvert, c, TYRInitConvert, cl);
  TYR_BIND(SetConvInfo, c, TYRSetConvInfo, cl);
  TYR_BIND(SetPDFQuality, c, TYRSetPDFQuality, cl);
  TYR_BIND(ExecConvert, c, TYRExecConvert, cl);
  TYR_BIND(TerminateConvert, c, TYRTerminateConvert, cl);
  return t;
}
#undef TYR_BIND

const OcrLibrary& GetOcrLibrary(HMODULE logModule) {
  if (g_installed != nullptr) return *g_installed;
  static const OcrLibrary loaded = [logModule] {
    std::string missing;
    // The folder of this code, which is linked into the program.
    OcrLibrary t = LoadOcrLibrary(platform::GetModuleFolder(reinterpret_cast<const void*>(&GetOcrLibrary)), &missing);
    size_t start = 0;
    while (start < missing.size()) {
      size_t end = missing.find('\n', start);
      WriteErrorLog(logModule, "COcrCtrl: OCR library missing: %s", missing.substr(start, end - start).c_str());
      start = end + 1;
    }
    return t;
  }();
  return loaded;
}

bool OcrEngineLoaded(HMODULE logModule) {
  const OcrLibrary& t = GetOcrLibrary(logModule);
  return t.GetEngine != &StandIn<decltype(t.GetEngine)>::Call && t.RotateAuto != &StandIn<decltype(t.RotateAuto)>::Call;
}

void SetOcrLibrary(const OcrLibrary* table) { g_installed = table; }
