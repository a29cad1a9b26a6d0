// The Japanese engine of a benchmark with one page image set, made from
// the dictionaries of the build.
#pragma once
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/TYREngine.h"
#include "engine/TYRFlat.h"
#include "platform/bitmap.h"

namespace bench {

struct PageEngine {
  PageEngine(std::vector<uint8_t> dib, const char* dictionaries) : page(std::move(dib)) {
    setenv("TYR_DICT_DIR", dictionaries, 1);
    if (TYRGetEngine(&handle, TYR_LANG_JAPANESE, 0, nullptr, nullptr) != 0) return;
    engine = static_cast<TYR::TYREngine*>(handle);
    engine->SetBmp(reinterpret_cast<BITMAPINFOHEADER*>(page.data()), nullptr);
  }
  ~PageEngine() {
    if (handle != nullptr) TYRReleaseEngine(handle);
  }
  PageEngine(const PageEngine&) = delete;
  PageEngine& operator=(const PageEngine&) = delete;
  std::vector<uint8_t> page;
  void* handle = nullptr;
  TYR::TYREngine* engine = nullptr;  // null when the engine cannot start
};

}  // namespace bench
