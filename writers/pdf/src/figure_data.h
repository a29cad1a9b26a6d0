// The figure data of a figure region: a 32-byte header whose first 32-bit
// value is the total length (header included), then drawing operators, each
// a 16-bit code followed by its operands, little-endian and unaligned.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zqpdf {

// Operator codes.
enum FigureOp : int {
  kFigMoveTo = 1,
  kFigLineTo = 2,
  kFigPolyline = 3,
  kFigPolyline2 = 4,
  kFigArc = 5,
  kFigBezier = 6,
  kFigStroke = 16,
  kFigFill = 17,
  kFigLineWidth = 32,
  kFigLineType = 33,
  kFigFillColor = 34,
  kFigLineColor = 35,
  kFigEnd = 255,
};

inline constexpr size_t kFigureHeader = 32;

// True when the data is absent (null or all ones), holds no operators (a
// length of 32 or less), or every operator within the stated length is
// known and has its operand bytes: a radius above 0, a line width of at
// most 255, a line type of at most 5.
bool FigureValid(const uint8_t* data);

// The operand bytes of the operator at data[pos] (its code already read,
// pos at the first operand) within end; -1 for an unknown operator or
// operands that pass end.
long FigureOperandBytes(const uint8_t* data, size_t pos, size_t end, int op);

}  // namespace zqpdf
