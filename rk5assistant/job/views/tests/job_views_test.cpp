// The job's windows offscreen: the check box of the warning boxes counts
// only with OK, the continue question stays open without a document, and a
// job thread's question runs on the user-interface thread while the job
// waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <thread>

#include "app/message_service.h"
#include "app/tests/app_fixture.h"
#include "job/views/job_dialogs.h"
#include "job/views/scan_continue_dialog.h"
#include "job/views/warning_dialogs.h"

namespace {

// Drives the job's dialogs by clicking their buttons in code and checks what they report. The
// suite shares one application object, created only when none exists yet, and each test installs a
// scripted message service that collects the texts. The first two tests never show their dialogs;
// the last one runs a real event loop while a second thread asks the question, because the call is
// answered through that loop.
class JobViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set before the application object is built, since Qt reads it at that point; a value from
    // outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "rk5job_views_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override { SetMessageService(&messages_); }
  void TearDown() override { SetMessageService(nullptr); }
  ScriptedMessages messages_;
  static inline QApplication* app_ = nullptr;
};

TEST_F(JobViews, WarningBoxesStoreTheirCheckBoxOnlyWithOk) {
  CConsumptionDlg question("解像度について", "text", 0x41);
  EXPECT_FALSE(question.CancelButton()->isHidden());
  question.SetChecked(true);
  question.CancelButton()->click();
  EXPECT_EQ(question.result(), IDCANCEL);
  EXPECT_FALSE(question.Checked());

  CConsumptionDlg reminder("フィードローラとパッドの交換", "text", 0x40);
  EXPECT_TRUE(reminder.CancelButton()->isHidden());
  reminder.SetChecked(true);
  reminder.OkButton()->click();
  EXPECT_EQ(reminder.result(), IDOK);
  EXPECT_TRUE(reminder.Checked());

  CWarningPaintDlg edge;
  EXPECT_EQ(edge.windowTitle(), QString::fromUtf8("エッジ検出の仕様"));
  edge.SetChecked(true);
  edge.reject();  // Escape
  EXPECT_EQ(edge.result(), IDCANCEL);
  EXPECT_FALSE(edge.Checked());
}

TEST_F(JobViews, ContinueQuestionStaysOpenWithoutADocument) {
  CScanContinueDlg dialog(nullptr);  // no scanner: no document set
  dialog.YesButton()->click();
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0], "原稿がありません。\r\n原稿を正しくセットしてください。");
  // Rejected is 0, also the result code of a dialog that has not ended, so this shows that Yes did
  // not accept it.
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  dialog.NoButton()->click();
  EXPECT_EQ(dialog.Result(), CONTINUE_NO);
}

TEST_F(JobViews, JobThreadQuestionsRunOnTheInterfaceThread) {
  QtJobDialogs dialogs(nullptr, nullptr);
  std::atomic<int> answer{-1};
  std::atomic<bool> checked{false};
  std::thread job([&] {
    bool box = false;
    answer = dialogs.ShowConsumptionBox("解像度について", "text", 0x41, &box);
    checked = box;
  });
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = dynamic_cast<CConsumptionDlg*>(w); box && box->isVisible()) {
        box->SetChecked(true);
        box->OkButton()->click();
      }
    if (answer >= 0) loop.quit();
  });
  poll.start(20);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  // The job stores the answer before the tick, so the loop may quit between the two; joining first
  // makes both final.
  job.join();
  EXPECT_EQ(answer.load(), IDOK);
  EXPECT_TRUE(checked.load());
}

}  // namespace
