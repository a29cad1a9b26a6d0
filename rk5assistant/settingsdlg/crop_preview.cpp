/*
 * Keeps a page picture fitted to a window and lets the mouse draw, move and resize a selection on
 * it. The selection is held in source pixels, with a copy in scaled pixels for hit tests and
 * moves. A press fixes the zone and the anchor, each mouse move then rebuilds the work picture
 * from a bare scaled one, and the release draws the final selection into the scaled picture. A
 * picture and a client size are both needed before anything is scaled, and they may come in either
 * order.
 */
#include "settingsdlg/crop_preview.h"

#include <algorithm>
#include <cstdint>

namespace {

// The reach is uneven: an edge at 100 is hit from 98 to 103.
bool Near(int x, int position) {
  return x - 2 <= position && position <= x + 3;
}

bool HasArea(const PreviewRect& r) {
  return r.left != r.right && r.top != r.bottom;
}

void SetPixel(QImage* image, int x, int y, QRgb colour) {
  // Handles centred on the picture's border reach one pixel beyond it; those pixels are dropped
  // here.
  if (x >= 0 && y >= 0 && x < image->width() && y < image->height()) image->setPixel(x, y, colour);
}

}  // namespace

bool PreviewModel::SetImage(const QImage& picture) {
  if (picture.isNull() || picture.format() != QImage::Format_RGB888) return false;
  source_ = picture.copy();
  scaledImage_ = QImage();
  // Zoom 0 makes SetZoom run even if the new picture needs the same zoom as the old one; otherwise
  // its early return would leave no scaled picture.
  zoom_ = 0;
  SetClientSize(client_);
  return true;
}

bool PreviewModel::SetImageAndSelection(const PreviewRect& selection, const QImage& picture, bool editable) {
  if (picture.isNull() || picture.format() != QImage::Format_RGB888) return false;
  // The selection must be in place before SetImage, which draws it while rescaling.
  selection_ = selection;
  anchor_ = QPoint(selection.left, selection.top);
  point_ = QPoint(selection.right, selection.bottom);
  hasAnchor_ = true;
  editable_ = editable;
  action_ = anchor_ != point_ ? PREVIEW_HOVER : PREVIEW_NONE;
  SetImage(picture);
  if (HasArea(selection_)) ComputeScaled();
  return true;
}

void PreviewModel::Clear() {
  // The window has not changed size, so its size outlives the reset and the next picture can be
  // fitted at once.
  const QSize client = client_;
  *this = PreviewModel();
  client_ = client;
}

void PreviewModel::SetClientSize(QSize client) {
  client_ = client;
  if (source_.isNull() || client.width() <= 0 || client.height() <= 0) return;
  // The smaller ratio lets the whole picture fit: 850 x 1100 in a 425 x 440 window gives min(0.5,
  // 0.4) = 0.4.
  SetZoom(std::min(static_cast<double>(client.width()) / source_.width(),
                   static_cast<double>(client.height()) / source_.height()));
}

void PreviewModel::SetZoom(double zoom) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // values.
  if (zoom == zoom_ || !(zoom > 0)) return;
  zoom_ = zoom;
  // The size is computed in 15-bit fixed point and rounded to nearest. At zoom 0.4, f is 13107 and
  // a width of 850 becomes 340. The 64-bit type keeps the products from overflowing.
  const int64_t f = static_cast<int64_t>(zoom * 32768);
  const int width = static_cast<int>((source_.width() * f + 0x7FFF) >> 15);
  const int height = static_cast<int>((source_.height() * f + 0x7FFF) >> 15);
  inverseZoom_ = static_cast<int>(32768 / zoom);
  // This image only carries the target size, which Rescale reads before replacing it. A very small
  // zoom still leaves one pixel each way.
  scaledImage_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB888);
  Rescale(true);
  // Spare window space gives a negative origin: a 400-pixel picture in a 600-pixel window starts
  // at -100, a left margin of 100.
  viewOrigin_ = QPoint(-((client_.width() - width) / 2), -((client_.height() - height) / 2));
  if (HasArea(selection_)) ComputeScaled();
}

void PreviewModel::Rescale(bool withSelection) {
  if (source_.isNull() || scaledImage_.isNull()) return;
  // Scaling starts from the source each time, which removes an earlier frame and darkening. The
  // conversion guarantees the three bytes per pixel that DrawSelection writes to.
  scaledImage_ = source_.scaled(scaledImage_.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB888);
  if (withSelection) DrawSelection(&scaledImage_, selection_, zoom_);
}

void PreviewModel::ComputeScaled() {
  auto s = [this](int c) { return static_cast<int>(c * zoom_); };
  scaled_ = {s(selection_.left), s(selection_.top), s(selection_.right), s(selection_.bottom)};
  // The middle is found in source pixels and then scaled, so it can differ by a pixel from the
  // middle of the scaled edges.
  middleX_ = static_cast<int>(zoom_ * (selection_.left + (selection_.right - selection_.left) / 2));
  middleY_ = static_cast<int>(zoom_ * (selection_.top + (selection_.bottom - selection_.top) / 2));
}

