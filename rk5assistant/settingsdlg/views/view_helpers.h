// Small pieces shared by the settings dialog's views: texts in code page
// 932 shown in widgets, the dialog's message boxes, the standard drawn
// buttons, the pictures of two pages side by side or one above the other,
// and a pair of arrow buttons standing for an up-down control.
#pragma once
#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

class CDrawButton;

// A code page 932 text for a widget.
QString Ui(const std::string& cp932);
// A UTF-8 literal for a widget.
inline QString U8(const char* utf8) { return QString::fromUtf8(utf8); }

// Message boxes with the dialog's caption (texts in code page 932).
void SettingsMessage(QWidget* owner, const std::string& cp932);
bool SettingsQuestion(QWidget* owner, const std::string& cp932);
bool SettingsQuestionOkCancel(QWidget* owner, const std::string& cp932);

// A drawn button in the standard scheme with a white caption.
CDrawButton* StandardButton(const QString& caption, QSize size, QWidget* parent);

// The program's pictures of a front and back page laid out together:
// icon 2007 side by side (horizontal), icon 2005 one above the other
// (vertical). Any other id gives a null icon.
inline constexpr int kIconSideBySide = 2007, kIconOneAboveTheOther = 2005;
QIcon PagePairIcon(int id);

// Two arrow buttons: the step (+1 up, -1 down) goes to onStep.
class UpDown : public QWidget {
 public:
  explicit UpDown(QWidget* parent = nullptr);
  std::function<void(int)> onStep;
};
