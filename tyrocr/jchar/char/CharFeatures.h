// The features of one character rectangle of a 1-bit image: the mesh vector
// (49 bytes, black density of a 7 x 7 grid) and the peripheral vector (64
// bytes, depths from the four sides to the first and second black stroke,
// summed over 8 bands), and the black-pixel counters they use. Pixels cut by
// a cell or band border are shared by area; nothing allocates.
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

class TYRRunLen;

// Black pixels in columns x .. x + width - 1 of `rows` lines; bits points at
// the byte of the first line that holds column x (only x % 8 is used).
extern "C" DLL_EXPORT int CountBlack(const unsigned char* bits, int stride, int x, int width, int rows);
// The same for one line.
DLL_EXPORT int CountBlackRow(int x, const unsigned char* bits, int width);

// The four depths of one run-length line of `length` pixels: first-left,
// second-left, first-right, second-right. Returns the next line's list.
DLL_EXPORT const int16_t* GetPeriDepths(const int16_t* runs, int length, uint16_t depths[4]);

// 49 bytes: 0 no black in the cell, 255 a wholly black cell.
DLL_EXPORT void CalcMeshFeat49(const tagTYR_IMAGE* image, const TYR::ITYRRect* rect, unsigned char out[49]);
// 64 bytes from the row and column runs of the rectangle; zeros when the
// run-length object abandons with TYRExceptionJump.
DLL_EXPORT void CalcPeriFeat64(const TYR::ITYRRect* rect, const tagTYR_IMAGE* image, unsigned char out[64],
                               TYRRunLen* runs);
