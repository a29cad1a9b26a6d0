// A push button that draws itself from six face images (normal, pressed,
// focused, disabled, mouse over, chosen). It shows the mouse-over face
// while the pointer is on it, and a chosen button (the main window's
// selected job) shows its chosen face in place of the normal one. The faces
// are owned copies that live as long as the button.
#pragma once
#include <QPushButton>

#include "controls/button_faces.h"

// What a drawn button shows for a state: the index of the face to draw, or
// -1 for nothing. shown[] are the four faces the button draws by its state
// (normal, pressed, focused, disabled), each a face index or -1; faces[]
// tell which of the six images exist.
struct DrawButtonState {
  bool mouseOutside = true;
  bool chosen = false;
  bool pressed = false;
  bool focused = false;
  bool disabled = false;
};
int ChooseButtonFace(const DrawButtonState& state, const int shown[4], const bool faces[kButtonFaceCount]);

class CDrawButton : public QPushButton {
 public:
  explicit CDrawButton(QWidget* parent = nullptr);

  // Takes a copy of each face given; a face not given is left empty.
  void SetBitmaps(const FaceImages& faces);
  // 1: the chosen face (when there is one) replaces the normal face and the
  // focused face is left out; 0: the normal and focused faces come back.
  void SetSelect(int chosen);
  // The text the button stands for (what a screen reader and tests see).
  void SetCaption(const QString& caption);

  int Chosen() const { return chosen_; }
  int MouseOutside() const { return mouseOutside_; }
  const QImage& Face(int face) const { return faces_[face]; }
  // The face index drawn now, -1 for none.
  int ShownFace() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  FaceImages faces_;
  int shown_[4] = {-1, -1, -1, -1};  // normal, pressed, focused, disabled
  int mouseOutside_ = 1;
  int chosen_ = 0;
};
