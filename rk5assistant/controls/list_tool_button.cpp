// The list tool buttons.
#include "controls/list_tool_button.h"

#include <QPainter>
#include <QStyle>

namespace {
constexpr int kIconSide = 20;

// The new-entry picture: a page with a green plus at its lower right, so
// that it reads clearly as enabled or greyed.
QIcon NewEntryIcon(QStyle* style) {
  QPixmap page = style->standardIcon(QStyle::SP_FileIcon).pixmap(kIconSide, kIconSide);
  QPixmap picture(kIconSide, kIconSide);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.drawPixmap(0, 0, page);
  const QRectF badge(kIconSide - 11, kIconSide - 11, 10, 10);
  p.setPen(QPen(QColor(20, 110, 40), 1));
  p.setBrush(QColor(40, 160, 60));
  p.drawEllipse(badge);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(QPointF(badge.center().x(), badge.top() + 2.5), QPointF(badge.center().x(), badge.bottom() - 2.5));
  p.drawLine(QPointF(badge.left() + 2.5, badge.center().y()), QPointF(badge.right() - 2.5, badge.center().y()));
  p.end();
  return QIcon(picture);
}
}  // namespace

QToolButton* MakeListToolButton(ListTool tool, const QString& tip, QWidget* parent) {
  QStyle* style = parent->style();
  auto* button = new QToolButton(parent);
  button->setIcon(tool == ListTool::New      ? NewEntryIcon(style)
                  : tool == ListTool::Delete ? style->standardIcon(QStyle::SP_TrashIcon)
                  : tool == ListTool::Up     ? style->standardIcon(QStyle::SP_ArrowUp)
                                             : style->standardIcon(QStyle::SP_ArrowDown));
  button->setIconSize(QSize(kIconSide, kIconSide));
  button->setToolTip(tip);
  button->setFocusPolicy(Qt::StrongFocus);  // a click takes the focus, as a push button's does
  return button;
}
