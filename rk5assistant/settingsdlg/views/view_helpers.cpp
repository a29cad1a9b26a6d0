/*
 * Turns code page 932 text into what the settings views show and builds their shared icons and
 * controls. Widget texts go through FromCp932 to a QString, while box texts become UTF-8 for
 * ShowMessageBox, so callers pass the same kind of string to both. The page pictures are painted
 * at run time, and buttons and arrows are made as children of another widget, which then owns them
 * through Qt's parent rule.
 */
#include "settingsdlg/views/view_helpers.h"

#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/message_service.h"
#include "controls/cp932_text.h"
#include "controls/draw_button.h"
#include "platform/codepage.h"

QString Ui(const std::string& cp932) {
  return FromCp932(cp932);
}

void SettingsMessage(QWidget* owner, const std::string& cp932) {
  ShowMessageBox(MB_OK, owner, nullptr, nullptr, platform::Cp932ToUtf8(cp932), kAssistantCaption);
}

// Anything but IDYES counts as no.
bool SettingsQuestion(QWidget* owner, const std::string& cp932) {
  return ShowMessageBox(MB_YESNO | MB_ICONQUESTION, owner, nullptr, nullptr, platform::Cp932ToUtf8(cp932),
                        kAssistantCaption) == IDYES;
}

bool SettingsQuestionOkCancel(QWidget* owner, const std::string& cp932) {
  return ShowMessageBox(MB_OKCANCEL | MB_ICONQUESTION, owner, nullptr, nullptr, platform::Cp932ToUtf8(cp932),
                        kAssistantCaption) == IDOK;
}

QIcon PagePairIcon(int id) {
  if (id != kIconSideBySide && id != kIconOneAboveTheOther) return QIcon();
  const bool sideBySide = id == kIconSideBySide;
  QIcon icon;
  // Both sizes use the coordinates of a 32 by 32 grid; at 16 the scale of 0.5 makes a 13 wide page
  // 6.5 pixels wide.
  for (int side : {16, 32}) {
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.scale(side / 32.0, side / 32.0);
    // Two pages, each with lines of text; the front one darker ruled.
    const QRect pages[2] = {sideBySide ? QRect(2, 5, 13, 22) : QRect(9, 1, 14, 14),
                            sideBySide ? QRect(17, 5, 13, 22) : QRect(9, 17, 14, 14)};
    for (int k = 0; k < 2; ++k) {
      painter.setPen(QPen(QColor(40, 60, 90), 1));
      painter.setBrush(QColor(255, 255, 255));
      painter.drawRect(pages[k]);
      painter.setPen(QPen(k == 0 ? QColor(30, 100, 200) : QColor(150, 150, 150), 1));
      // Rulings keep clear of the page border. A page from 5 with height 22 has bottom 26, so
      // lines fall at 8, 11, 14, 17, 20 and 23.
      for (int y = pages[k].top() + 3; y < pages[k].bottom() - 1; y += 3)
        painter.drawLine(pages[k].left() + 3, y, pages[k].right() - 3, y);
    }
    painter.end();
    icon.addPixmap(picture);
  }
  return icon;
}

CDrawButton* StandardButton(const QString& caption, QSize size, QWidget* parent) {
  auto* button = new CDrawButton(parent);
  button->setFixedSize(size);
  SetButtonFace(button, StandardButtonPanels(size), caption, &kWhiteCaption);
  return button;
}

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int step : {1, -1}) {
    auto* arrow = new QToolButton(this);
    arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
    arrow->setFixedSize(16, 11);
    arrow->setAutoRepeat(true);
    // onStep is looked up at each click, so it may be set after construction; while it is empty,
    // clicks do nothing. Auto-repeat makes a held arrow step again and again.
    connect(arrow, &QToolButton::clicked, this, [this, step] {
      if (onStep) onStep(step);
    });
    layout->addWidget(arrow);
  }
}
