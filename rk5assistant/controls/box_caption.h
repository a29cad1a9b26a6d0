// A message box as wide as its caption: a short text would make the box
// narrower than its caption, which the title bar then cuts. A spacer in
// the box's grid keeps it as wide as the caption and the title bar's icon
// and buttons. Header only: the calibration program's notices use it too.
#pragma once
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

// Room for the title bar's icon and buttons beside the caption.
inline constexpr int kTitleBarButtons = 120;

// The width a box needs for its caption to show whole in its title bar.
inline int CaptionWidth(const QMessageBox& box) {
  return box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
}

// Adds the spacer to a box whose caption is set (once, before it is shown).
inline void KeepCaptionWhole(QMessageBox* box) {
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
    grid->addItem(new QSpacerItem(CaptionWidth(*box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                  0, 1, grid->columnCount());
}
