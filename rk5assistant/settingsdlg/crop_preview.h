// The crop preview's geometry and state, without a window: a page picture
// fitted into the window by a zoom (with a fixed-point inverse for turning
// window points into picture pixels), a selection in picture pixels with
// its scaled copy, the hit zones of the selection's edges and handles, and
// the drag actions (new rectangle, move, resize) with their clamps. The
// window view feeds it sizes and mouse events and paints Shown().
#pragma once
#include <QImage>
#include <QPoint>
#include <QSize>

// Left, top, right, bottom.
struct PreviewRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PreviewRect&) const = default;
};

// What the preview reports to its page after a drag step.
struct PreviewSelectionInfo {
  int flag = 0;  // 1 when the selection has width and height
  PreviewRect rect;
};

enum PreviewAction { PREVIEW_NONE, PREVIEW_HOVER, PREVIEW_RESIZE, PREVIEW_MOVE };

class PreviewModel {
 public:
  // A 24-bit picture (RGB888) only; false (nothing changes) otherwise.
  bool SetImage(const QImage& picture);
  bool SetImageAndSelection(const PreviewRect& selection, const QImage& picture, bool editable);
  void Clear();
  void SetClientSize(QSize client);
  void SetZoom(double zoom);

  // A window point as a clamped point of the scaled picture, and a scaled
  // coordinate as a picture pixel.
  QPoint ClampedScaled(QPoint client) const;
  int ToSource(int scaled) const;
  // The zone under a window point: 0 outside, 1 inside, 2..9 the handles
  // (top-left, top, top-right, left, right, bottom-left, bottom, bottom-right).
  int HitZone(QPoint client) const;

  // Mouse events; the answer tells whether the selection was reported
  // (*info filled).
  void MouseMove(QPoint client, PreviewSelectionInfo* info, bool* reported);
  void LButtonDown(QPoint client, PreviewSelectionInfo* info, bool* reported);
  void LButtonUp(QPoint client);

  bool HasPicture() const { return !source_.isNull(); }
  bool Editable() const { return editable_; }
  int Zone() const { return zone_; }
  PreviewAction Action() const { return action_; }
  const PreviewRect& Selection() const { return selection_; }
  const PreviewRect& ScaledSelection() const { return scaled_; }
  QSize ScaledSize() const { return scaledImage_.size(); }
  QPoint ViewOrigin() const { return viewOrigin_; }
  double Zoom() const { return zoom_; }
  int InverseZoom() const { return inverseZoom_; }
  // The picture to paint at the view origin's margin.
  const QImage& Shown() const { return dragging_ ? work_ : scaledImage_; }

  // Draws the selection (darkened outside, a red and white frame, handles)
  // into a scaled picture.
  static void DrawSelection(QImage* scaled, const PreviewRect& selection, double zoom);

 private:
  bool HasSelection() const { return hasAnchor_; }
  void Rescale(bool withSelection);
  void ComputeScaled();
  void Resize(QPoint point);
  void Move(QPoint point);
  PreviewSelectionInfo Report() const;

  QImage source_, scaledImage_, work_;
  QSize client_;
  double zoom_ = 0;
  int inverseZoom_ = 0;
  QPoint viewOrigin_;
  PreviewRect selection_, scaled_;
  int middleX_ = 0, middleY_ = 0;
  bool hasAnchor_ = false;
  QPoint anchor_, point_;
  int zone_ = 0;
  PreviewAction action_ = PREVIEW_NONE;
  bool editable_ = false;
  bool dragging_ = false;
};
