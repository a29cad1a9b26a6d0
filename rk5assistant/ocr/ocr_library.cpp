// Run-time binding of the engine's and the driver's flat functions.
#include "ocr/ocr_library.h"

#include <type_traits>

#include "device/error_log.h"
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

OcrLibrary LoadOcrLibrary(const std::string& folder, std::string* missing) {
  if (missing != nullptr) missing->clear();
  OcrLibrary t{};
  HMODULE e = Open(folder, kOcrEngineLibrary, missing);
  const char* el = kOcrEngineLibrary;
  Bind(t.GetDefProcessMode, e, "TYRGetDefProcessMode", el, missing);
  Bind(t.SetProcessMode, e, "TYRSetProcessMode", el, missing);
  Bind(t.GetEngine, e, "TYRGetEngine", el, missing);
  Bind(t.SetClass, e, "TYRSetClass", el, missing);
  Bind(t.SetTargetChar, e, "TYRSetTargetChar", el, missing);
  Bind(t.ResetEngine, e, "TYRResetEngine", el, missing);
  Bind(t.ReleaseEngine, e, "TYRReleaseEngine", el, missing);
  Bind(t.SetBmp, e, "TYRSetBmp", el, missing);
  Bind(t.RotateAuto, e, "TYRRotateAuto", el, missing);
  Bind(t.GetRotatedCopy, e, "TYRGetRotatedCopy", el, missing);
  Bind(t.FreeBmp, e, "TYRFreeBmp", el, missing);
  Bind(t.RecogLayout, e, "TYRRecogLayout", el, missing);
  Bind(t.FreeRegion, e, "TYRFreeRegion", el, missing);
  Bind(t.ProcChar, e, "TYRProcChar", el, missing);
  Bind(t.RecogTblStructure, e, "TYRRecogTblStructure", el, missing);
  Bind(t.RecogCell, e, "TYRRecogCell", el, missing);
  Bind(t.FreeCand, e, "TYRFreeCand", el, missing);
  Bind(t.FreeTblInf, e, "TYRFreeTblInf", el, missing);
  // The driver links the engine by its name, so it shares the engine loaded
  // above (an engine handle means the same to both).
  HMODULE c = Open(folder, kOcrConvertLibrary, missing);
  const char* cl = kOcrConvertLibrary;
  Bind(t.InitConvert, c, "TYRInitConvert", cl, missing);
  Bind(t.SetConvInfo, c, "TYRSetConvInfo", cl, missing);
  Bind(t.SetPDFQuality, c, "TYRSetPDFQuality", cl, missing);
  Bind(t.ExecConvert, c, "TYRExecConvert", cl, missing);
  Bind(t.TerminateConvert, c, "TYRTerminateConvert", cl, missing);
  return t;
}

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

void SetOcrLibrary(const OcrLibrary* table) { g_installed = table; }
