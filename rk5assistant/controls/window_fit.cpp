#include "controls/window_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QMargins FrameMarginsOf(const QWidget* window, const QWidget* like) {
  // A window that was framed keeps its margins while it is hidden.
  for (const QWidget* w : {window, like}) {
    if (!w || !w->windowHandle()) continue;
    const QMargins m = w->windowHandle()->frameMargins();
    if (!m.isNull()) return m;
  }
  return QMargins();
}

QRect ScreenAreaAt(const QPoint& point) {
  QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect FitInside(QRect frame, const QRect& area) {
  if (frame.right() > area.right()) frame.moveRight(area.right());
  if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
  if (frame.left() < area.left()) frame.moveLeft(area.left());
  if (frame.top() < area.top()) frame.moveTop(area.top());
  return frame;
}

void MoveCentredOver(QWidget* window, const QRect& around, const QWidget* like) {
  // A window not shown yet takes the size its layout gives it.
  if (!window->isVisible()) window->adjustSize();
  const QSize client = window->size();
  const QMargins m = FrameMarginsOf(window, like);
  QRect frame(QPoint(0, 0), client.grownBy(m));
  frame.moveCenter(around.center());
  window->move(FitInside(frame, ScreenAreaAt(around.center())).topLeft());
}

bool KeepOnScreen(QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect fitted = FitInside(frame, ScreenAreaAt(frame.center()));
  if (fitted == frame) return false;
  window->move(fitted.topLeft());
  return true;
}
