// The drop zone.
#include "dialogs/views/drop_edit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

// The empty string is the refusal all three event handlers test for: null data, two URLs or an
// https address end alike.
QString DroppedPath(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  return urls.front().toLocalFile();
}

CDropEdit::CDropEdit(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setAcceptDrops(true);
  setWordWrap(true);
  setAlignment(Qt::AlignCenter);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

// Qt sends moves and the drop only to a widget that accepted the enter, so refusing here ends the
// drag for this zone.
void CDropEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (isEnabled() && !DroppedPath(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CDropEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (isEnabled() && !DroppedPath(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CDropEdit::dropEvent(QDropEvent* event) {
  const QString path = DroppedPath(event->mimeData());
  if (!isEnabled() || path.isEmpty()) return;
  event->acceptProposedAction();
  // The owner may leave the callback unset, and calling an empty std::function throws.
  if (OnDropPath) OnDropPath(path.toStdString());
}
