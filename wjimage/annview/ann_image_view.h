// A widget that shows an image object's display image with its
// annotations and passes the mouse to the object's annotation tools: the
// host view of CDIB::CreateView. The image object must outlive the view's
// use of it.
#pragma once
#include <QWidget>
#include "wjimage/ann_view.h"

class CDIB;

class AnnImageView : public QWidget, public CAnnView {
 public:
  explicit AnnImageView(CDIB* dib, QWidget* parent = nullptr);

  void InvalidateRect(const RECT& rect, bool erase) override;
  void SetCapture() override { grabMouse(); }
  void ReleaseCapture() override { releaseMouse(); }
  bool HasCapture() const override { return QWidget::mouseGrabber() == this; }
  void SetCursor(int cursor) override;
  bool IsActive() const override { return true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  CDIB* dib_;
};
