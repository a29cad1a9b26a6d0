/*
 * Makes a drawn dialog button under the given parent, with one size shared by widget and face
 * panels.
 */
#include "dialogs/views/dialog_buttons.h"

#include "controls/button_faces.h"
#include "controls/draw_button.h"

CDrawButton* MakeDialogButton(const QString& caption, QWidget* parent, QSize size) {
  auto* button = new CDrawButton(parent);
  button->setFixedSize(size);
  SetButtonFace(button, StandardButtonPanels(size), caption, &kWhiteCaption);
  button->SetCaption(caption);
  return button;
}
