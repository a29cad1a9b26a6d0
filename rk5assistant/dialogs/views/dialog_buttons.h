// The drawn OK, Cancel and Browse buttons of the dialogs: the standard
// faces with white captions.
#pragma once
#include <QSize>
#include <QString>

class CDrawButton;
class QWidget;

CDrawButton* MakeDialogButton(const QString& caption, QWidget* parent, QSize size = QSize(88, 26));
