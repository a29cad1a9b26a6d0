#include "settingsdlg/views/view_helpers.h"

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

bool SettingsQuestion(QWidget* owner, const std::string& cp932) {
  return ShowMessageBox(MB_YESNO | MB_ICONQUESTION, owner, nullptr, nullptr, platform::Cp932ToUtf8(cp932),
                        kAssistantCaption) == IDYES;
}

bool SettingsQuestionOkCancel(QWidget* owner, const std::string& cp932) {
  return ShowMessageBox(MB_OKCANCEL | MB_ICONQUESTION, owner, nullptr, nullptr, platform::Cp932ToUtf8(cp932),
                        kAssistantCaption) == IDOK;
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
    connect(arrow, &QToolButton::clicked, this, [this, step] {
      if (onStep) onStep(step);
    });
    layout->addWidget(arrow);
  }
}
