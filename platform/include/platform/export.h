// Symbol visibility for the shared libraries. Everything is hidden unless
// marked; each library's linker script gives its exports their version.
#pragma once

#define DLL_EXPORT __attribute__((visibility("default")))
#define DLL_LOCAL __attribute__((visibility("hidden")))

#ifdef __cplusplus
#define EXTERN_C extern "C"
#else
#define EXTERN_C
#endif
