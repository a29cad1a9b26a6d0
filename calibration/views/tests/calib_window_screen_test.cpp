// The calibration dialog as a person meets it on an X server: pointer
// clicks and keys go through the server (xdotool), the screen is read back
// (ImageMagick's import) and compared, tolerantly, with the widgets' own
// rendering of the same moment. Screens and references are kept in
// screens/ beside the test for a look.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calibration/tests/calib_env.h"
#include "cmake/x_screen_test.h"
#include "calibration/views/calib_about_dialog.h"
#include "calibration/views/calib_edit_dialog.h"
#include "calibration/views/calib_window.h"
#include "rk5assistant/controls/box_caption.h"

namespace {

using xscreen::Click;
using xscreen::ExpectLooksRendered;
using xscreen::RunTool;

// Spins the event loop until done() holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

class CalibScreen : public CalibTest {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "rk5calibwindow_screen_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    QDir().mkpath("screens");
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    CalibTest::SetUp();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (run through tools/run-on-x-server.sh)";
  }

  static bool Key(const char* key) { return RunTool("xdotool", {"key", key}); }

  // Acts on the next modal dialog of type T once it is shown (within 20 s);
  // the modal's own loop runs meanwhile. seen tells whether it came.
  template <class T>
  static void OnModal(bool* seen, std::function<void(T*)> act) {
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, seen, act, started] {
      T* modal = dynamic_cast<T*>(QApplication::activeModalWidget());
      if (!modal && started->elapsed() < 20000) return;
      timer->stop();
      timer->deleteLater();
      if (!modal) return;
      *seen = true;
      act(modal);
    });
    timer->start(50);
  }

  static inline QApplication* app_ = nullptr;
};

TEST_F(CalibScreen, APersonStopsThenRunsTheCalibration) {
  QdDv_Close(dev_);  // the dialog opens the scanner itself
  dev_ = nullptr;
  CCalibrationLogic logic;
  CCalibrationAppDlg dlg(&logic);
  dlg.show();
  dlg.StartUp(dir_);
  ASSERT_TRUE(dlg.startButton()->isEnabled());
  ExpectLooksRendered(&dlg, "idle");

  // Start, then stop with the same button once the run is under way (at
  // once: a loaded machine may finish the simulated run while the screen is
  // read back, so the running window is looked at in the second run).
  ASSERT_TRUE(Click(dlg.startButton()));
  ASSERT_TRUE(WaitFor([&] { return dlg.progressBar()->value() > 0; }, 30000));
  EXPECT_FALSE(dlg.endButton()->isEnabled());
  EXPECT_EQ(dlg.startButton()->text().toStdString(), "キャリブレーション中止");
  ASSERT_TRUE(Click(dlg.startButton()));
  ASSERT_TRUE(WaitFor([&] { return dlg.endButton()->isEnabled(); }, 60000));
  EXPECT_EQ(dlg.stepText()->text().toStdString(), "キャンセルしました。");
  EXPECT_TRUE(dlg.startButton()->isEnabled());

  // Start again and let it finish: the result, the full bar, no second run.
  ASSERT_TRUE(Click(dlg.startButton()));
  ASSERT_TRUE(WaitFor([&] { return !dlg.endButton()->isEnabled(); }, 5000));
  ASSERT_TRUE(WaitFor([&] { return dlg.progressBar()->value() > 0; }, 30000));
  ExpectLooksRendered(&dlg, "running");
  ASSERT_TRUE(WaitFor([&] { return dlg.endButton()->isEnabled(); }, 180000));
  EXPECT_EQ(dlg.stepText()->text().toStdString(), "正常に終了しました。");
  EXPECT_EQ(dlg.progressBar()->value(), 100);
  EXPECT_FALSE(dlg.startButton()->isEnabled());
  ExpectLooksRendered(&dlg, "finished");

  // Enter does nothing; Escape ends the idle dialog.
  ASSERT_TRUE(Key("Return"));
  QTest::qWait(200);
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_TRUE(Key("Escape"));
  EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible(); }, 5000));
}

TEST_F(CalibScreen, TheWindowMenuOpensTheAboutBox) {
  CCalibrationLogic logic;
  CCalibrationAppDlg dlg(&logic);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 5000));
  // A right click on the window's free space opens its menu.
  ASSERT_TRUE(Click(&dlg, 3, QPoint(dlg.width() / 2, 3)));
  ASSERT_TRUE(WaitFor([&] { return dlg.windowMenu()->isVisible(); }, 5000));
  QAction* item = dlg.windowMenu()->actions().value(0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text().toStdString(), "バージョン情報(&A)...");
  bool seen = false;
  std::string text;
  OnModal<CAboutDlg>(&seen, [&](CAboutDlg* about) {
    ExpectLooksRendered(about, "about");
    text = about->findChild<QLabel*>("aboutText")->text().toStdString();
    Key("Return");  // OK is the default button
  });
  ASSERT_TRUE(Click(dlg.windowMenu(), 1, dlg.windowMenu()->actionGeometry(item).center()));
  ASSERT_TRUE(WaitFor([&] { return seen && !QApplication::activeModalWidget(); }, 30000));
  EXPECT_EQ(text, "Lumidesk W キャリブレーションツール  Version 1.03");
}

