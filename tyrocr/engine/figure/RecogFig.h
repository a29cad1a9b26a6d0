// RecogFig: the bridge to the outside figure recogniser (libtyrfig.so),
// which turns a figure region into a block of 16-bit values describing its
// shapes. The library is loaded once per process, by absolute path from the
// folder of the module that holds this bridge (never from a folder the
// environment or the current folder chooses), and stays loaded. One figure
// recognition or freeing runs at a time in the process (the busy flag);
// engines on other threads wait. A RecogFig object holds no state of its
// own: every object shares the process-wide flags and entry points.
#pragma once
#include <cstdint>

#include "platform/export.h"
#include "platform/wintypes.h"
#include "velko/core/ISharingCtl.h"
#include "velko/core/TYRObject.h"

#include "velko/image/ITYRImage.h"
#include "velko/image/TYRImageDesc.h"

class TYRMng;

// A rectangle as the figure recogniser reads it.
struct tagTYR_Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

class DLL_EXPORT RecogFig : public TYRObject, public ISharingCtl {
 public:
  using RecogFn = int (*)(const TYR::tagTYR_IMAGE* image, tagTYR_Rect* rect, short** info);
  using FreeFn = int (*)(short* info);
  using SetColorFn = void (*)(void* fromImage, void* fromRect);

  RecogFig();
  RecogFig(const RecogFig& other);
  RecogFig& operator=(const RecogFig& other);
  ~RecogFig() override;

  // Figure information for a rectangle of the image (the image's binary
  // form goes to the library). Null image: code 17; the library not to be
  // had: warning 0x40000000 (the next call tries again); a library error:
  // its code. The caller frees the result with Free.
  short* Recog(TYRMng* manager, ITYRImage* image, tagTYR_Rect* rect);
  // Frees figure information: through the library when it is loaded, else
  // with the engine's own free.
  void Free(short* info);

  // The library's file name, looked for beside this module.
  static const char* const kLibraryFile;

  static bool c_bActive;
  static bool c_bInited;
  static HMODULE tyrfig_lib_handle;
  static RecogFn pTYRFigRecog;
  static FreeFn pTYRFreeFigInf;
  static SetColorFn pTYRSetExColorFig;

 protected:
  bool Initialize() override;
};
