// Runs of black pixels and the sets of connected runs.
#include "runs.h"
#include <algorithm>
#include "dib_internal.h"

namespace wjimage {
void FindRowRuns(const BYTE* row, long left, long right, bool blackIsZero, int32_t storedRow,
                 std::vector<PixelRun>& runs) {
  // After this XOR a set bit means black in either polarity.
  BYTE flip = blackIsZero ? 0xFF : 0x00;
  long x = left;
  long runStart = -1;
  while (x <= right) {
    // Whole bytes without a change are passed over at once.
    if ((x & 7) == 0 && x + 7 <= right) {
      // A byte is skipped only if it continues the present state: all white with no run open, or
      // all black inside one. Otherwise its bits are tested singly.
      BYTE b = static_cast<BYTE>(row[x >> 3] ^ flip);
      if (b == 0 && runStart < 0) {
        x += 8;
        continue;
      }
      if (b == 0xFF && runStart >= 0) {
        x += 8;
        continue;
      }
    }
    bool black = ((row[x >> 3] ^ flip) >> (7 - (x & 7))) & 1;
    if (black && runStart < 0) runStart = x;
    if (!black && runStart >= 0) {
      runs.push_back(PixelRun{static_cast<int32_t>(runStart), storedRow, static_cast<int32_t>(x - 1)});
      runStart = -1;
    }
    ++x;
  }
  // A run still open at the right border ends there.
  if (runStart >= 0) runs.push_back(PixelRun{static_cast<int32_t>(runStart), storedRow, static_cast<int32_t>(right)});
}

void RunSets::Reset(size_t count) {
  parent_.resize(count);
  for (size_t k = 0; k < count; ++k) parent_[k] = static_cast<uint32_t>(k);
}

uint32_t RunSets::Find(uint32_t k) {
  while (parent_[k] != k) {
    // Points k at its grandparent while climbing, which shortens the path for later searches.
    parent_[k] = parent_[parent_[k]];
    k = parent_[k];
  }
  return k;
}

void RunSets::Join(uint32_t a, uint32_t b) {
  a = Find(a);
  b = Find(b);
  // The root is the run entered first.
  if (a < b) parent_[b] = a;
  if (b < a) parent_[a] = b;
}

void RunSets::JoinRows(const std::vector<PixelRun>& runs, size_t prev, size_t prevEnd, size_t cur, size_t curEnd,
                       int reach) {
  // Relies on both rows being sorted by column, as FindRowRuns leaves them; p then never has to
  // move back.
  size_t p = prev;
  for (size_t c = cur; c < curEnd; ++c) {
    // Runs of the row before that end too far left can never touch a later run.
    while (p < prevEnd && runs[p].end + reach < runs[c].start) ++p;
    // The scan starts at p without moving it, since one earlier run may touch several runs of this
    // row. Runs ending at 4 and starting at 5 join with reach 1 but not with reach 0.
    for (size_t q = p; q < prevEnd && runs[q].start <= runs[c].end + reach; ++q)
      Join(static_cast<uint32_t>(c), static_cast<uint32_t>(q));
  }
}

void ConnectRuns(BITMAPINFOHEADER* img, long first, long last, long left, long right, bool blackIsZero, int reach,
                 std::vector<PixelRun>& runs, RunSets& sets) {
  std::vector<size_t> rowStart;
  for (long r = first; r <= last; ++r) {
    rowStart.push_back(runs.size());
    FindRowRuns(DibRow(img, r), left, right, blackIsZero, static_cast<int32_t>(r), runs);
  }
  // The closing entry lets row k be read as rowStart[k] up to rowStart[k + 1], even for the last
  // row.
  rowStart.push_back(runs.size());
  // Sets are numbered by position in runs, so they can be made only once all rows are collected.
  sets.Reset(runs.size());
  for (size_t k = 1; k + 1 < rowStart.size(); ++k)
    sets.JoinRows(runs, rowStart[k - 1], rowStart[k], rowStart[k], rowStart[k + 1], reach);
}
}  // namespace wjimage
