// Region records and candidate chains made by hand for the text-layer tests.
#pragma once
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "test_support.h"

namespace zqtest {

// Builds linked region records in memory for tests and picks apart the PDF text written from them.
// A test turns character specs into a chain, hands that chain to a text region or a table's cells,
// and passes the first region on. Regions join one list in the order they are made, so that order
// is the page's order. The string helpers then cut out a content stream and count operators in it.
struct CharSpec {
  uint16_t code;
  int x, y, w, h;
  uint32_t effects = 0;
};

// Owns the records of one test page; pointers stay valid while it lives.
class PageRecords {
 public:
  _TYR_CandInf* Chain(const std::vector<CharSpec>& chars) {
    // The vector gets its full size here and never grows, so the next pointers set below into its
    // own elements stay good.
    auto& v = chains_.emplace_back(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
      std::memset(&v[i], 0, sizeof v[i]);
      v[i].cand[0].code = chars[i].code;
      v[i].x = static_cast<int16_t>(chars[i].x);
      v[i].y = static_cast<int16_t>(chars[i].y);
      v[i].width = static_cast<int16_t>(chars[i].w);
      v[i].height = static_cast<int16_t>(chars[i].h);
      v[i].effects = chars[i].effects;
      v[i].next = i + 1 < chars.size() ? &v[i + 1] : nullptr;
    }
    // An empty spec list yields null, the same as a region or cell without text.
    return v.empty() ? nullptr : v.data();
  }
  // A text region; fontTenths in tenths of a point.
  _APL_REGN* Text(int x, int y, int w, int h, int dpi, int fontTenths, _TYR_CandInf* chain, bool vertical = false) {
    _APL_REGN& r = regions_.emplace_back(MakeRegion(APL_KIND_TEXT, static_cast<int16_t>(dpi)));
    r.rect = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w), static_cast<int16_t>(h)};
    r.attr.direction = vertical ? 2 : 1;
    r.dispAttr.direction = vertical ? 2 : 1;
    r.dispAttr.fontSize = fontTenths;
    std::strcpy(r.dispAttr.faceName, "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e");
    r.recogPr = chain;
    Link(&r);
    return &r;
  }
  // A table of rows x columns equal cells of cw x ch pixels; texts per cell.
  _APL_REGN* Table(int x, int y, int rows, int columns, int cw, int ch, int dpi, int fontTenths,
                   const std::vector<_TYR_CandInf*>& texts) {
    _APL_REGN& r = regions_.emplace_back(MakeRegion(APL_KIND_TABLE, static_cast<int16_t>(dpi)));
    r.rect = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(columns * cw),
              static_cast<int16_t>(rows * ch)};
    r.dispAttr.direction = 1;
    // Cells lie row by row. Their rectangles count from the table's corner, not the page's: with 2
    // columns of 200 x 100, cell 3 is at 200, 100 wherever the table stands.
    auto& cells = cells_.emplace_back(static_cast<size_t>(rows * columns));
    for (int i = 0; i < rows * columns; ++i) {
      _APL_CELL& c = cells[i];
      std::memset(&c, 0, sizeof c);
      c.rect = {static_cast<int16_t>((i % columns) * cw), static_cast<int16_t>((i / columns) * ch),
                static_cast<int16_t>(cw), static_cast<int16_t>(ch)};
      c.dispAttr.direction = 1;
      c.dispAttr.fontSize = fontTenths;
      // A short list leaves the remaining cells without a chain.
      c.recogPr = i < static_cast<int>(texts.size()) ? texts[i] : nullptr;
    }
    _APL_TABLE& t = tables_.emplace_back();
    std::memset(&t, 0, sizeof t);
    t.rect = r.rect;
    t.rows = static_cast<int16_t>(rows);
    t.columns = static_cast<int16_t>(columns);
    t.cellPr = cells.data();
    r.extInf.tablePr = &t;
    Link(&r);
    return &r;
  }
  _APL_REGN* Picture(int dpi) {
    _APL_REGN& r = regions_.emplace_back(MakeRegion(APL_KIND_PICTURE, static_cast<int16_t>(dpi)));
    Link(&r);
    return &r;
  }
  _APL_REGN* First() { return regions_.empty() ? nullptr : &regions_.front(); }

 private:
  void Link(_APL_REGN* r) {
    if (last_) last_->next = r;
    last_ = r;
  }
  // Deques, because appending to one leaves earlier elements in place; a growing vector would move
  // them and break the pointers already handed out and linked.
  std::deque<std::vector<_TYR_CandInf>> chains_;
  std::deque<_APL_REGN> regions_;
  std::deque<std::vector<_APL_CELL>> cells_;
  std::deque<_APL_TABLE> tables_;
  _APL_REGN* last_ = nullptr;
};

// The content stream of the first page of an unencrypted file (object 1).
inline std::string FirstContent(const std::string& pdf) {
  size_t start = pdf.find("1 0 obj\r\n");
  start = pdf.find("stream\r\n", start);
  // A missing object ends here too, since a search starting from npos finds nothing.
  if (start == std::string::npos) return {};
  // Skips the 8 bytes of the keyword and its line end.
  start += 8;
  size_t end = pdf.find("endstream", start);
  return pdf.substr(start, end - start);
}

// Counts matches that do not overlap: "aa" occurs once in "aaa". The searched text must not be
// empty, or the position would never advance.
inline size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t pos = 0; (pos = s.find(what, pos)) != std::string::npos; pos += what.size()) ++n;
  return n;
}

}  // namespace zqtest
