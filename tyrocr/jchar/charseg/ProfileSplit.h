// The cut of a projection profile into runs (line cut-out).
#pragma once

// Splits a profile of n cells into runs at empty cells and at valleys that
// fall to 40 % of the level before and rise again to 2.5 times their
// lowest value; the cut cell begins the next run. Cells are visited top
// down (reverse: from the last cell back). Each run is handed over as its
// lowest and highest cell index.
template <class F>
inline void SplitProfile(const int* cells, int n, bool reverse, F&& emit) {
  int level = 0, v = 0, m = 0, start = -1;
  bool valley = false;
  auto close = [&](int from, int to) {  // scan positions
    if (reverse)
      emit(n - 1 - to, n - 1 - from);
    else
      emit(from, to);
  };
  for (int pos = 0; pos < n; ++pos) {
    const int g = cells[reverse ? n - 1 - pos : pos];
    if (g == 0) {
      if (start >= 0) close(start, pos - 1);
      start = -1;
      valley = false;
      level = 0;
      continue;
    }
    if (start < 0) start = pos;
    if (valley) {
      if (g < m) {
        v = pos;
        m = g;
      } else if (g >= m * 25 / 10) {
        close(start, v - 1);
        start = v;
        level = 0;
        valley = false;
        continue;
      }
    } else if (level >= g) {
      if (level * 10 / 25 >= g) {
        valley = true;
        v = pos;
        m = g;
      }
    } else {
      level = g;
    }
  }
  if (start >= 0) close(start, n - 1);
}
