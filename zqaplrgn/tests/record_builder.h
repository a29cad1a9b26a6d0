// Region records made by hand for the converter's tests: regions, candidate
// chains, table blocks and table structures, all owned by the builder and
// freed with it.
#pragma once
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "jchar/table/TYRTableRecords.h"
#include "platform/codepage.h"
#include "zq/apl_regn.h"

class RecordBuilder {
 public:
  _APL_REGN* Region(int16_t kind, int x, int y, int w, int h) {
    _APL_REGN& r = regions_.emplace_back();
    std::memset(&r, 0, sizeof r);
    r.rect = _APL_RECT16{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
    r.attr.kind = kind;
    r.attr.direction = 1;
    r.xRes = 300;
    r.yRes = 300;
    if (regions_.size() > 1) regions_[regions_.size() - 2].next = &r;
    return &r;
  }
  _APL_REGN* First() { return regions_.empty() ? nullptr : &regions_.front(); }

  // One record per character of the UTF-8 text ("\n" gives a line feed);
  // boxes 10 pixels wide side by side from (x, y).
  _TYR_CandInf* Chain(const char* utf8, int x = 0, int y = 0, const char* face = "", int size = 0,
                      uint32_t effects = 0, uint32_t color = 0) {
    std::u16string text = platform::Utf8ToUtf16(utf8);
    _TYR_CandInf* first = nullptr;
    _TYR_CandInf* last = nullptr;
    for (char16_t ch : text) {
      _TYR_CandInf& c = cands_.emplace_back();
      std::memset(&c, 0, sizeof c);
      c.cand[0].code = platform::UnicodeToCp932Code(ch);
      c.x = int16_t(x);
      c.y = int16_t(y);
      c.width = 10;
      c.height = 12;
      x += 10;
      std::strncpy(c.faceName, platform::Utf8ToCp932(face).c_str(), 31);
      c.fontSize = size;
      c.effects = effects;
      c.color = color;
      if (last) {
        last->next = &c;
      } else {
        first = &c;
      }
      last = &c;
    }
    return first;
  }

  // A table structure with rules at the given positions, one segment per
  // cell side (of the given type and width), and a cell box per cell whose
  // corners lie `inset` pixels inside its lines.
  TYR_TABLECTL* Structure(const std::vector<int>& xs, const std::vector<int>& ys, uint8_t type = 1,
                          uint8_t width = 1, int inset = 2) {
    TYR_TABLECTL& t = ctls_.emplace_back();
    std::memset(&t, 0, sizeof t);
    t.vLines = &lists_.emplace_back();
    t.hLines = &lists_.emplace_back();
    std::memset(t.vLines, 0, sizeof *t.vLines);
    std::memset(t.hLines, 0, sizeof *t.hLines);
    for (size_t i = 0; i < xs.size(); ++i) {
      _TYR_lineTable& rule = Rule(t.vLines, xs[i]);
      for (size_t j = 0; j + 1 < ys.size(); ++j) Segment(rule, type, width);
    }
    for (size_t j = 0; j < ys.size(); ++j) {
      _TYR_lineTable& rule = Rule(t.hLines, ys[j]);
      for (size_t i = 0; i + 1 < xs.size(); ++i) {
        TYR_line& seg = Segment(rule, type, width);
        if (j + 1 == ys.size()) continue;
        TYR_Cell& c = cells_.emplace_back();
        std::memset(&c, 0, sizeof c);
        c.ulx = c.llx = int16_t(xs[i] + inset);
        c.urx = c.lrx = int16_t(xs[i + 1] - inset);
        c.uly = c.ury = int16_t(ys[j] + inset);
        c.lly = c.lry = int16_t(ys[j + 1] - inset);
        seg.cell = &c;
      }
    }
    return &t;
  }

  // A table block of rows x columns cells with every side drawn.
  _APL_TABLE* Block(int columns, int rows) {
    _APL_TABLE& b = blocks_.emplace_back();
    std::memset(&b, 0, sizeof b);
    b.rows = int16_t(rows);
    b.columns = int16_t(columns);
    auto& cells = cellArrays_.emplace_back(size_t(rows) * columns);
    for (_APL_CELL& c : cells) {
      std::memset(&c, 0, sizeof c);
      c.attr.kind = APL_KIND_TABLE;
      c.attr.direction = 1;
      for (int s = 0; s < 4; ++s) {
        c.dispAttr.lineType[s] = 1;
        c.dispAttr.lineWidth[s] = 1;
      }
    }
    b.cellPr = cells.data();
    return &b;
  }

 private:
  _TYR_lineTable& Rule(_TYR_lineList* list, int position) {
    _TYR_lineTable& rule = rules_.emplace_back();
    std::memset(&rule, 0, sizeof rule);
    rule.position = int16_t(position);
    list->line[list->count++] = &rule;
    return rule;
  }
  TYR_line& Segment(_TYR_lineTable& rule, uint8_t type, uint8_t width) {
    TYR_line& seg = segs_.emplace_back();
    std::memset(&seg, 0, sizeof seg);
    seg.kind = type;
    seg.thickness = width;
    rule.seg[rule.count++] = &seg;
    return seg;
  }

  std::deque<_APL_REGN> regions_;
  std::deque<_TYR_CandInf> cands_;
  std::deque<TYR_TABLECTL> ctls_;
  std::deque<_TYR_lineList> lists_;
  std::deque<_TYR_lineTable> rules_;
  std::deque<TYR_line> segs_;
  std::deque<TYR_Cell> cells_;
  std::deque<_APL_TABLE> blocks_;
  std::deque<std::vector<_APL_CELL>> cellArrays_;
};

// Figure data: the header with its total length, then 16-bit words and
// 32-bit values as given.
class FigureBytes {
 public:
  FigureBytes() : bytes_(32, 0) {}
  FigureBytes& W(int v) {
    bytes_.push_back(uint8_t(v & 0xFF));
    bytes_.push_back(uint8_t((v >> 8) & 0xFF));
    return *this;
  }
  FigureBytes& D(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  // The data with its length field set (to the given value, else the size).
  const uint8_t* Data(int32_t length = -1) {
    int32_t n = length >= 0 ? length : int32_t(bytes_.size());
    std::memcpy(bytes_.data(), &n, 4);
    return bytes_.data();
  }

 private:
  std::vector<uint8_t> bytes_;
};
