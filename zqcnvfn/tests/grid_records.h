// Candidate chains and region records made by hand for the grid rebuild's
// tests: text laid out in fixed-size character boxes, one record per
// character and a box-less newline record after each line.
#pragma once
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "zq/apl_regn.h"

class GridRecords {
 public:
  // A chain for `lines` (ASCII; ' ' is a space record without a box)
  // starting at (x, y), each character w x h, lines `pitch` apart, each
  // line's text starting `indent` pixels further right.
  // `closeLast` ends the last line with a newline record too.
  _TYR_CandInf* Chain(int x, int y, const std::vector<std::string>& lines, int w = 20, int h = 20, int pitch = 30,
                      bool closeLast = false, const std::vector<int>& indent = {}) {
    _TYR_CandInf* first = nullptr;
    _TYR_CandInf* last = nullptr;
    auto add = [&](uint16_t code, int bx, int by, int bw, int bh) {
      _TYR_CandInf& r = Zeroed(records_);
      r.x = int16_t(bx), r.y = int16_t(by), r.width = int16_t(bw), r.height = int16_t(bh);
      r.cand[0].code = code;
      r.color = 0x00332211;  // COLORREF
      std::strcpy(r.faceName, "IPAGothic");
      (last != nullptr ? last->next : first) = &r;
      last = &r;
    };
    for (size_t l = 0; l < lines.size(); ++l) {
      const int start = x + (l < indent.size() ? indent[l] : 0);
      for (size_t i = 0; i < lines[l].size(); ++i) {
        const char c = lines[l][i];
        if (c == ' ') add(32, 0, 0, 0, 0);
        else add(uint8_t(c), start + int(i) * w, y + int(l) * pitch, w, h);
      }
      if (l + 1 < lines.size() || closeLast) add(10, 0, 0, 0, 0);
    }
    return first;
  }

  // A region record of `kind` (direction 2 for vertical) with its data.
  _APL_REGN* Region(int16_t kind, int x, int y, int w, int h, void* data, bool vertical = false) {
    _APL_REGN& r = Zeroed(regions_);
    r.rect = _APL_RECT16{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
    r.attr.kind = kind;
    r.attr.direction = vertical ? 2 : 1;
    r.dispAttr.fontSize = 120;
    r.recogPr = data;
    if (tail_ != nullptr) tail_->next = &r;
    tail_ = &r;
    return &r;
  }
  // The list of every region made so far, in order.
  _APL_REGN* List() { return regions_.empty() ? nullptr : &regions_.front(); }

 private:
  template <typename T>
  static T& Zeroed(std::deque<T>& pool) {
    T& item = pool.emplace_back();
    std::memset(static_cast<void*>(&item), 0, sizeof item);
    return item;
  }
  std::deque<_TYR_CandInf> records_;
  std::deque<_APL_REGN> regions_;
  _APL_REGN* tail_ = nullptr;
};
