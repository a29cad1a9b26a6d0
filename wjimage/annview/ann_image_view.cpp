// The annotation host view widget.
#include "ann_image_view.h"
#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>
#include "ann_objects.h"
#include "ann_property_pages.h"
#include "wjimage/cdib.h"

namespace {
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
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Double clicks and finished gestures open the widget sheets.
  InstallAnnPropertySheets();
}

void AnnImageView::InvalidateRect(const RECT& r, bool) { update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)); }

void AnnImageView::SetCursor(int cursor) {
  static const Qt::CursorShape kShapes[] = {Qt::ArrowCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                            Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeAllCursor,
                                            Qt::CrossCursor};
  setCursor(cursor >= 0 && cursor <= kCursorCross ? kShapes[cursor] : Qt::ArrowCursor);
}

bool AnnImageView::ChooseStampFile(std::string& path) {
  QString chosen = QFileDialog::getOpenFileName(
      this, QString(), QString(),
      "All Files (*.*);;Windows BMP Files (*.bmp);;ZSoft Files (*.pcx *.dcx);;Tagged Image File Format (*.tif);;"
      "JPEG Files (*.jpeg *.jpg);;Portable Network Graphics (*.png)");
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  return true;
}

bool AnnImageView::AskText(std::string& text) { return AskAnnText(text, this); }

void AnnImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::gray);
  CDC dc(&painter, width(), height(), 96, 96);
  BITMAPINFOHEADER* shown = dib_->GetZoomDIBAddress() ? dib_->GetZoomDIBAddress() : dib_->GetOrgDIBPtr();
  CRect origin = dib_->GetDisplayRect();
  if (shown) {
    DWORD w = static_cast<DWORD>(shown->biWidth), h = static_cast<DWORD>(std::labs(shown->biHeight));
    dc.SetDIBitsToDevice(-origin.left, -origin.top, w, h, 0, 0, 0, h, nullptr,
                         reinterpret_cast<const BITMAPINFO*>(shown), DIB_RGB_COLORS);
  }
  // The objects are drawn in document coordinates.
  painter.translate(-origin.left, -origin.top);
  dib_->Draw(&dc, this);
}

void AnnImageView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) dib_->LButtonDown(Flags(e), At(e));
}
void AnnImageView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) dib_->LButtonUp(Flags(e), At(e));
}
void AnnImageView::mouseDoubleClickEvent(QMouseEvent* e) {
  CPoint p = At(e);
  if (e->button() == Qt::LeftButton) dib_->LButtonDblClk(Flags(e), p);
}
void AnnImageView::mouseMoveEvent(QMouseEvent* e) { dib_->MouseMove(Flags(e), At(e)); }
