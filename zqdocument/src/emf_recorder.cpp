// The enhanced metafile recorder. Records are 32-bit little-endian words;
// the header is the 108-byte form with the extension fields.
#include "emf_recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "model_stream.h"

namespace zqdoc {
namespace {
// Turns drawing calls into metafile words held in memory and writes them out only in Close,
// because the header in front needs the final size, counts and bounds. A drawing call appends its
// record and feeds the same geometry to a path tracker, whose result widens the picture's bounds.
// Shapes added to an open path widen them only when StrokePath or FillPath paints it. Create has
// to succeed before Close can write anything.
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kHeaderBytes = 108;
constexpr int kScreenMillimetresX = 508;  // 1920 pixels at 96 dots per inch
// The whole-millimetre form of the 285.75 mm that the micrometre constant below gives exactly.
constexpr int kScreenMillimetresY = 286;
constexpr int kScreenMicrometresX = 508000;
constexpr int kScreenMicrometresY = 285750;

// Keeps the bit pattern of negative values: -1 becomes 0xFFFFFFFF.
uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
// Device coordinates of the records are 32-bit; wider drawing is clamped.
int32_t ToDevice(double v) {
  // Both limits are exact in a double, so a clamped value fits the cast.
  return static_cast<int32_t>(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}
int32_t Floor(double v) { return ToDevice(std::floor(v)); }
int32_t Ceil(double v) { return ToDevice(std::ceil(v)); }
}  // namespace

EmfRecorder::~EmfRecorder() {
  // A stream still open means Close did not run; as only Close writes, the file holds nothing and
  // is removed, unless it is a device.
  if (fp_) {
    std::fclose(fp_);
    if (regular_) unlink(filePath_.c_str());
  }
}

bool EmfRecorder::Create(const std::string& path) {
  fp_ = std::fopen(path.c_str(), "wb");
  filePath_ = path;
  struct stat st;
  regular_ = fp_ && fstat(fileno(fp_), &st) == 0 && S_ISREG(st.st_mode);
  return fp_ != nullptr;
}

void EmfRecorder::Record(uint32_t type, std::initializer_list<uint32_t> fields) {
  records_.push_back(type);
  // Size in bytes: 8 for the type and size words and 4 for each field, so a move with two fields
  // takes 16.
  records_.push_back(static_cast<uint32_t>(8 + 4 * fields.size()));
  records_.insert(records_.end(), fields.begin(), fields.end());
  ++recordCount_;
}

void EmfRecorder::PutBounds(std::vector<uint32_t>& out, const Bounds& b) {
  if (b.empty) {
    // Right and bottom below left and top mark an empty rectangle, since the edges are inclusive.
    out.insert(out.end(), {0, 0, U(-1), U(-1)});
  } else {
    // Rounds outwards so that no part is cut off: 10.2 to 20.1 becomes 10 to 21.
    out.insert(out.end(), {U(Floor(b.left)), U(Floor(b.top)), U(Ceil(b.right)), U(Ceil(b.bottom))});
  }
}

void EmfRecorder::RecordWithPoints(uint32_t type, const Bounds& bounds, const POINT* points, DWORD count) {
  records_.push_back(type);
  // Type and size, four bounds words, the count, then 8 bytes a point: three points make 52.
  records_.push_back(8 + 16 + 4 + 8 * count);
  PutBounds(records_, bounds);
  records_.push_back(count);
  for (DWORD i = 0; i < count; ++i) records_.insert(records_.end(), {U(points[i].x), U(points[i].y)});
  ++recordCount_;
}

void EmfRecorder::AddDrawn(const Bounds& b, bool stroked) {
  if (b.empty) return;
  // Half the pen lies on each side of the line: width 3 adds 1.5, and width 0 counts as 1 and adds
  // 0.5.
  double half = stroked ? std::max(penWidth_, 1) / 2.0 : 0;
  bounds_.Add(PointD{b.left - half, b.top - half});
  bounds_.Add(PointD{b.right + half, b.bottom + half});
}

BOOL EmfRecorder::BeginPath() {
  Record(EMR_BEGINPATH, {});
  path_.BeginPath();
  return TRUE;
}

BOOL EmfRecorder::EndPath() {
  Record(EMR_ENDPATH, {});
  path_.EndPath();
  return TRUE;
}

BOOL EmfRecorder::MoveToEx(int x, int y, POINT* previous) {
  // Read before MoveTo below changes the current point.
  if (previous) *previous = path_.current();
  Record(EMR_MOVETOEX, {U(x), U(y)});
  path_.MoveTo(x, y);
  return TRUE;
}

BOOL EmfRecorder::LineTo(int x, int y) {
  Record(EMR_LINETO, {U(x), U(y)});
  // Inside an open path nothing is painted yet, so the line must not widen the picture's bounds
  // here.
  bool drawing = !path_.open();
  Bounds b;
  b.Add(path_.LineTo(x, y));
  if (drawing) AddDrawn(b, true);
  return TRUE;
}

BOOL EmfRecorder::PolyBezierTo(const POINT* points, DWORD count) {
  bool drawing = !path_.open();
  Bounds b;
  // Taken before the tracker moves its current point. The record's bounds cover the start and all
  // given points; the picture's bounds use the tracker's own result instead.
  b.Add(PointD{double(path_.current().x), double(path_.current().y)});
  for (DWORD i = 0; i < count; ++i) b.Add(PointD{double(points[i].x), double(points[i].y)});
  RecordWithPoints(EMR_POLYBEZIERTO, b, points, count);
  Bounds drawn;
  drawn.Add(path_.PolyBezierTo(points, count));
  if (drawing) AddDrawn(drawn, true);
  return TRUE;
}

BOOL EmfRecorder::Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) {
  Record(EMR_ARC, {U(left), U(top), U(right), U(bottom), U(startX), U(startY), U(endX), U(endY)});
  bool drawing = !path_.open();
  Bounds b;
  b.Add(path_.Arc(left, top, right, bottom, startX, startY, endX, endY));
  if (drawing) AddDrawn(b, true);
  return TRUE;
}

BOOL EmfRecorder::CloseFigure() {
  Record(EMR_CLOSEFIGURE, {});
  path_.CloseFigure();
  return TRUE;
}

uint32_t EmfRecorder::NewHandle(Object object) {
  uint32_t h = 1;
  while (objects_.count(h)) ++h;  // the lowest free slot, as GDI reuses them
  objects_[h] = object;
  // A high-water mark that includes index 0: handles 1 and 2 make it 3, and deleting one does not
  // lower it, since the header states the largest table needed.
  handleCount_ = std::max(handleCount_, h + 1);
  return h;
}

HGDIOBJ EmfRecorder::CreatePen(int style, int width, COLORREF color) {
  uint32_t h = NewHandle(Object{true, width});
  // LOGPEN: style, width as a point (x used), colour.
  Record(EMR_CREATEPEN, {h, U(style), U(width), 0, color});
  return h;
}

HGDIOBJ EmfRecorder::CreateSolidBrush(COLORREF color) {
  uint32_t h = NewHandle(Object{false, 0});
  // LOGBRUSH32: BS_SOLID, colour, no hatch.
  Record(EMR_CREATEBRUSHINDIRECT, {h, 0, color, 0});
  return h;
}

// Pens and brushes have separate slots, so the result is the handle last selected of the same
// kind, at first a stock object. An unknown handle records nothing and returns 0.
HGDIOBJ EmfRecorder::SelectObject(HGDIOBJ object) {
  uint32_t h = static_cast<uint32_t>(object);
  bool pen;
  int width = 1;
  if (h == kStockBlackPen) {
    pen = true;
  } else if (h == kStockWhiteBrush) {
    pen = false;
  } else {
    auto it = objects_.find(h);
    if (it == objects_.end()) return 0;
    pen = it->second.pen;
    width = it->second.width;
  }
  Record(EMR_SELECTOBJECT, {h});
  uint32_t& slot = pen ? pen_ : brush_;
  uint32_t previous = slot;
  slot = h;
  if (pen) penWidth_ = width;
  return previous;
}

BOOL EmfRecorder::DeleteObject(HGDIOBJ object) {
  uint32_t h = static_cast<uint32_t>(object);
  // Erasing frees the number for NewHandle to give out again. Stock handles are not in the map, so
  // they return FALSE without a record.
  if (!objects_.erase(h)) return FALSE;
  Record(EMR_DELETEOBJECT, {h});
  return TRUE;
}

BOOL EmfRecorder::StrokePath() { return RecordPathDrawing(EMR_STROKEPATH, path_.PathBounds(), true); }
BOOL EmfRecorder::FillPath() { return RecordPathDrawing(EMR_FILLPATH, path_.RegionBounds(), false); }

BOOL EmfRecorder::RecordPathDrawing(uint32_t type, const Bounds& bounds, bool stroked) {
  std::vector<uint32_t> fields;
  // PutBounds appends four words for empty bounds too, so the four indexes below exist.
  PutBounds(fields, bounds);
  Record(type, {fields[0], fields[1], fields[2], fields[3]});
  AddDrawn(bounds, stroked);
  return TRUE;
}

bool EmfRecorder::Close() {
  if (!fp_) return false;
  // Added before the totals are taken, so it is counted in them: an empty picture has 5 record
  // words and a total of 108 + 20 = 128 bytes.
  Record(EMR_EOF, {0, 16, 20});  // no palette; the palette offset; the size again
  const uint32_t total = kHeaderBytes + 4 * static_cast<uint32_t>(records_.size());

  // Bounds in device pixels (inclusive); the frame in 0.01 mm.
  std::vector<uint32_t> bounds;
  int32_t frame[4] = {0, 0, -1, -1};
  if (bounds_.empty) {
    bounds = {0, 0, U(-1), U(-1)};
  } else {
    int32_t l = Floor(bounds_.left), t = Floor(bounds_.top), r = Ceil(bounds_.right), b = Ceil(bounds_.bottom);
    bounds = {U(l), U(t), U(r), U(b)};
    // Pixels to hundredths of a millimetre: with 1920 pixels across 508 mm, pixel 96 gives 2540,
    // or 25.4 mm.
    frame[0] = ToDevice(std::round(l * 100.0 * kScreenMillimetresX / zqdoc::kScreenWidth));
    frame[1] = ToDevice(std::round(t * 100.0 * kScreenMillimetresY / zqdoc::kScreenHeight));
    frame[2] = ToDevice(std::round(r * 100.0 * kScreenMillimetresX / zqdoc::kScreenWidth));
    frame[3] = ToDevice(std::round(b * 100.0 * kScreenMillimetresY / zqdoc::kScreenHeight));
  }
  std::vector<uint32_t> header = {EMR_HEADER, kHeaderBytes};
  header.insert(header.end(), bounds.begin(), bounds.end());
  header.insert(header.end(), {U(frame[0]), U(frame[1]), U(frame[2]), U(frame[3])});
  // The added 1 counts the header itself, which is not among the stored records.
  header.insert(header.end(), {kSignature, 0x10000, total, recordCount_ + 1,
                               handleCount_,  // nHandles (16 bits) and the reserved word 0
                               0, 0, 0,       // no description, no palette
                               U(zqdoc::kScreenWidth), U(zqdoc::kScreenHeight), U(kScreenMillimetresX),
                               U(kScreenMillimetresY), 0, 0, 0,  // no pixel format, no OpenGL
                               U(kScreenMicrometresX), U(kScreenMicrometresY)});
  for (uint32_t w : header) WriteU32(fp_, w);
  for (uint32_t w : records_) WriteU32(fp_, w);
  bool ok = !std::ferror(fp_);
  // fclose stands first so that it runs even after a write error; it also reports errors that
  // appear only when buffered data is flushed.
  ok = std::fclose(fp_) == 0 && ok;
  // Keeps the destructor from closing the stream a second time.
  fp_ = nullptr;
  // A partial metafile is removed (never a device or other special file).
  if (!ok && regular_) unlink(filePath_.c_str());
  return ok;
}

}  // namespace zqdoc
