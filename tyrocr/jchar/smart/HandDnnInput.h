// The network side of the network-backed digit recognizer: the square around
// the black part of a character, its resampling into the digit network's
// 28 x 28 input (a 22 x 22 grid of cells with a 3-cell white border), and the
// ten scores turned into digit candidates.
#pragma once
#include "platform/export.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/image/TYRImageDesc.h"

// The square S around a black rectangle (left, top, width, height): as high
// as a narrow rectangle and centred across it, or as wide as a flat one and
// centred down it (halving truncates toward zero).
struct HandDnnSquare {
  int left;
  int top;
  int side;
};
DLL_EXPORT HandDnnSquare HandDnnSquareAround(int left, int top, int width, int height);

// Cells of the grid over the square.
constexpr int kHandDnnCells = 22;
// The network's input side and the white border around the grid.
constexpr int kHandDnnInputSide = 28;
constexpr int kHandDnnBorder = 3;
// The input value of a black cell (255 / 256).
constexpr float kHandDnnBlack = 0.99609375f;

// Resamples the square of the 1-bit image (1 = black; pixels off the image
// count white) into input rows and columns 3 .. 24 of a 28 x 28 float array:
// each cell gathers the black area of the pixels it covers (a pixel cut by a
// cell border is shared by area) and is black when that area, scaled to
// 0 .. 255 by the cell's size, exceeds 127. The other inputs are set to 0.
DLL_EXPORT void HandDnnResample(const TYR::tagTYR_IMAGE& image, const HandDnnSquare& square,
                                float input[kHandDnnInputSide * kHandDnnInputSide]);

// Value of a score: trunc((1 - score) x 2000 + 1000); the best score (1)
// gives 1000, the worst (0) 3000. A score outside 0 .. 1 (or not a number)
// counts as the nearest end (not a number as the worst).
DLL_EXPORT int HandDnnValue(float score);

// Writes the ten digits into the record's candidates in ascending order of
// value, a digit after the digits of equal value (so equal scores keep the
// digits' order).
DLL_EXPORT void HandDnnSetDigits(const float scores[10], TYR::tagITYRCandInf* record);
