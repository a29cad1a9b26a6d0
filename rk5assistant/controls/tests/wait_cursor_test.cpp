// The busy cursor of a wait, on the user-interface thread and from another.
#include "controls/wait_cursor.h"

#include <QCoreApplication>
#include <thread>

#include "controls/tests/controls_fixture.h"

namespace {

using WaitCursorTest = ControlsTest;

Qt::CursorShape Shown() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor ? cursor->shape() : Qt::ArrowCursor;
}

TEST_F(WaitCursorTest, AWaitShowsTheBusyCursorUntilItEnds) {
  ShowWaitCursor(true);
  EXPECT_EQ(Shown(), Qt::WaitCursor);
  ShowWaitCursor(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // A job thread's wait: shown by the user-interface thread.
  std::thread([] { ShowWaitCursor(true); }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(), Qt::WaitCursor);
  std::thread([] { ShowWaitCursor(false); }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
