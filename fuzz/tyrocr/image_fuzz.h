// The engine's image loaders over arbitrary files: TYRLoadImage on a file of
// one kind (inputs of other kinds are skipped) with the engine's page side
// bound, or without one as direct callers load, then the loaded page handed
// to the page-image object, which measures its resolution and resize
// factors. Every failure must be a TYRException; no read or write outside
// a block, no leak, no arithmetic overflow.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "../common/fuzz_file.h"
#include "engine/TYREngineTypes.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRDib.h"
#include "velko/image/TYRResizedB.h"
#include "velko/imagelib/TYRImageFile.h"

inline IMem* FuzzEngineThread() {
  static IMem* mem = [] {
    TYRInitVelko(nullptr, nullptr, 0, 0);
    return IMem::Create();
  }();
  return mem;
}

// The longest page side an engine takes (its largest size class), the
// bound an engine hands its loader.
inline int FuzzPageSide() { return TYRImageSizeLimit(70); }

// Loads the bytes as an image file; `kind` names the temporary file, `side`
// is the longest page side the loader is given (0: none).
inline int FuzzImageFile(const uint8_t* data, size_t size, const char* kind, int side = FuzzPageSide()) {
  IMem* mem = FuzzEngineThread();
  const std::string path = FuzzFolder::Get().Write(kind, data, size);
  BITMAPINFOHEADER* dib = nullptr;
  int pages = 0;
  try {
    dib = TYRLoadImage(mem, path.c_str(), 0, &pages, nullptr, 0, side);
  } catch (const TYR::ITYRException&) {
    return 0;
  }
  if (dib == nullptr) std::abort();  // failures are exceptions
  // What the engine relies on from every loader.
  if (dib->biXPelsPerMeter <= 0 || dib->biXPelsPerMeter > kTYRMaxPpm || dib->biYPelsPerMeter <= 0 ||
      dib->biYPelsPerMeter > kTYRMaxPpm || !TYRDibFits(dib, GetDIBTotalSize(dib)))
    std::abort();
  {
    TYRResizedB page;
    page.SetDIB(dib, nullptr, false);
    if (page.ResizedResolution() <= 0) std::abort();
    page.SetDIB(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr, false);
  }
  TYR2MemFree(dib);
  return 0;
}
