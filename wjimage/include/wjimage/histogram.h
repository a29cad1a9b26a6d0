// Histograms handed out by CDIB::HistogramDIB: 256 32-bit counters in a
// zero-filled locked movable global block (1024 bytes) owned by the caller,
// who frees it with FreeHistogram.
#pragma once
#include <cstdint>
#include "platform/export.h"

namespace wjimage {
DLL_EXPORT void FreeHistogram(uint32_t* histogram);
}  // namespace wjimage