QPoint PreviewModel::ClampedScaled(QPoint client) const {
  // Only a negative origin, a margin, is added: with origin -100, window x 150 is picture x 50.
  // Points outside are pulled to the border, so a drag may leave the picture. The inner max keeps
  // the clamp range valid for a null picture.
  int x = client.x() + std::min(viewOrigin_.x(), 0);
  int y = client.y() + std::min(viewOrigin_.y(), 0);
  x = std::clamp(x, 0, std::max(scaledImage_.width() - 1, 0));
  y = std::clamp(y, 0, std::max(scaledImage_.height() - 1, 0));
  return QPoint(x, y);
}

int PreviewModel::ToSource(int scaled) const {
  if (scaled <= 0) return 0;
  // Gives the last source pixel that the scaled pixel covers. At zoom 0.5 the inverse is 65536, so
  // scaled 10 gives (11 * 65536 - 1) >> 15 = 21. Scaled 0 is handled above so that the first
  // source pixel stays reachable.
  return static_cast<int>(((static_cast<int64_t>(scaled) + 1) * inverseZoom_ - 1) >> 15);
}

int PreviewModel::HitZone(QPoint client) const {
  if (!HasArea(selection_)) return 0;
  const QPoint p = ClampedScaled(client);
  const PreviewRect& s = scaled_;
  const int x = p.x(), y = p.y();
  // Handles are tested before the inside because they overlap it. On a tiny selection several
  // match and the first wins, top-left before the others.
  if (Near(s.left, x) && Near(s.top, y)) return 2;
  if (Near(middleX_, x) && Near(s.top, y)) return 3;
  if (Near(s.right, x) && Near(s.top, y)) return 4;
  if (Near(s.left, x) && Near(middleY_, y)) return 5;
  if (Near(s.right, x) && Near(middleY_, y)) return 6;
  if (Near(s.left, x) && Near(s.bottom, y)) return 7;
  if (Near(middleX_, x) && Near(s.bottom, y)) return 8;
  if (Near(s.right, x) && Near(s.bottom, y)) return 9;
  const int sx = ToSource(x), sy = ToSource(y);
  if (sx >= selection_.left && sx <= selection_.right && sy >= selection_.top && sy <= selection_.bottom) return 1;
  return 0;
}

PreviewSelectionInfo PreviewModel::Report() const {
  PreviewSelectionInfo info;
  if (HasArea(selection_)) {
    info.flag = 1;
    info.rect = selection_;
  }
  return info;
}

void PreviewModel::MouseMove(QPoint client, PreviewSelectionInfo* info, bool* reported) {
  *reported = false;
  if (source_.isNull() || !editable_) return;
  const QPoint p = ClampedScaled(client);
  switch (action_) {
    // Only hovering updates the zone. During a drag it must stay as the press found it, because
    // Resize picks its fixed edges by it.
    case PREVIEW_HOVER: zone_ = HitZone(client); return;
    case PREVIEW_RESIZE: Resize(p); break;
    case PREVIEW_MOVE: Move(p); break;
    case PREVIEW_NONE: return;
  }
  *info = Report();
  *reported = true;
}

void PreviewModel::LButtonDown(QPoint client, PreviewSelectionInfo* info, bool* reported) {
  *reported = false;
  if (source_.isNull() || !editable_) return;
  const QPoint p = ClampedScaled(client);
  zone_ = HitZone(client);
  anchor_ = point_ = p;
  hasAnchor_ = true;
  // The bare picture, without frame or darkening, is the base each drag step copies.
  Rescale(false);
  work_ = scaledImage_.copy();
  dragging_ = true;
  const PreviewRect& s = scaled_;
  switch (zone_) {
    case 0:
      action_ = PREVIEW_RESIZE;
      // Anchor and point are equal here, so the old selection collapses to nothing and the report
      // carries flag 0 until the mouse moves.
      Resize(p);
      *info = Report();
      *reported = true;
      return;
    case 1: action_ = PREVIEW_MOVE; return;
    // The anchor is the corner opposite the grabbed handle and stays put while the other follows
    // the mouse. For an edge handle only one of its coordinates counts; Resize replaces the other.
    case 2: anchor_ = QPoint(s.right, s.bottom); break;
    case 3:
    case 4: anchor_ = QPoint(s.left, s.bottom); break;
    case 5:
    case 7: anchor_ = QPoint(s.right, s.top); break;
    default: anchor_ = QPoint(s.left, s.top); break;  // 6, 8, 9
  }
  action_ = PREVIEW_RESIZE;
}