// A notice is as wide as its caption and the title bar's buttons, so that
// the caption is shown whole; its picture, framed by a window manager, is
// taken for a look.
TEST_F(CalibScreen, NoticesShowTheirWholeCaption) {
  QProcess wm;
  wm.start("openbox", {"--sm-disable"});
  if (!wm.waitForStarted(5000)) GTEST_SKIP() << "no window manager (openbox)";
  QString out;
  ASSERT_TRUE(WaitFor(
      [&] { return RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, &out) && out.contains("window id"); },
      10000));
  QdDv_Close(dev_);
  dev_ = nullptr;
  CCalibrationLogic logic;
  CCalibrationAppDlg dlg(&logic);
  bool seen = false;
  int width = 0, needed = 0;
  OnModal<QMessageBox>(&seen, [&](QMessageBox* box) {
    // Framed by the window manager (the frame it states on the box) and
    // drawn.
    QList<int> extents;  // left, right, top, bottom
    const bool framed = WaitFor(
        [&] {
          QString stated;
          if (!box->windowHandle() || !box->windowHandle()->isExposed() ||
              !RunTool("xprop", {"-id", QString::number(box->winId()), "_NET_FRAME_EXTENTS"}, &stated))
            return false;
          extents.clear();
          for (const QString& part : stated.section('=', 1).split(',', Qt::SkipEmptyParts))
            extents << part.trimmed().toInt();
          return extents.size() == 4 && extents[2] > 0;
        },
        10000);
    // The width is what keeps the caption whole; the frame only puts the
    // title bar in the picture (a window manager started late, after other
    // windows' tests, does not always frame the box in time).
    if (!framed) std::printf("the window manager framed no box: its picture has no title bar\n");
    QTest::qWait(300);
    width = box->width();
    needed = CaptionWidth(*box);
    const QRect inside(box->mapToGlobal(QPoint(0, 0)), box->size());
    const QRect frame = framed ? inside.adjusted(-extents[0] - 10, -extents[2] - 10, extents[1] + 10, extents[3] + 10)
                               : inside.adjusted(-10, -10, 10, 10);
    std::printf("notice \"%s\" at %d,%d %dx%d, frame top %d, wm %d\n", box->text().toStdString().c_str(), inside.x(),
                inside.y(), inside.width(), inside.height(), framed ? extents[2] : 0, int(wm.state()));
    box->screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save("screens/notice-caption.png");
    box->button(QMessageBox::Ok)->click();
  });
  dlg.Open({"/Side:F"}, dir_);
  ASSERT_TRUE(WaitFor([&] { return seen && !QApplication::activeModalWidget(); }, 30000));
  EXPECT_GE(width, needed) << "the caption is cut in the title bar";
  EXPECT_GT(needed, 300);
  dlg.close();
  wm.terminate();
  wm.waitForFinished(5000);
}

// The notices of the command line open one after the other centred over
// the shown dialog; the scanner is opened after them.
TEST_F(CalibScreen, CommandLineNoticesOpenCentredOverTheDialog) {
  QdDv_Close(dev_);  // the dialog opens the scanner itself
  dev_ = nullptr;
  CCalibrationLogic logic;
  CCalibrationAppDlg dlg(&logic);
  std::vector<std::string> texts;
  bool seen = false;
  std::function<void(QMessageBox*)> answer = [&](QMessageBox* box) {
    texts.push_back(box->text().toStdString());
    EXPECT_TRUE(dlg.isVisible()) << texts.back();
    EXPECT_FALSE(dlg.startButton()->isEnabled()) << "the scanner was opened before " << texts.back();
    const QPoint off = box->frameGeometry().center() - dlg.frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 4) << texts.back() << " lies " << off.x() << "," << off.y() << " off centre";
    ExpectLooksRendered(box, QString("notice%1").arg(texts.size()));
    Click(box->button(QMessageBox::Ok));
    if (texts.size() < 2) OnModal<QMessageBox>(&seen, answer);
  };
  OnModal<QMessageBox>(&seen, answer);
  dlg.Open({"/Side:F", "/NoCheckBG"}, dir_);
  ASSERT_TRUE(WaitFor([&] { return dlg.startButton()->isEnabled(); }, 30000));
  EXPECT_EQ(texts, (std::vector<std::string>{"表面のみに指定されています。", "背景チェックが無効になっています。"}));
}

// Every text of the dialog is shown whole, in the height it needs, and no
// paragraph ends in a lone line of one or two characters; on a 1024 x 768
// screen too (its own test).
TEST_F(CalibScreen, TheTextsAreWholeOnTheScreen) {
  CCalibrationLogic logic;
  CCalibrationAppDlg dlg(&logic);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 5000));
  const QRect screen = dlg.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(dlg.frameGeometry())) << dlg.frameGeometry().height() << " on " << screen.height();
  for (QLabel* label : dlg.findChildren<QLabel*>()) {
    if (!label->wordWrap()) continue;
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().left(20).toStdString();
  }
  EXPECT_EQ(xscreen::LoneLineEnds(&dlg), std::vector<std::string>{});
  ExpectLooksRendered(&dlg, QString("texts-%1x%2").arg(screen.width()).arg(screen.height()));
}

TEST_F(CalibScreen, TheParameterListingOpensInTheDetailDialog) {
  CCalibrationLogic logic;
  CCalibrationAppDlg dlg(&logic);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 5000));
  bool seen = false;
  std::string caption, listing;
  bool readOnly = false;
  OnModal<CEditDialog>(&seen, [&](CEditDialog* edit) {
    caption = edit->windowTitle().toStdString();
    listing = edit->edit()->toPlainText().toStdString();
    readOnly = edit->edit()->isReadOnly();
    ExpectLooksRendered(edit, "listing");
    Click(edit->okButton());
  });
  logic.ReadCommandLine({"/DispPrm", "/Side:F"});  // returns once the dialog is closed
  EXPECT_TRUE(seen);
  EXPECT_EQ(caption, "キャリブレーションパラメータ一覧");
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(listing.rfind("基本動作\n  対象面", 0), 0u) << listing.substr(0, 80);
  EXPECT_NE(listing.find("#表面のみ"), std::string::npos);
  EXPECT_EQ(listing.find('\r'), std::string::npos);
}

}  // namespace
