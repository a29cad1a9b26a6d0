#include "controls/draw_button.h"

#include <QEnterEvent>
#include <QPainter>

int ChooseButtonFace(const DrawButtonState& s, const int shown[4], const bool faces[kButtonFaceCount]) {
  // A button disabled under the pointer shows its disabled face.
  const bool hover =
      !s.mouseOutside && !s.chosen && !s.pressed && !s.focused && !s.disabled && faces[FACE_MOUSEOVER];
  if (hover) return FACE_MOUSEOVER;
  // The state faces: pressed, then focused, then disabled, each only when
  // present, else the normal face.
  if (s.pressed && shown[1] >= 0) return shown[1];
  if (s.focused && shown[2] >= 0) return shown[2];
  if (s.disabled && shown[3] >= 0) return shown[3];
  return shown[0];
}

CDrawButton::CDrawButton(QWidget* parent) : QPushButton(parent) {}

void CDrawButton::SetBitmaps(const FaceImages& faces) {
  for (int i = 0; i < kButtonFaceCount; ++i) faces_[i] = faces[i].isNull() ? QImage() : faces[i].copy();
  for (int i = 0; i < 4; ++i) shown_[i] = faces_[i].isNull() ? -1 : i;
  update();
}

void CDrawButton::SetSelect(int chosen) {
  if (chosen == 1) {
    if (!faces_[FACE_CHOSEN].isNull()) {
      shown_[0] = FACE_CHOSEN;
      shown_[2] = -1;
    }
    chosen_ = 1;
  } else {
    if (!faces_[FACE_NORMAL].isNull()) {
      shown_[0] = FACE_NORMAL;
      shown_[2] = faces_[FACE_FOCUSED].isNull() ? -1 : FACE_FOCUSED;
    }
    chosen_ = 0;
  }
  update();
}

void CDrawButton::SetCaption(const QString& caption) {
  QString escaped = caption;
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  setText(escaped);
}

int CDrawButton::ShownFace() const {
  DrawButtonState state;
  state.mouseOutside = mouseOutside_ != 0;
  state.chosen = chosen_ != 0;
  state.pressed = isDown();
  state.focused = hasFocus();
  state.disabled = !isEnabled();
  bool present[kButtonFaceCount];
  for (int i = 0; i < kButtonFaceCount; ++i) present[i] = !faces_[i].isNull();
  return ChooseButtonFace(state, shown_, present);
}

QSize CDrawButton::sizeHint() const {
  if (!faces_[FACE_NORMAL].isNull()) return faces_[FACE_NORMAL].size();
  return QPushButton::sizeHint();
}

void CDrawButton::paintEvent(QPaintEvent*) {
  // The background is not erased: what the face does not cover stays.
  const int face = ShownFace();
  if (face < 0) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), faces_[face]);
}

void CDrawButton::enterEvent(QEnterEvent* event) {
  // A disabled button gets no pointer notices, as on the window system the
  // faces were made for.
  if (mouseOutside_ == 1 && isEnabled()) {
    mouseOutside_ = 0;
    update();
  }
  QPushButton::enterEvent(event);
}

void CDrawButton::leaveEvent(QEvent* event) {
  mouseOutside_ = 1;
  update();
  QPushButton::leaveEvent(event);
}
