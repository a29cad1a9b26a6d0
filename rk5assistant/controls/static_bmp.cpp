/*
 * Paints one held image scaled to the widget's current size, so a resize needs no new bitmap; a
 * null image paints nothing.
 */
#include "controls/static_bmp.h"

#include <QLinearGradient>
#include <QPainter>

QImage DefaultBackgroundBitmap() {
  QImage picture(545, 490, QImage::Format_RGB888);
  QPainter painter(&picture);
  QLinearGradient shade(0, 0, 0, 490);
  shade.setColorAt(0, QColor(250, 250, 250));
  // The fade ends at 0.12 of 490, about y = 59; below that the grey is flat.
  shade.setColorAt(0.12, QColor(237, 237, 237));
  shade.setColorAt(1, QColor(237, 237, 237));
  painter.fillRect(picture.rect(), shade);
  return picture;
}

CStaticBmp::CStaticBmp(QWidget* parent) : QWidget(parent) {}

void CStaticBmp::SetDefaultBitmap() {
  SetBitmap(DefaultBackgroundBitmap());
}

void CStaticBmp::SetBitmap(const QImage& bitmap) {
  bitmap_ = bitmap;
  update();
}

void CStaticBmp::paintEvent(QPaintEvent*) {
  if (bitmap_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QRect(0, 0, width() + 1, height() + 1), bitmap_);
}