void PreviewModel::Resize(QPoint point) {
  work_ = scaledImage_.copy();
  int ax = ToSource(anchor_.x()), ay = ToSource(anchor_.y());
  int px = ToSource(point.x()), py = ToSource(point.y());
  // The fixed sides come straight from the selection, since a trip through scaled pixels would
  // shift them: at zoom 0.5, 100 scales to 50 and comes back as 101.
  if (zone_ == 3 || zone_ == 8) {  // top or bottom edge: the width stays
    ax = selection_.left;
    px = selection_.right;
  }
  if (zone_ == 5 || zone_ == 6) {  // left or right edge: the height stays
    ay = selection_.top;
    py = selection_.bottom;
  }
  const int w = source_.width(), h = source_.height();
  // Taking min and max keeps the rectangle upright when the mouse crosses the anchor.
  selection_ = {std::clamp(std::min(ax, px), 0, w), std::clamp(std::min(ay, py), 0, h),
                std::clamp(std::max(ax, px), 0, w), std::clamp(std::max(ay, py), 0, h)};
  point_ = point;
  DrawSelection(&work_, selection_, zoom_);
}

void PreviewModel::Move(QPoint point) {
  work_ = scaledImage_.copy();
  const int dx = point.x() - point_.x(), dy = point.y() - point_.y();
  const int sw = scaledImage_.width(), sh = scaledImage_.height();
  // Shifts both ends and keeps the scaled size at the borders: 10..60 moved by -25 becomes 0..50.
  // A selection of 0..425 in a picture of 425 becomes -1..424, and ToSource reads the -1 as 0.
  auto shift = [](int* low, int* high, int delta, int limit) {
    const int size = *high - *low;
    *low += delta;
    *high += delta;
    if (*low < 0) {
      *low = 0;
      *high = size;
    }
    if (*high >= limit - 1) {
      *high = limit - 1;
      *low = *high - size;
    }
  };
  shift(&scaled_.left, &scaled_.right, dx, sw);
  shift(&scaled_.top, &scaled_.bottom, dy, sh);
  // Rounding of the scaled size can carry the end past the source: a width of 22 at zoom 0.1 gives
  // 3 scaled pixels, and ToSource(2) is 29.
  selection_ = {ToSource(scaled_.left), ToSource(scaled_.top), std::min(ToSource(scaled_.right), source_.width()),
                std::min(ToSource(scaled_.bottom), source_.height())};
  point_ = point;
  DrawSelection(&work_, selection_, zoom_);
}

void PreviewModel::LButtonUp(QPoint) {
  if (source_.isNull() || !editable_) return;
  action_ = PREVIEW_HOVER;
  dragging_ = false;
  work_ = QImage();
  // A click without a drag ends here with no area and removes the selection. Otherwise the scaled
  // copy is refreshed, because Resize changes only the source coordinates and the next hit test
  // needs both.
  if (!HasArea(selection_)) {
    hasAnchor_ = false;
    selection_ = {};
    scaled_ = {};
  } else {
    ComputeScaled();
  }
  Rescale(true);
}

void PreviewModel::DrawSelection(QImage* image, const PreviewRect& sel, double zoom) {
  if (!HasArea(sel) || image->isNull()) return;
  const int W = image->width(), H = image->height();
  int left = static_cast<int>(sel.left * zoom), top = static_cast<int>(sel.top * zoom);
  int right = static_cast<int>(sel.right * zoom), bottom = static_cast<int>(sel.bottom * zoom);
  if (right >= W) right = W - 1;
  if (bottom >= H) bottom = H - 1;
  // Darken outside the rectangle: every byte halved.
  for (int y = 0; y < H; ++y) {
    uchar* row = image->scanLine(y);
    for (int x = 0; x < W; ++x)
      if (x < left || x >= right || y < top || y >= bottom)
        for (int c = 0; c < 3; ++c) row[x * 3 + c] >>= 1;
  }
  // The frame in two-pixel pieces, white and red in turn, round from the
  // top-left corner: down, along the bottom, up, back along the top.
  const QRgb white = qRgb(255, 255, 255), red = qRgb(255, 0, 0);
  bool isWhite = false;
  auto edge = [&](QPoint from, QPoint to) {
    const int dx = (to.x() > from.x()) - (to.x() < from.x()), dy = (to.y() > from.y()) - (to.y() < from.y());
    const int length = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    for (int i = 0; i < length; ++i) {
      // A piece begins only if two pixels remain, so an odd last pixel keeps the colour before it:
      // length 5 gives white, white, red, red, red. The colour carries over to the next edge.
      if (i % 2 == 0 && length - i >= 2) isWhite = !isWhite;
      SetPixel(image, from.x() + dx * i, from.y() + dy * i, isWhite ? white : red);
    }
  };
  edge(QPoint(left, top), QPoint(left, bottom));
  edge(QPoint(left, bottom), QPoint(right, bottom));
  edge(QPoint(right, bottom), QPoint(right, top));
  edge(QPoint(right, top), QPoint(left, top));
  const int mx = left + (right - left) / 2, my = top + (bottom - top) / 2;
  // The handles are 3 x 3 squares drawn last, so they cover the frame.
  for (QPoint h : {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom),
                   QPoint(mx, top), QPoint(mx, bottom), QPoint(left, my), QPoint(right, my)})
    for (int y = h.y() - 1; y < h.y() + 2; ++y)
      for (int x = h.x() - 1; x < h.x() + 2; ++x) SetPixel(image, x, y, white);
}
