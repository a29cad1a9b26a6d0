// RunTracer: joins the black runs of consecutive rows (or columns) of the
// reduced image into 8-connected components, keeping for every component
// only the chain of runs of the last row that can still extend it. Used by
// the black-pixel boxes (every run) and by the ruled-line extractors (long
// runs of similar length only). Lives for one scan; all records come from the
// analyser's pools and row arrays.
#pragma once
#include "jchar/layout/TYRLayout.h"

namespace layout {

class RunTracer {
 public:
  enum Mode { kChars, kRulesH, kRulesV };
  // Lines are scanned from the highest index down; `swap` makes a line a
  // column (positions are then rows).
  RunTracer(TYRLayout& lay, _PIXHEAD* rows, Mode mode);

  void BeginLine(int line);
  // One black run of the current line; false when the box pool ran out.
  bool Run(int pos, int len);
  // Ends the current line: unjoined runs not passed leave their chains.
  void EndLine();
  // After the last line: finishes every remaining component.
  void Finish();

  _BOXLIS* Rules() const { return m_rules; }

  // Calls fn(start, length) for every maximal black run of row y in [l, r).
  template <class Fn>
  static bool ForRuns(const tagTYR_IMAGE& im, int y, int l, int r, Fn fn);

 private:
  bool Check8Neighbor(int x0, int x1);
  bool NewBox(_PIXINF* run);
  void RemoveRun(_PIXINF* p);
  void FinishBox(_BOXLIS* b);
  void Widen(_BOXLIS* b, int a0, int a1, int c0, int c1) const;
  static _BOXLIS* Live(_BOXLIS* b) {
    while (b->merged) b = b->merged;
    return b;
  }

  TYRLayout& m_lay;
  _PIXHEAD* m_prev;
  _PIXHEAD* m_cur;
  Mode m_mode;
  bool m_swap;
  int m_line = 0;
  _BOXLIS* m_rules = nullptr;
};

template <class Fn>
bool RunTracer::ForRuns(const tagTYR_IMAGE& im, int y, int l, int r, Fn fn) {
  const unsigned char* row = im.bits + static_cast<size_t>(y) * im.bytesPerRow;
  auto bit = [row](int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; };
  int x = l;
  while (x < r) {
    while (x < r) {
      if ((x & 7) == 0 && x + 8 <= r && row[x >> 3] == 0) {
        x += 8;
        continue;
      }
      if (bit(x)) break;
      ++x;
    }
    if (x >= r) break;
    int s = x;
    while (x < r) {
      if ((x & 7) == 0 && x + 8 <= r && row[x >> 3] == 0xFF) {
        x += 8;
        continue;
      }
      if (!bit(x)) break;
      ++x;
    }
    if (!fn(s, x - s)) return false;
  }
  return true;
}

}  // namespace layout
