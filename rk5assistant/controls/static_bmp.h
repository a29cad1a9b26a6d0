// A static picture: paints its bitmap stretched over its whole area (one
// pixel beyond it at the right and bottom, as the panels it backs expect).
// Owns its bitmap for its lifetime.
#pragma once
#include <QImage>
#include <QWidget>

class CStaticBmp : public QWidget {
 public:
  explicit CStaticBmp(QWidget* parent = nullptr);

  // The main window's background picture (545 x 490, 24 bits).
  void SetDefaultBitmap();
  void SetBitmap(const QImage& bitmap);
  const QImage& Bitmap() const { return bitmap_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage bitmap_;
};

// The main window's background picture: the panel's grey (#EDEDED, the
// colour its command buttons are drawn on), lighter at the top.
QImage DefaultBackgroundBitmap();
