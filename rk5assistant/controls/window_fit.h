// Keeping top-level windows where the user can reach them: whole (with the
// window manager's frame) on the screen they open on, and centred over the
// window they belong to. Positions are those of the frame.
//
// The window manager frames a window some time after it is shown, and
// takes the frame away again when it is hidden. What it states about the
// frame (_NET_FRAME_EXTENTS, read through the window's QWindow) is taken
// as it is now; Qt's own QWidget::frameGeometry() is a copy made at the
// last move or resize and stays without the frame when the window manager
// frames the window without moving it, so it is not used here.
#pragma once
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <functional>

class QWidget;

// The frame the window manager puts around a top-level window: the one it
// states now, else the one the window had when it was last framed (a
// hidden window has none), else the same of `like` (another window of the
// program), else none.
QMargins FrameMarginsOf(const QWidget* window, const QWidget* like = nullptr);
// The window's frame on the screen: its client area with FrameMarginsOf.
QRect FrameGeometryOf(const QWidget* window, const QWidget* like = nullptr);
// The area of the screen that holds the point (the primary screen's when
// no screen does): the screen less the panels of the desktop.
QRect ScreenAreaAt(const QPoint& point);
// The frame moved inside the area: a frame that passes the right or bottom
// edge moves back, then the left and top edges win.
QRect FitInside(QRect frame, const QRect& area);
// Moves the window so that its frame, of the given margins, has its top
// left corner at `corner`. A window not created yet is placed by the
// window manager, which knows its frame.
void MoveFrameTo(QWidget* window, const QPoint& corner, const QMargins& margins);
// Moves the window so that its frame is centred on `around` and whole on
// the screen that holds the centre. A window whose own frame is not known
// yet is placed with the frame of `like` and placed again once the window
// manager has framed it, when its frame differs.
void MoveCentredOver(QWidget* window, const QRect& around, const QWidget* like = nullptr);
// Moves a shown window back inside the screen it lies on when its frame
// passes an edge; true when it moved.
bool KeepOnScreen(QWidget* window);
// Calls `framed` each time the window manager has framed the window with
// other margins than it last had (the first time included).
void OnFrameChange(QWidget* window, std::function<void(const QMargins&)> framed);
