// The region converter over a record list built from arbitrary bytes:
// regions of every kind with candidate chains (cycles included), figure
// data whose stated length never passes its buffer, table structures with
// counts beyond their arrays and table blocks of any grid. The page the
// converter makes is converted back to records, which are freed again.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "jchar/table/TYRTableRecords.h"
#include "zqaplrgn/zq_aplrgn.h"
#include "zqdocument/document.h"

namespace {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  uint8_t U8() { return pos_ < n_ ? p_[pos_++] : 0; }
  int16_t I16() { return static_cast<int16_t>(U8() | (U8() << 8)); }
  int32_t I32() { return static_cast<int32_t>(static_cast<uint16_t>(I16()) | (static_cast<uint32_t>(I16()) << 16)); }
  std::vector<uint8_t> Bytes(size_t k) {
    std::vector<uint8_t> out;
    while (k-- > 0 && pos_ < n_) out.push_back(p_[pos_++]);
    return out;
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

// Owns every record of one input.
struct Records {
  std::deque<_APL_REGN> regions;
  std::deque<_TYR_CandInf> cands;
  std::deque<TYR_TABLECTL> ctls;
  std::deque<_TYR_lineList> lists;
  std::deque<_TYR_lineTable> rules;
  std::deque<TYR_line> segs;
  std::deque<TYR_Cell> boxes;
  std::deque<_APL_TABLE> blocks;
  std::deque<std::vector<_APL_CELL>> cells;
  std::deque<std::vector<uint8_t>> figures;
};

template <typename T>
T& Zeroed(std::deque<T>& store) {
  T& t = store.emplace_back();
  std::memset(static_cast<void*>(&t), 0, sizeof t);
  return t;
}

void Face(Reader& in, char* field) {
  switch (in.U8() % 3) {
    case 1:
      std::strcpy(field, "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e");  // the Gothic face
      break;
    case 2:
      std::memset(field, 'A', 32);  // no terminator
      break;
    default:
      break;
  }
}

_TYR_CandInf* Chain(Reader& in, Records& rec) {
  int n = in.U8() % 24;
  std::vector<_TYR_CandInf*> chain;
  for (int i = 0; i < n; ++i) {
    _TYR_CandInf& c = Zeroed(rec.cands);
    c.cand[0].code = static_cast<uint16_t>(in.I16());
    c.x = in.I16();
    c.y = in.I16();
    c.width = in.I16();
    c.height = in.I16();
    c.effects = in.U8();
    c.fontSize = in.I32();
    c.color = static_cast<uint32_t>(in.I32());
    Face(in, c.faceName);
    if (!chain.empty()) chain.back()->next = &c;
    chain.push_back(&c);
  }
  if (!chain.empty() && (in.U8() & 1)) chain.back()->next = chain[in.U8() % chain.size()];
  return chain.empty() ? nullptr : chain.front();
}

_TYR_lineList* Rules(Reader& in, Records& rec) {
  _TYR_lineList& list = Zeroed(rec.lists);
  int n = in.U8() % 8;
  for (int i = 0; i < n; ++i) {
    _TYR_lineTable& rule = Zeroed(rec.rules);
    rule.position = in.I16();
    int segs = in.U8() % 6;
    for (int k = 0; k < segs; ++k) {
      TYR_line& seg = Zeroed(rec.segs);
      seg.kind = in.U8();
      seg.thickness = in.U8();
      if (in.U8() & 1) {
        TYR_Cell& box = Zeroed(rec.boxes);
        box.ulx = in.I16();
        box.uly = in.I16();
        box.urx = in.I16();
        box.lry = in.I16();
        seg.cell = &box;
      }
      rule.seg[rule.count++] = &seg;
    }
    // A count that claims more segments than were made (or than fit).
    if (in.U8() == 0xFF) rule.count = in.I16();
    list.line[list.count++] = &rule;
  }
  if (in.U8() == 0xFF) list.count = in.I16();
  return &list;
}

void Table(Reader& in, Records& rec, _APL_REGN& r) {
  if (in.U8() & 1) {
    TYR_TABLECTL& ctl = Zeroed(rec.ctls);
    ctl.vLines = (in.U8() & 3) ? Rules(in, rec) : nullptr;
    ctl.hLines = Rules(in, rec);
    r.recogPr = &ctl;
  }
  if (in.U8() & 1) {
    _APL_TABLE& block = Zeroed(rec.blocks);
    int rows = in.U8() % 7, columns = in.U8() % 7;
    block.rows = static_cast<int16_t>(rows);
    block.columns = static_cast<int16_t>(columns);
    auto& cells = rec.cells.emplace_back(static_cast<size_t>(rows) * columns);
    for (_APL_CELL& c : cells) {
      std::memset(static_cast<void*>(&c), 0, sizeof c);
      for (int s = 0; s < 4; ++s) {
        c.dispAttr.lineType[s] = in.I16();
        c.dispAttr.lineWidth[s] = in.I16();
        c.dispAttr.lineColor[s] = static_cast<uint32_t>(in.I32());
      }
      c.dispAttr.bgColor = static_cast<uint32_t>(in.I32());
      c.attr.direction = in.I16();
      Face(in, c.dispAttr.faceName);
      c.dispAttr.fontSize = in.I32();
      c.recogPr = Chain(in, rec);
    }
    block.cellPr = cells.empty() ? nullptr : cells.data();
    r.extInf.tablePr = &block;
  }
}

void Figure(Reader& in, Records& rec, _APL_REGN& r) {
  if (!(in.U8() & 1)) return;
  std::vector<uint8_t>& data = rec.figures.emplace_back(in.Bytes(in.I16() & 0x3FF));
  if (data.size() < 4) data.resize(4);
  // The stated length lies inside the buffer (a caller's contract).
  int32_t total = 0;
  std::memcpy(&total, data.data(), 4);
  if (total > static_cast<int32_t>(data.size())) total = static_cast<int32_t>(data.size());
  std::memcpy(data.data(), &total, 4);
  r.extInf.figurePr = data.data();
}

struct Pictures : CZqAplrgnImageListener {
  int SaveImage(RECT rect, CString* path) override {
    *path = "picture.png";
    return (rect.left & 7) == 7 ? 1 : 0;
  }
};

}  // namespace

// fontconfig leaves a block of its configuration parsing unreachable; that
// is the library's own, not the converter's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  Records rec;
  int count = 1 + in.U8() % 8;
  for (int i = 0; i < count; ++i) {
    _APL_REGN& r = Zeroed(rec.regions);
    r.attr.kind = static_cast<int16_t>(in.U8() % 6);
    r.attr.direction = in.U8() % 3;
    r.rect = _APL_RECT16{in.I16(), in.I16(), in.I16(), in.I16()};
    r.xRes = in.I16();
    r.yRes = in.I16();
    Face(in, r.dispAttr.faceName);
    r.dispAttr.fontSize = in.I32();
    r.dispAttr.charSpacing = in.I32();
    r.dispAttr.lineSpacing = in.I32();
    if (r.attr.kind == APL_KIND_TABLE) {
      Table(in, rec, r);
    } else if (r.attr.kind == APL_KIND_FIGURE) {
      Figure(in, rec, r);
    } else if (r.attr.kind != APL_KIND_PICTURE) {
      r.recogPr = Chain(in, rec);
    }
    if (i > 0) rec.regions[i - 1].next = &r;
  }
  if (in.U8() & 1) rec.regions.back().next = &rec.regions[in.U8() % rec.regions.size()];

  _TYR_ConvInf info{};
  info.option2 = in.U8();
  int figuresAsPictures = in.U8() & 1;
  Pictures pictures;
  CZqDocDocument doc;
  CZqAplrgn conv;
  if (in.U8() & 1) conv.AddImageListener(&pictures);
  try {
    conv.AplrgnToZqDoc(0, &doc, &rec.regions.front(), CSize(in.I16(), in.I16()), &info, figuresAsPictures);
    // And back: the page the converter made goes to records again.
    CZqAplrgn back;
    back.InitAplrgn();
    back.ZqDocToAplrgn(&doc, 0);
  } catch (const CInvalidArgException&) {
    // The model refuses an index; the converter passes that on.
  }
  return 0;
}
