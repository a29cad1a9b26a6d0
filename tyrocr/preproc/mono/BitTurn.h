// Quarter and half turns of 1-bit pixel rows (most significant bit first)
// by whole bytes, shared by the 1-bit image turns and the DIB rotation. The
// source is w x h pixels with ss bytes a row, the destination has ds bytes a
// row; rows and columns are counted in memory order. Source bits past the
// width are ignored. The quarter turns OR their bytes into the destination,
// which the caller has zeroed; the half turn writes the first (w + 7) / 8
// bytes of every destination row.
#pragma once
#include <cstddef>

namespace mono {

// Source pixel (x, row r) to destination (column r, row w - 1 - x).
void TurnBits90(const unsigned char* src, size_t ss, int w, int h, unsigned char* dst, size_t ds);
// Source pixel (x, row r) to destination (column h - 1 - r, row x).
void TurnBits270(const unsigned char* src, size_t ss, int w, int h, unsigned char* dst, size_t ds);
// Source pixel (x, row r) to destination (column w - 1 - x, row h - 1 - r).
void TurnBits180(const unsigned char* src, size_t ss, int w, int h, unsigned char* dst, size_t ds);

}  // namespace mono
