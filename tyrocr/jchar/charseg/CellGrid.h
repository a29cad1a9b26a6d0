// CellGrid: the character cells of an evenly pitched stretch of a line.
// Full-width Japanese set without kerning puts every character in a cell
// one pitch wide, and the gaps between characters lie on the cell borders;
// the boxes of a worn line fall apart into pieces but no piece crosses a
// border. Fit finds pitch and phase from the boxes that are whole
// characters and checks them on all boxes; Straddle says how far a record
// reaches across a border into the cell beside it.
#pragma once
#include <utility>
#include <vector>

struct CellGrid {
  double pitch = 0;  // cell width along the line
  double phase = 0;  // a border lies at phase + k * pitch
  bool found = false;

  // extents: [first, last] pixel columns of the boxes of the stretch;
  // nominal: the line's pitch (the grid's may lie a tenth below it to a
  // seventh above). No grid is found for fewer than three whole characters
  // over four cells, when their centres do not keep one pitch (proportional
  // text) or when the boxes cross the borders found.
  static CellGrid Fit(const std::vector<std::pair<int, int>>& extents, int nominal);
  // The depth (pixels) that columns first..last reach past the border inside
  // them on its shallower side; 0 when they lie in one cell or no grid was
  // found.
  double Straddle(int first, int last) const;
};
