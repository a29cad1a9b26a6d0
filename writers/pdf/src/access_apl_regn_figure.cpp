// The walker's figure accessors: the operators of a figure region's data,
// one at a time, with their operands in page pixels. The data is the
// caller's: nothing is read beyond its stated length, and data that the
// list validation refuses walks as an empty figure.
#include <cstring>

#include "access_apl_regn.h"
#include "figure_data.h"

namespace zqpdf {

namespace {

// The operands may sit at odd addresses, so the value is copied out bytewise instead of being read
// through a cast pointer. U16 and S32 do the same.
int16_t S16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
int32_t S32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Both markers for "no data" have to be tested before the length is read through the pointer.
bool Absent(const uint8_t* p) { return p == nullptr || reinterpret_cast<uintptr_t>(p) == ~uintptr_t(0); }

// The start angle brought into -180 (exclusive) to 180.
int NormalAngle(int a) { return 180 - ((180 - a) % 360 + 360) % 360; }

}  // namespace

// Checks sizes only, before any operand is used. FigureValid and NextFigureOp both step by its
// result, so the two agree on where each operator starts.
long FigureOperandBytes(const uint8_t* data, size_t pos, size_t end, int op) {
  size_t need = 0;
  switch (op) {
    case kFigMoveTo: case kFigLineTo: case kFigFillColor: case kFigLineColor: need = 4; break;
    case kFigPolyline: case kFigPolyline2: {
      // The point count is itself an operand, so its two bytes must lie inside the data before
      // they are read.
      if (pos + 2 > end) return -1;
      const int points = S16(data + pos);  // none when 0 or less
      // Two bytes of count and four per point: 3 points need 14 bytes. A negative count is taken
      // as 0, as it would otherwise turn into a huge unsigned size.
      need = 2 + 4 * static_cast<size_t>(points > 0 ? points : 0);
      break;
    }
    case kFigArc: need = 10; break;
    case kFigBezier: need = 12; break;
    case kFigStroke: case kFigFill: case kFigEnd: need = 0; break;
    case kFigLineWidth: case kFigLineType: need = 2; break;
    default: return -1;
  }
  return pos + need > end ? -1 : static_cast<long>(need);
}

bool FigureValid(const uint8_t* data) {
  if (Absent(data)) return true;
  const int32_t length = S32(data);
  // The length is signed, so a negative one also ends here as a figure without operators.
  if (length <= static_cast<int32_t>(kFigureHeader)) return true;
  const size_t end = static_cast<size_t>(length);
  // An end operator does not stop this loop: operators behind it, up to the stated length, must be
  // well formed too, although the walk never reaches them.
  for (size_t pos = kFigureHeader; pos < end;) {
    if (pos + 2 > end) return false;
    const int op = U16(data + pos);
    pos += 2;
    const long need = FigureOperandBytes(data, pos, end, op);
    if (need < 0) return false;
    // The radius follows the centre's two 16-bit values. It can be read here because the size
    // check above has already passed.
    if (op == kFigArc && S16(data + pos + 4) <= 0) return false;
    if (op == kFigLineWidth && U16(data + pos) > 255) return false;
    if (op == kFigLineType && U16(data + pos) > 5) return false;
    pos += static_cast<size_t>(need);
  }
  return true;
}

// Clearing `started` makes the next NextFigureOp load and validate the region's data afresh.
void CAccessAPL_REGN::ResetFigure() {
  fig_ = FigureCursor{};
}

int CAccessAPL_REGN::NextFigureOp() {
  if (!fig_.started) {
    // Set before the checks, so refused data is not validated again: `data` stays null and later
    // calls return 255 too.
    fig_.started = true;
    if (region_ == nullptr || region_->attr.kind != 4) return fig_.op = kFigEnd;
    const uint8_t* data = region_->extInf.figurePr;
    if (Absent(data) || !FigureValid(data)) return fig_.op = kFigEnd;
    const int32_t length = S32(data);
    fig_.data = data;
    fig_.end = length > static_cast<int32_t>(kFigureHeader) ? static_cast<size_t>(length) : 0;
    fig_.pos = kFigureHeader;
  }
  if (region_ == nullptr || fig_.data == nullptr || fig_.op == kFigEnd || fig_.pos + 2 > fig_.end) return fig_.op = kFigEnd;
  const uint8_t* d = fig_.data;
  const int op = U16(d + fig_.pos);
  const size_t at = fig_.pos + 2;
  const long need = FigureOperandBytes(d, at, fig_.end, op);
  if (need < 0) return fig_.op = kFigEnd;  // cannot happen after the validation
  fig_.pos = at + static_cast<size_t>(need);
  fig_.op = op;
  const int rx = region_->rect.x, ry = region_->rect.y;
  // Stored points are relative to the region's corner: -5 in a region at x 100 gives 95.
  auto point = [&](size_t p) { return FigurePoint{S16(d + p) + rx, S16(d + p + 2) + ry}; };
  switch (op) {
    case kFigMoveTo:
      fig_.current = point(at);
      break;
    case kFigLineTo:
      // The old current point must be saved before the next line overwrites it.
      fig_.from = fig_.current;
      fig_.current = point(at);
      fig_.to = fig_.current;
      break;
    case kFigPolyline: case kFigPolyline2: case kFigBezier: {
      // The points start at the current point; the figure goes on from the last.
      const int n = op == kFigBezier ? 3 : S16(d + at);
      const size_t first = op == kFigBezier ? at : at + 2;
      // The current point goes in first, so a count of 0 or less still leaves one point and back()
      // is valid.
      fig_.points.assign(1, fig_.current);
      for (int i = 0; i < n; ++i) fig_.points.push_back(point(first + 4 * static_cast<size_t>(i)));
      fig_.next = 0;
      fig_.current = fig_.points.back();
      break;
    }
    case kFigArc:
      fig_.arcCentre = point(at);
      fig_.arcRadius = S16(d + at + 4);
      fig_.arcStart = S16(d + at + 6);
      fig_.arcSweep = S16(d + at + 8);
      break;
    case kFigStroke: fig_.fill = 0; break;
    case kFigFill: fig_.fill = 1; break;
    case kFigLineWidth: fig_.lineWidth = U16(d + at); break;
    case kFigLineType: fig_.lineType = U16(d + at); break;
    case kFigFillColor: fig_.fillColor = S32(d + at); break;
    case kFigLineColor: fig_.lineColor = S32(d + at); break;
    default: break;  // 255: the end
  }
  return op;
}

void CAccessAPL_REGN::GetLineSegment(FigurePoint* from, FigurePoint* to) const {
  if (from != nullptr) *from = fig_.from;
  if (to != nullptr) *to = fig_.to;
}

// A null pointer skips a point. The next poly-line or curve resets the position.
bool CAccessAPL_REGN::GetNextPoint(FigurePoint* p) {
  if (fig_.next >= fig_.points.size()) return false;
  if (p != nullptr) *p = fig_.points[fig_.next];
  ++fig_.next;
  return true;
}

// Works on copies, so repeated calls agree. Start 30 with sweep -90 becomes start -60 with sweep
// 90.
int CAccessAPL_REGN::GetArc(FigurePoint* centre, int* radius, int* start, int* sweep) const {
  int a = fig_.arcStart, s = fig_.arcSweep;
  if (s < 0) {  // the same arc drawn the other way round
    a += s;
    s = -s;
  }
  // The cut comes after the start has moved by the full sweep.
  if (s > 360) s = 360;
  if (centre != nullptr) *centre = fig_.arcCentre;
  if (radius != nullptr) *radius = fig_.arcRadius;
  if (start != nullptr) *start = NormalAngle(a);
  if (sweep != nullptr) *sweep = s;
  return kFigArc;
}

}  // namespace zqpdf
