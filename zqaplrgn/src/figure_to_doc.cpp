// Figure data to drawing operators. The data is the caller's byte string:
// an int32 total length (header included), 28 header bytes, then int16
// operator codes with their operands, little-endian and unaligned, until
// the total length or operator 255. An operator whose operands would pass
// the total length ends the figure, so nothing past the stated length is
// ever read. Coordinates are relative to the record's top-left corner.
#include <cmath>
#include <cstring>

#include "aplrgn_internal.h"
#include "zqdocument/figure.h"

namespace zqaplrgn {
namespace {

constexpr int kHeaderBytes = 32;
constexpr double kPi = 3.141592;  // the arc's own constant, not full precision

// A cursor over the data that never reads past the total length.
class FigureCursor {
 public:
  FigureCursor(const uint8_t* data, int64_t length) : data_(data), length_(length) {}
  bool AtEnd() const { return pos_ >= length_; }
  bool Has(int64_t bytes) const { return bytes >= 0 && pos_ + bytes <= length_; }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint16_t U16() {
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + i];
    pos_ += 4;
    return v;
  }
  void Seek(int64_t pos) { pos_ = pos; }

 private:
  const uint8_t* data_;
  int64_t length_;
  int64_t pos_ = 0;
};

// The path-open mark of one figure.
class PathState {
 public:
  explicit PathState(CZqDocRegionFigure* figure) : figure_(figure) {}
  void Open() {
    if (open_) return;
    figure_->BeginPath();
    open_ = true;
  }
  void Close() {
    if (!open_) return;
    figure_->EndPath();
    open_ = false;
  }

 private:
  CZqDocRegionFigure* figure_;
  bool open_ = false;
};

POINT ArcPoint(int cx, int cy, int r, double degrees) {
  double rad = degrees * kPi / 180.0;
  return POINT{static_cast<LONG>(std::cos(rad) * r + cx), static_cast<LONG>(cy - std::sin(rad) * r)};
}

}  // namespace

void FigureToDoc(CZqDocRegionFigure* figure, const uint8_t* data, int originX, int originY) {
  int32_t total = 0;
  std::memcpy(&total, data, sizeof total);
  FigureCursor in(data, total);
  if (!in.Has(kHeaderBytes)) return;
  in.Seek(kHeaderBytes);
  PathState path(figure);
  auto point = [&](POINT* p) {
    p->x = in.I16() + originX;
    p->y = in.I16() + originY;
  };
  while (!in.AtEnd()) {
    if (!in.Has(2)) return;
    int code = in.I16();
    switch (code) {
      case 1:
      case 2: {
        if (!in.Has(4)) return;
        POINT p;
        point(&p);
        path.Open();
        if (code == 1) {
          figure->MoveTo(p);
        } else {
          figure->LineTo(p);
        }
        break;
      }
      case 3:
      case 4: {
        if (!in.Has(2)) return;
        int n = in.I16();
        if (n > 0 && !in.Has(4LL * n)) return;
        path.Open();
        for (int i = 0; i < n; ++i) {
          POINT p;
          point(&p);
          figure->LineTo(p);
        }
        break;
      }
      case 5: {
        if (!in.Has(10)) return;
        int cx = in.I16() + originX, cy = in.I16() + originY;
        int r = in.I16(), a = in.I16(), s = in.I16();
        path.Open();
        RECT bounds{cx - r, cy - r, cx + r, cy + r};
        figure->Arc(bounds, ArcPoint(cx, cy, r, a), ArcPoint(cx, cy, r, a + s));
        break;
      }
      case 6: {
        if (!in.Has(12)) return;
        POINT points[3];
        for (POINT& p : points) point(&p);
        path.Open();
        figure->BezierTo(points, 3);
        break;
      }
      case 16:
        path.Close();
        figure->Stroke();
        break;
      case 17:
        path.Close();
        figure->Fill(2);
        break;
      case 32:
        if (!in.Has(2)) return;
        figure->SetLineWidth(in.U16());
        break;
      case 33: {
        if (!in.Has(2)) return;
        int v = in.U16();
        figure->SetLineType(static_cast<CZqDocSetLineType::LineType>(v >= 1 && v <= 5 ? v - 1 : 0));
        break;
      }
      case 34:
      case 35: {
        if (!in.Has(4)) return;
        COLORREF color = in.U32();
        if (code == 34) {
          figure->SetFillColor(color);
        } else {
          figure->SetLineColor(color);
        }
        break;
      }
      case 255:
        return;
      default:
        break;  // an unknown operator is its code alone
    }
  }
}

}  // namespace zqaplrgn
