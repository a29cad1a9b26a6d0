// The busy cursor.
#include "controls/wait_cursor.h"

#include <QApplication>
#include <QThread>

void ShowWaitCursor(bool waiting) {
  // Captured by value, since a queued call runs after this function returns. Override cursors
  // stack, so each true needs one false.
  auto show = [waiting] {
    if (waiting) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  };
  if (!qApp) return;
  if (QThread::currentThread() == qApp->thread()) show();
  else QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
}
