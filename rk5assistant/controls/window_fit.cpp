#include "controls/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace {

// The frame the window manager states for a window it shows. Until it
// maps the framed window, Qt may have guessed margins from a frame window
// not sized yet (negative ones); a hidden window has no frame.
QMargins StatedFrame(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  if (!handle || !handle->isExposed()) return QMargins();
  const QMargins m = handle->frameMargins();
  if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0) return QMargins();
  return m;
}

void Place(QWidget* window, const QRect& around, const QMargins& margins) {
  QRect frame(QPoint(0, 0), window->size().grownBy(margins));
  frame.moveCenter(around.center());
  MoveFrameTo(window, FitInside(frame, ScreenAreaAt(around.center())).topLeft(), margins);
}

// Follows the frame of one window: the margins the window manager last
// stated for it, a placement to make again once they are known, and the
// calls to make when they change. The window manager states the frame
// before it maps the framed window, so the expose after a show finds it;
// moves and resizes are looked at too.
class FrameWatch : public QObject {
 public:
  explicit FrameWatch(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    Hook();
  }
  const QMargins& Margins() const { return margins_; }
  void PlaceAgain(const QRect& around, const QMargins& assumed) {
    around_ = around;
    assumed_ = assumed;
    pending_ = true;
  }
  void KeepPlace() { pending_ = false; }
  void AddCall(std::function<void(const QMargins&)> call) { calls_.push_back(std::move(call)); }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::WinIdChange:
        Hook();
        Check();
        break;
      case QEvent::Expose:
      case QEvent::Move:
      case QEvent::Resize:
        Check();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Hook() {
    QWindow* handle = window_->windowHandle();
    if (!handle || handle == hooked_) return;
    handle->installEventFilter(this);
    hooked_ = handle;
  }
  void Check() {
    const QMargins seen = StatedFrame(window_);
    if (seen.isNull()) return;  // not framed yet, or no longer
    const bool changed = seen != margins_;
    margins_ = seen;
    if (pending_) {
      pending_ = false;
      if (seen != assumed_) Place(window_, around_, seen);
    }
    if (!changed) return;
    const auto calls = calls_;  // a call may add another
    for (const auto& call : calls) call(seen);
  }

  QWidget* window_;
  QPointer<QWindow> hooked_;
  QMargins margins_;
  QRect around_;
  QMargins assumed_;
  bool pending_ = false;
  std::vector<std::function<void(const QMargins&)>> calls_;
};

FrameWatch* FindWatch(const QWidget* window) {
  for (QObject* child : window->children())
    if (auto* watch = dynamic_cast<FrameWatch*>(child)) return watch;
  return nullptr;
}

FrameWatch* WatchOf(QWidget* window) {
  FrameWatch* watch = FindWatch(window);
  return watch ? watch : new FrameWatch(window);
}

}  // namespace

QMargins FrameMarginsOf(const QWidget* window, const QWidget* like) {
  for (const QWidget* w : {window, like}) {
    if (!w) continue;
    const QMargins now = StatedFrame(w);
    if (!now.isNull()) return now;
    const FrameWatch* watch = FindWatch(w);
    if (watch && !watch->Margins().isNull()) return watch->Margins();
  }
  return QMargins();
}

QRect FrameGeometryOf(const QWidget* window, const QWidget* like) {
  return window->geometry().marginsAdded(FrameMarginsOf(window, like));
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

void MoveFrameTo(QWidget* window, const QPoint& corner, const QMargins& margins) {
  // Qt's move() of a created window adds its own copy of the frame, which
  // may be stale; the client's place is given instead.
  if (!window->testAttribute(Qt::WA_WState_Created) || margins.isNull()) {
    window->move(corner);
    return;
  }
  window->setGeometry(QRect(corner + QPoint(margins.left(), margins.top()), window->size()));
}

void MoveCentredOver(QWidget* window, const QRect& around, const QWidget* like) {
  // A window not shown yet takes the size its layout gives it.
  if (!window->isVisible()) window->adjustSize();
  FrameWatch* watch = WatchOf(window);
  const QMargins own = FrameMarginsOf(window);
  const QMargins margins = own.isNull() ? FrameMarginsOf(like) : own;
  Place(window, around, margins);
  if (own.isNull())
    watch->PlaceAgain(around, margins);
  else
    watch->KeepPlace();
}

bool KeepOnScreen(QWidget* window) {
  const QMargins margins = FrameMarginsOf(window);
  const QRect frame = window->geometry().marginsAdded(margins);
  const QRect fitted = FitInside(frame, ScreenAreaAt(frame.center()));
  if (fitted == frame) return false;
  MoveFrameTo(window, fitted.topLeft(), margins);
  return true;
}

void OnFrameChange(QWidget* window, std::function<void(const QMargins&)> framed) {
  WatchOf(window)->AddCall(std::move(framed));
}
