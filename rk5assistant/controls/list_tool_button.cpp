// The list tool buttons.
#include "controls/list_tool_button.h"

#include <QStyle>

QToolButton* MakeListToolButton(ListTool tool, const QString& tip, QWidget* parent) {
  const QStyle::StandardPixmap picture = tool == ListTool::New      ? QStyle::SP_FileIcon
                                         : tool == ListTool::Delete ? QStyle::SP_TrashIcon
                                         : tool == ListTool::Up     ? QStyle::SP_ArrowUp
                                                                    : QStyle::SP_ArrowDown;
  auto* button = new QToolButton(parent);
  button->setIcon(parent->style()->standardIcon(picture));
  button->setIconSize(QSize(20, 20));
  button->setToolTip(tip);
  button->setFocusPolicy(Qt::StrongFocus);  // a click takes the focus, as a push button's does
  return button;
}
