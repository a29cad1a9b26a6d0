// Global memory handles over the C heap. A handle points at a small header
// in front of the block, so blocks can travel between libraries that each
// link their own copy of this code: any copy frees any handle.
#pragma once
#include <cstddef>
#include "platform/wintypes.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Allocates size bytes (a zero size gives a valid empty block). Returns null
// when memory is short.
HGLOBAL GlobalAlloc(UINT flags, size_t size);
// Grows or shrinks a block, keeping its contents; new bytes are zero when
// GMEM_ZEROINIT is given. Returns the (possibly new) handle or null, in
// which case the old block is untouched.
HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t size, UINT flags);
// The block's address, or null for a null or foreign handle.
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
// The block's size in bytes, 0 for null.
size_t GlobalSize(HGLOBAL mem);
// Frees the block; returns null on success, the handle when it was not ours.
HGLOBAL GlobalFree(HGLOBAL mem);
// The handle of a block address returned by GlobalLock, or null.
HGLOBAL GlobalHandle(const void* p);
