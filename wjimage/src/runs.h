// Runs of black pixels in 1-bit rows and the union-find over them, shared
// by labelling and noise removal (not exported).
#pragma once
#include <cstdint>
#include <vector>
#include "platform/bitmap.h"

namespace wjimage {
struct PixelRun {
  int32_t start;  // first column
  int32_t row;    // stored row
  int32_t end;    // last column (inclusive)
};

// Appends the runs of black pixels of one row between columns left and
// right (inclusive); black is the set bit unless blackIsZero.
void FindRowRuns(const BYTE* row, long left, long right, bool blackIsZero, int32_t storedRow,
                 std::vector<PixelRun>& runs);

// Joins every run of [cur, curEnd) to the runs of [prev, prevEnd) (the row
// stored before it) whose column ranges, each widened by reach columns,
// overlap: reach 1 joins corner contacts, reach 0 only shared columns.
class RunSets {
 public:
  RunSets() = default;
  explicit RunSets(size_t count) { Reset(count); }
  // count runs, each in a set of its own.
  void Reset(size_t count);
  uint32_t Find(uint32_t k);
  void Join(uint32_t a, uint32_t b);
  void JoinRows(const std::vector<PixelRun>& runs, size_t prev, size_t prevEnd, size_t cur, size_t curEnd,
                int reach);

 private:
  std::vector<uint32_t> parent_;
};

// Finds the black runs of the stored rows first ... last between columns
// left and right, row by row, and joins the runs of neighbouring rows into
// sets (reach as for JoinRows).
void ConnectRuns(BITMAPINFOHEADER* img, long first, long last, long left, long right, bool blackIsZero, int reach,
                 std::vector<PixelRun>& runs, RunSets& sets);
}  // namespace wjimage
