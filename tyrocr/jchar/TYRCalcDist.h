// The distance of two 49-byte mesh vectors, as the user pattern dictionary
// compares stored patterns: the sum of the squared byte differences.
#pragma once
#include "platform/export.h"

extern "C" DLL_EXPORT int TYRCalcDist(const unsigned char* a, const unsigned char* b);
