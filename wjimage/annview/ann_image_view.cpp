// The annotation host view widget.
#include "ann_image_view.h"
#include <QMouseEvent>
#include <QPainter>
#include "ann_objects.h"
#include "wjimage/cdib.h"

namespace {
// A press with Shift held gives 1 + 4 = 5. Qt drops the released button from buttons() before a
// release event, so LButtonUp gets its flags without the 1.
unsigned Flags(const QMouseEvent* e) {
  unsigned f = 0;
  if (e->buttons() & Qt::LeftButton) f |= 1;
  if (e->modifiers() & Qt::ShiftModifier) f |= 4;
  if (e->modifiers() & Qt::ControlModifier) f |= 8;
  return f;
}
CPoint At(const QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  return CPoint(p.x(), p.y());
}
}  // namespace

AnnImageView::AnnImageView(CDIB* dib, QWidget* parent) : QWidget(parent), dib_(dib) {
  // Without tracking Qt reports moves only while a button is down; with it MouseMove also follows
  // a hovering pointer.
  setMouseTracking(true);
  // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
  // widget; its grey fill does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The erase flag has no use here because a repaint starts with the grey fill. Right and bottom are
// exclusive: 10 to 30 is 20 pixels wide.
void AnnImageView::InvalidateRect(const RECT& r, bool) { update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)); }

void AnnImageView::SetCursor(int cursor) {
  static const Qt::CursorShape kShapes[] = {Qt::ArrowCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                            Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeAllCursor,
                                            Qt::CrossCursor,   Qt::WaitCursor};
  // The cursor number is the table index, so the table's order must match the constants; a number
  // outside 0 to kCursorWait shows the arrow.
  setCursor(cursor >= 0 && cursor <= kCursorWait ? kShapes[cursor] : Qt::ArrowCursor);
}

void AnnImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::gray);
  CDC dc(&painter, width(), height(), 96, 96);
  // The image through the display rectangle, and its annotations over it.
  dib_->ShowImage(&dc, CPoint(0, 0));
}

void AnnImageView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) dib_->LButtonDown(Flags(e), At(e));
}
void AnnImageView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) dib_->LButtonUp(Flags(e), At(e));
}
// Qt sends this in place of the second press, so LButtonDown has run only for the first click.
void AnnImageView::mouseDoubleClickEvent(QMouseEvent* e) {
  CPoint p = At(e);
  if (e->button() == Qt::LeftButton) dib_->LButtonDblClk(Flags(e), p);
}
void AnnImageView::mouseMoveEvent(QMouseEvent* e) { dib_->MouseMove(Flags(e), At(e)); }
