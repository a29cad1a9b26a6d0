/*
 * Passes figure recognition and freeing to an outside library through process-wide entry points.
 * Recog, and Free once a library is loaded, first go through Get, which runs Initialize under the
 * busy flag; after a successful Get they call Release on the normal and the throwing path alike.
 * Recog also changes the manager's two colour switches for the length of the library call.
 */
#include "engine/figure/RecogFig.h"

#include "engine/IEngineImp.h"
#include "engine/TYRMng.h"
#include "platform/dynload.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"

bool RecogFig::c_bActive = false;
bool RecogFig::c_bInited = false;
HMODULE RecogFig::tyrfig_lib_handle = nullptr;
RecogFig::RecogFn RecogFig::pTYRFigRecog = nullptr;
RecogFig::FreeFn RecogFig::pTYRFreeFigInf = nullptr;
RecogFig::SetColorFn RecogFig::pTYRSetExColorFig = nullptr;

const char* const RecogFig::kLibraryFile = "libtyrfig.so";

RecogFig::RecogFig() : ISharingCtl(&c_bActive, &c_bInited) {}
RecogFig::RecogFig(const RecogFig& other) : TYRObject(other), ISharingCtl(&c_bActive, &c_bInited) {}
RecogFig& RecogFig::operator=(const RecogFig&) { return *this; }
RecogFig::~RecogFig() = default;

// Called under the busy flag. A failed load is tried again by the next
// call; a library that lacks an entry stays loaded but unusable.
bool RecogFig::Initialize() {
  HMODULE module = platform::LoadLibraryBeside(reinterpret_cast<const void*>(&RecogFig::kLibraryFile), kLibraryFile);
  if (module == nullptr) return false;
  // Published before the entries are looked up, so the handle stays set even when one is missing.
  // The release order pairs with the acquire load in Free, which reads the handle without holding
  // the busy flag.
  __atomic_store_n(&tyrfig_lib_handle, module, __ATOMIC_RELEASE);
  const char* const names[] = {"_TYRFigRecog@12", "_TYRFreeFigInf@4", "_TYRSetExColorFig@8"};
  // Collected locally first, so the shared pointers are set only when all three entries were
  // found.
  void* entries[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(__FILE__, __LINE__, "GetProcAddr::%s\n", names[i]);
    entries[i] = platform::GetProcAddress(module, names[i]);
    if (entries[i] == nullptr) return false;
  }
  pTYRFigRecog = reinterpret_cast<RecogFn>(entries[0]);
  pTYRFreeFigInf = reinterpret_cast<FreeFn>(entries[1]);
  pTYRSetExColorFig = reinterpret_cast<SetColorFn>(entries[2]);
  return true;
}

short* RecogFig::Recog(TYRMng* manager, ITYRImage* image, tagTYR_Rect* rect) {
  if (image == nullptr) TYR_THROW(17, u"RecogFig::Recoge");
  if (!Get()) throw TYRWarning(0x40000000, u"RecogFig::Recog - 2", __FILE__, __LINE__);
  short* info = nullptr;
  int result = 0;
  try {
    pTYRSetExColorFig(reinterpret_cast<void*>(&IEngineImp::GetColorFromImage),
                      reinterpret_cast<void*>(&IEngineImp::GetColorFromRect));
    if (manager != nullptr) {
      manager->m_bBiLevelPalette = true;
      manager->m_bCurrentImage = false;
    }
    result = pTYRFigRecog(image->GetBinaryImage(), rect, &info);
    // The switches go back to the defaults of TYRMng, not to the values they held before the call.
    if (manager != nullptr) {
      manager->m_bBiLevelPalette = false;
      manager->m_bCurrentImage = true;
    }
  } catch (...) {
    if (manager != nullptr) {
      manager->m_bBiLevelPalette = false;
      manager->m_bCurrentImage = true;
    }
    Release();
    throw;
  }
  // Released before the result is tested: the throw below lies outside the try block, so the
  // handler above cannot release for it.
  Release();
  if (result != 0) TYR_THROW(result, u"RecogFig::Recog - 3");
  return info;
}

void RecogFig::Free(short* info) {
  // With no library loaded, the block cannot have come from one, so neither the busy flag nor a
  // load attempt is needed.
  if (__atomic_load_n(&tyrfig_lib_handle, __ATOMIC_ACQUIRE) == nullptr) {
    TYR2MemFree(info);
    return;
  }
  if (!Get()) throw TYRWarning(0x40000000, u"RecogFig::Recog - 2", __FILE__, __LINE__);
  try {
    pTYRFreeFigInf(info);
  } catch (...) {
    Release();
    throw;
  }
  Release();
}
