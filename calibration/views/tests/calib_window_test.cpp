/*
 * Drives the calibration dialog without a display by calling its slots directly, once to a normal
 * end and once to a cancel. The worker's reports arrive as queued calls, so each test must spin
 * the event loop before it checks the outcome. The start button's text returning to its first
 * wording marks the end of a run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "calibration/tests/calib_env.h"
#include "calibration/views/calib_window.h"

namespace {

// Runs the event loop until done() holds, at most 120 s.
template <class F>
bool WaitFor(F done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  // Asked once more, so a condition met during the last pass of events still counts after the time
  // is up.
  return done();
}

class CalibWindow : public CalibTest {
 protected:
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "rk5calibviews_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  static inline QApplication* app_ = nullptr;
};

TEST_F(CalibWindow, RunsTheCalibrationOnItsWorkerAndShowsTheResult) {
  CCalibrationLogic logic;
  logic.device = dev_;
  {
    CCalibrationAppDlg dlg(&logic);
    EXPECT_FALSE(dlg.startButton()->isEnabled());
    dlg.startButton()->setEnabled(true);  // as after a successful start-up
    dlg.OnStart();
    EXPECT_FALSE(dlg.endButton()->isEnabled());
    EXPECT_EQ(dlg.startButton()->text().toStdString(), "キャリブレーション中止");
    // -1 is neither Rejected (0) nor Accepted (1), so finding it unchanged proves that reject()
    // did not close the dialog.
    dlg.setResult(-1);
    dlg.reject();  // refused while running
    EXPECT_EQ(dlg.result(), -1);
    EXPECT_TRUE(WaitFor([&] { return dlg.startButton()->text().toStdString() == "キャリブレーション開始"; }));
    EXPECT_EQ(dlg.stepText()->text().toStdString(), "正常に終了しました。");
    EXPECT_EQ(dlg.progressBar()->value(), 100);
    EXPECT_FALSE(dlg.startButton()->isEnabled());
    EXPECT_TRUE(dlg.endButton()->isEnabled());
    dlg.reject();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
  logic.device = nullptr;  // the fixture closes it
}

TEST_F(CalibWindow, StopButtonCancels) {
  CCalibrationLogic logic;
  logic.device = dev_;
  {
    CCalibrationAppDlg dlg(&logic);
    dlg.startButton()->setEnabled(true);
    dlg.OnStart();
    // No events run between the two calls, so no queued report can end the run first.
    dlg.OnStart();  // the same button now stops
    EXPECT_TRUE(WaitFor([&] { return dlg.startButton()->text().toStdString() == "キャリブレーション開始"; }));
    EXPECT_EQ(dlg.stepText()->text().toStdString(), "キャンセルしました。");
    EXPECT_TRUE(dlg.startButton()->isEnabled());
  }
  logic.device = nullptr;
}

}  // namespace
