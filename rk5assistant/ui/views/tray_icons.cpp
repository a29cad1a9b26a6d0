// Drawing of the program's icons.
#include "ui/views/tray_icons.h"

#include <QPainter>
#include <QPixmap>

namespace {
// Draws on a grid of 16 by 16 units scaled to the pixel size, so one set of coordinates serves
// each icon size. At size 24 a unit is 1.5 pixels, and the body starts at 10.5 and is 21 wide.
QPixmap Scanner(int size, const QColor& body, bool crossed) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double u = size / 16.0;
  // The paper standing in the feeder and the scanner's body.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4 * u, 1 * u, 8 * u, 8 * u));
  p.setBrush(body);
  // Drawn after the paper, whose lowest two units it covers, so the sheet seems to stand inside.
  p.drawRoundedRect(QRectF(1 * u, 7 * u, 14 * u, 7 * u), 1.5 * u, 1.5 * u);
  p.setBrush(body.darker(140));
  p.drawRect(QRectF(3 * u, 9 * u, 10 * u, 1.2 * u));
  if (crossed) {
    p.setPen(QPen(QColor(220, 30, 30), 2.2 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2 * u, 2 * u), QPointF(14 * u, 14 * u));
  }
  return pixmap;
}
QIcon Make(const QColor& body, bool crossed) {
  QIcon icon;
  // Each size is drawn afresh rather than scaled from one picture.
  for (int size : {16, 22, 24, 32, 48}) icon.addPixmap(Scanner(size, body, crossed));
  return icon;
}
}  // namespace

QIcon MakeProgramIcon() { return Make(QColor(30, 100, 200), false); }
QIcon MakeTrayIcon(bool usable) { return usable ? Make(QColor(30, 100, 200), false) : Make(QColor(140, 140, 140), true); }
