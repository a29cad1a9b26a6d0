// Keeping top-level windows where the user can reach them: whole (with the
// window manager's frame) on the screen they open on, and centred over the
// window they belong to. Positions are those of the frame, as Qt's move()
// takes them.
#pragma once
#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

// The frame the window manager puts around a top-level window: the
// window's own once it has been framed (also while it is hidden again),
// else that of `like` (another window of the program), else none.
QMargins FrameMarginsOf(const QWidget* window, const QWidget* like = nullptr);
// The area of the screen that holds the point (the primary screen's when
// no screen does): the screen less the panels of the desktop.
QRect ScreenAreaAt(const QPoint& point);
// The frame moved inside the area: a frame that passes the right or bottom
// edge moves back, then the left and top edges win.
QRect FitInside(QRect frame, const QRect& area);
// Moves the window so that its frame is centred on `around` and whole on
// the screen that holds the centre.
void MoveCentredOver(QWidget* window, const QRect& around, const QWidget* like = nullptr);
// Moves a shown window back inside the screen it lies on when its frame
// passes an edge; true when it moved.
bool KeepOnScreen(QWidget* window);
