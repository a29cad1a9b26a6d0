// Pieces of a broken line found in the line features of a strip.
#pragma once
#include <cstdint>

namespace tbl {

struct Piece {
  int start, end;  // code indices (end = the piece's last code 1)
  int zeroRuns;    // separate stretches of code 0 inside
};

// Up to 10 pieces longer than 50 codes; returns their number.
int FindPieces(const int16_t* codes, int n, Piece* out);
// Runs of code 1 shorter than thickness / 2 followed by another code become
// 6, with the first following code.
void FixThickLine(int16_t* codes, int n, int thickness);

}  // namespace tbl
