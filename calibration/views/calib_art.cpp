// The calibration program's pictures.
#include "calibration/views/calib_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

const QColor kBody(72, 78, 88);
const QColor kBodyLight(120, 128, 140);
const QColor kPaper(252, 252, 250);
const QColor kEdge(90, 90, 90);
const QColor kAccent(0, 120, 200);

// The icon at a size: the scanner's body, the sheet rising from its slot and
// the red, green and blue lights beneath.
QPixmap IconPixmap(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  p.setPen(QPen(kEdge, 1));
  p.setBrush(kPaper);
  p.drawRect(QRectF(9.5, 1.5, 13, 15));
  p.setPen(QPen(QColor(170, 170, 170), 1));
  for (int y = 5; y <= 13; y += 4) p.drawLine(QPointF(12, y), QPointF(20, y));
  p.setPen(Qt::NoPen);
  p.setBrush(kBody);
  p.drawRoundedRect(QRectF(2, 14, 28, 13), 3, 3);
  p.setBrush(QColor(30, 32, 36));
  p.drawRect(QRectF(7, 15.5, 18, 2));
  const QColor lights[3] = {QColor(230, 40, 40), QColor(40, 190, 60), QColor(40, 90, 230)};
  for (int i = 0; i < 3; ++i) {
    p.setBrush(lights[i]);
    p.drawRect(QRectF(6 + i * 7, 21, 6, 3));
  }
  return pm;
}

// A vertical arrow from its tail to its tip at x, with a head of the given
// half width (as long as it is wide) and a shaft of the given half width.
QPainterPath Arrow(double x, double tipY, double tailY, double head, double shaft) {
  const double neck = tipY + (tailY > tipY ? head : -head) * 1.25;
  QPainterPath arrow;
  arrow.moveTo(x, tipY);
  arrow.lineTo(x + head, neck);
  arrow.lineTo(x + shaft, neck);
  arrow.lineTo(x + shaft, tailY);
  arrow.lineTo(x - shaft, tailY);
  arrow.lineTo(x - shaft, neck);
  arrow.lineTo(x - head, neck);
  arrow.closeSubpath();
  return arrow;
}

QPixmap Canvas(int w, int h) {
  QPixmap pm(w, h);
  pm.fill(Qt::white);
  return pm;
}

}  // namespace

QIcon CalibAppIcon() {
  QIcon icon;
  icon.addPixmap(IconPixmap(32));
  icon.addPixmap(IconPixmap(16));
  return icon;
}

QPixmap CalibSheetPicture() {
  QPixmap pm = Canvas(120, 96);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The sheet with its printed band and arrow showing the way in.
  p.setPen(QPen(kEdge, 1.2));
  p.setBrush(kPaper);
  p.drawRect(QRectF(10.5, 8.5, 52, 72));
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  p.drawRect(QRectF(11, 9, 51, 10));
  p.setBrush(QColor(150, 190, 225));
  p.drawPath(Arrow(36.5, 28, 52, 9.5, 3.5));
  // The cloth, folded.
  QPainterPath cloth;
  cloth.moveTo(70, 58);
  cloth.cubicTo(82, 52, 96, 64, 110, 56);
  cloth.lineTo(112, 84);
  cloth.cubicTo(98, 90, 86, 80, 72, 88);
  cloth.closeSubpath();
  p.setPen(QPen(QColor(120, 150, 170), 1));
  p.setBrush(QColor(205, 228, 240));
  p.drawPath(cloth);
  p.setPen(QPen(QColor(160, 190, 210), 1, Qt::DashLine));
  p.drawLine(QPointF(76, 72), QPointF(106, 70));
  return pm;
}

QPixmap CalibInsertPicture() {
  QPixmap pm = Canvas(120, 96);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The scanner from the front, its tray tilted back.
  p.setPen(Qt::NoPen);
  p.setBrush(kBodyLight);
  p.drawPolygon(QPolygonF({{26, 46}, {94, 46}, {86, 14}, {34, 14}}));
  // The side guides at A4 and the sheet laid over them.
  p.setBrush(kBody);
  p.drawRect(QRectF(34, 18, 4, 26));
  p.drawRect(QRectF(82, 18, 4, 26));
  p.setPen(QPen(kEdge, 1.2));
  p.setBrush(kPaper);
  p.drawPolygon(QPolygonF({{33, 48}, {87, 48}, {83, 6}, {37, 6}}));
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  p.drawRect(QRectF(40, 7, 40, 6));
  // The body with its feed slot and the arrow of the sheet's way.
  p.setBrush(kBody);
  p.drawRoundedRect(QRectF(14, 48, 92, 34), 5, 5);
  p.setBrush(QColor(30, 32, 36));
  p.drawRect(QRectF(30, 50, 60, 3));
  p.setBrush(QColor(230, 120, 0));
  p.drawPath(Arrow(60, 44, 24, 8, 3));
  return pm;
}
