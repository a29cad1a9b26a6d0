// The Ocrgate functions that other Ocrgate functions call.
#pragma once
#include <cstdint>

#include "ocrgate/ocrgate.h"

extern "C" {
DLL_EXPORT void TYRSetCharClass(uint32_t flags);
DLL_EXPORT int TYRSetUserDefineChar(uint16_t* chars, int count);
DLL_EXPORT void TYRHandSetCharClass(uint32_t flags);
DLL_EXPORT int TYRRecognition(_TYR_RECOGREQ* request);
}
