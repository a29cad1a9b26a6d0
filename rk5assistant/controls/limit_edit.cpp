/*
 * Edits made by the user are routed through InsertLimited once LimitEnabled is set: typed keys,
 * composed text, the paste key, the middle button and the context menu. InsertLimited measures the
 * text in code page 932 bytes and asks LimitedInsertBytes how much more fits. With the limit off,
 * these events go on to QLineEdit, though typed and composed text still passes AcceptsTypedText
 * first.
 */
#include "controls/limit_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "controls/cp932_text.h"
#include "platform/codepage.h"

namespace {

// Printable text of a key: no control characters.
bool IsPrintable(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

}  // namespace

int LimitedInsertBytes(int heldBytes, std::string_view insert, int maxBytes) {
  // With 5 bytes held, a limit of 8 and two double-byte characters to insert, 3 bytes fit; the
  // walk finds the second character crossing that end and cuts k to 2.
  int k = 0;
  while (k < static_cast<int>(insert.size()) && heldBytes + k + 1 <= maxBytes) ++k;
  // Walk the inserted text by characters: a cut inside a double-byte
  // character gives up that character.
  int pos = 0;
  while (pos < k) {
    const int width = platform::IsCp932LeadByte(static_cast<unsigned char>(insert[pos])) ? 2 : 1;
    if (pos + width > k) {
      k = pos;
      break;
    }
    pos += width;
  }
  return k;
}

CLimitEdit::CLimitEdit(QWidget* parent) : QLineEdit(parent) {
  setAcceptDrops(false);
}

void CLimitEdit::SetByteLimit(int maxBytes) {
  LimitEnabled = 1;
  MaxLength = maxBytes;
  // QLineEdit counts characters, not bytes. A character takes at least one byte, so this bound
  // never refuses text that the byte limit would let in.
  setMaxLength(maxBytes > 0 ? maxBytes : 0);
}

int CLimitEdit::ByteLength() const {
  return static_cast<int>(ToCp932(text()).size());
}

void CLimitEdit::InsertLimited(const QString& insertText) {
  if (isReadOnly()) return;
  QString rest = text();
  // The selection is about to be replaced, so its bytes do not count as held.
  if (hasSelectedText()) rest.remove(selectionStart(), selectedText().size());
  const int held = static_cast<int>(ToCp932(rest).size());
  // Characters without a code in the page arrive as '?', as they would
  // through the narrow clipboard.
  const std::string bytes = ToCp932(insertText);
  const int k = LimitedInsertBytes(held, bytes, MaxLength);
  // When nothing fits, insert is not called and the selection stays as it was.
  if (k > 0) insert(FromCp932(std::string_view(bytes).substr(0, static_cast<size_t>(k))));
}

bool CLimitEdit::AcceptsTypedText(const QString&) const {
  return true;
}

void CLimitEdit::PasteLimited(bool selection) {
  const QString clip = QApplication::clipboard()->text(selection ? QClipboard::Selection : QClipboard::Clipboard);
  if (!clip.isEmpty()) InsertLimited(clip);
}

void CLimitEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste) && LimitEnabled) {
    if (!isReadOnly()) PasteLimited(false);
    event->accept();
    return;
  }
  const QString typed = event->text();
  // Keys without printable text, such as arrows and backspace, and Ctrl shortcuts are left to
  // QLineEdit.
  const bool character = IsPrintable(typed) && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
  if (character && !AcceptsTypedText(typed)) {
    event->accept();
    return;
  }
  if (character && LimitEnabled) {
    InsertLimited(typed);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void CLimitEdit::inputMethodEvent(QInputMethodEvent* event) {
  // A composed text arrives whole; it takes the filter and the limit like
  // typing.
  if (event->commitString().isEmpty()) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QString committed;
  for (QChar c : event->commitString())
    if (AcceptsTypedText(QString(c))) committed += c;
  QInputMethodEvent rest(event->preeditString(), event->attributes());
  // With the limit on, the base class gets an empty commit string but still updates the preedit
  // and removes the replaced range, so InsertLimited then measures what is left.
  rest.setCommitString(LimitEnabled ? QString() : committed, event->replacementStart(), event->replacementLength());
  QLineEdit::inputMethodEvent(&rest);
  if (LimitEnabled) InsertLimited(committed);
}

void CLimitEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (LimitEnabled && event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
    if (!isReadOnly()) {
      // Moves the cursor to the click first, so the text lands there.
      setCursorPosition(cursorPositionAt(event->position().toPoint()));
      PasteLimited(true);
    }
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void CLimitEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (LimitEnabled) {
    // The menu's paste goes through the limit as well.
    for (QAction* action : menu->actions()) {
      if (action->objectName() != QLatin1String("edit-paste")) continue;
      // Drops the action's built-in paste; otherwise it would run beside the limited one.
      action->disconnect();
      connect(action, &QAction::triggered, this, [this] { PasteLimited(false); });
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}
