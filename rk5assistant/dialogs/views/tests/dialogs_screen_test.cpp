// The dialogs as a person meets them on an X server: pointer clicks and
// keys go through the server (xdotool), Japanese text arrives as an input
// method commits it, the screen is read back (ImageMagick's import) and
// compared, tolerantly, with the widgets' own rendering of the same moment.
// A naming rule set in the file-naming dialog then names the files of a
// job that the utility runs on the simulated scanner. Screens and
// references are kept in screens/ beside the test for a look.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "app/app_list.h"
#include "app/app_utils.h"
#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "app/tests/app_fixture.h"
#include "controls/draw_button.h"
#include "controls/num_edit.h"
#include "cmake/x_screen_test.h"
#include "controls/text_edit.h"
#include "dialogs/views/app_dlg.h"
#include "dialogs/views/check_job_dlg.h"
#include "dialogs/views/file_dlg.h"
#include "platform/profile.h"

namespace {

using xscreen::ExpectLooksRendered;
using xscreen::RunTool;

QString BuiltProgram(const char* name) { return QString(qgetenv("TYR_BINARY_DIR")) + "/bin/" + name; }

class DialogsScreen : public AppFolders {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "rk5dialogs_screen_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    QDir().mkpath("screens");
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    AppFolders::SetUp();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (run through tools/run-on-x-server.sh)";
    const std::string folder = GetSettingsFolder();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    app_object_.ProfileName = folder + "/" + kAssistantIniName;
    jobs_ = std::make_unique<CLaunchJobManager>(app_object_.ProfileName);
    ASSERT_EQ(jobs_->Load(), 0);  // the presets and the built-in applications
  }

  static bool Click(QWidget* w, QPoint at = QPoint(-1, -1)) { return xscreen::Click(w, 1, at); }
  static bool Keys(const QStringList& keys) { return RunTool("xdotool", QStringList{"key", "--delay", "50"} + keys); }
  static bool TypeText(const QString& text) { return RunTool("xdotool", {"type", "--delay", "50", text}); }
  // Replaces a field's text by typing over it.
  static bool Retype(QWidget* field, const QString& text) {
    return Click(field) && Keys({"ctrl+a", "BackSpace"}) && TypeText(text);
  }
  // Japanese text as an input method commits it into the focused field.
  static void CommitText(QWidget* field, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
  }

  // A printed sheet for the feeder (A4 at 150 dpi); false without ImageMagick.
  bool RenderSheet(const std::string& path, const QString& text) {
    return RunTool("convert", {"-size", "1240x1754", "xc:white", "-units", "PixelsPerInch", "-density", "150",
                               "-fill", "black", "-pointsize", "48", "-annotate", "+150+300", text,
                               QString::fromStdString(path)});
  }

  CLaunchAppApp app_object_;
  std::unique_ptr<CLaunchJobManager> jobs_;
  static inline QApplication* app_ = nullptr;
};

TEST_F(DialogsScreen, ANamingRuleSetInTheDialogNamesTheFilesOfAJobOnTheScanner) {
  CLaunchJobInfo* job = jobs_->GetJob(0);
  ASSERT_NE(job, nullptr);
  job->StartUp = 0;
  job->FileFormat = FILE_FORMAT_JPEG;
  job->AceFoldarPath = P("docs");

  CFileDlg dialog(job);
  dialog.show();
  ExpectLooksRendered(&dialog, "naming-opened");
  ASSERT_TRUE(Click(dialog.BaseNameEdit()));
  ASSERT_TRUE(Keys({"ctrl+a", "BackSpace"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.BaseNameEdit()->text().isEmpty(); }, 5000));
  CommitText(dialog.BaseNameEdit(), QString::fromUtf8("報告書"));
  ASSERT_TRUE(TypeText(":-"));  // the colon is undone as it is typed
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.BaseNameEdit()->text().endsWith('-'); }, 5000));
  EXPECT_EQ(dialog.BaseNameEdit()->text(), QString::fromUtf8("報告書-"));
  ASSERT_TRUE(Click(dialog.NumberRadio(), QPoint(10, dialog.NumberRadio()->height() / 2)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.DigitEdit()->isEnabled(); }, 5000));
  ASSERT_TRUE(Retype(dialog.DigitEdit(), "4"));
  ASSERT_TRUE(Retype(dialog.StartEdit(), "0007"));
  ASSERT_TRUE(Keys({"Tab"}));  // leaving the field drops the zeros
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.StartEdit()->text() == "7"; }, 5000));
  EXPECT_EQ(dialog.ExampleEdit()->text(), QString::fromUtf8("報告書-0007"));
  ExpectLooksRendered(&dialog, "naming-set");
  ASSERT_TRUE(Click(dialog.OkButton()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
  EXPECT_EQ(dialog.result(), IDOK);
  EXPECT_EQ(job->SaveFileName, J("報告書-"));
  EXPECT_EQ(job->PrefixType, 1);
  EXPECT_EQ(job->PrefixNumberDigit, 4);
  EXPECT_EQ(job->PrefixNumberStart, 7);
  jobs_->SaveJob(0);  // as the job panel stores it

  // The utility runs the job on the simulated scanner.
  if (!RenderSheet(P("a.png"), "first") || !RenderSheet(P("b.png"), "second"))
    GTEST_SKIP() << "no ImageMagick to print sheets";
  platform::WriteProfileString(app_object_.ProfileName, "Device", "SimulatorSocket", "dialogs.sock");
  QProcess scanner;
  scanner.start(BuiltProgram("rk5scannersim"),
                {"--socket", "dialogs.sock", "--keep-parent", "--sheets", QString::fromStdString(P("a.png")),
                 QString::fromStdString(P("b.png"))});
  ASSERT_TRUE(scanner.waitForStarted(10000));
  const std::string socket = P("run/lumidesk/dialogs.sock");
  ASSERT_TRUE(QTest::qWaitFor([&] { return platform::FileExists(socket) || access(socket.c_str(), F_OK) == 0; },
                              10000));
  QProcess utility;
  utility.setProcessChannelMode(QProcess::MergedChannels);
  utility.start(BuiltProgram("rk5assistant"), {"--run-job", "0"});
  ASSERT_TRUE(utility.waitForFinished(300000));
  const QString output = QString::fromUtf8(utility.readAll());
  scanner.terminate();
  scanner.waitForFinished(10000);
  EXPECT_EQ(utility.exitCode(), 0) << output.toStdString();
  for (const char* name : {"報告書-0007.jpg", "報告書-0008.jpg"})
    EXPECT_TRUE(platform::FileExists(P("docs/") + name)) << name << "\n" << output.toStdString();
  EXPECT_FALSE(platform::FileExists(P("docs/報告書-0009.jpg")));
  // The number after the last file is stored for the next run.
  EXPECT_EQ(platform::GetProfileString(app_object_.ProfileName, "ProgramData0", "PrefixNumberStart"), "9");
}

TEST_F(DialogsScreen, AnApplicationIsAddedToTheListThroughTheWindow) {
  AppRenames renames;
  CAppDlg dialog(app_object_.ProfileName, "Filoquick", &renames);
  ASSERT_TRUE(dialog.Opened());
  dialog.show();
  ExpectLooksRendered(&dialog, "applications-opened");
  ASSERT_TRUE(Click(dialog.NewButton()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.List()->count() == 5; }, 5000));
  ASSERT_TRUE(TypeText("viewer"));  // the name field has the focus
  ASSERT_TRUE(Click(dialog.PathEdit()));
  ASSERT_TRUE(TypeText("/usr/bin/env"));
  ASSERT_TRUE(Click(dialog.AllRadio(), QPoint(10, dialog.AllRadio()->height() / 2)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.AllRadio()->isChecked(); }, 5000));
  EXPECT_TRUE(dialog.UpButton()->isEnabled());
  ASSERT_TRUE(Click(dialog.UpButton()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.List()->currentRow() == 3; }, 5000));
  ExpectLooksRendered(&dialog, "applications-added");
  ASSERT_TRUE(Click(dialog.OkButton()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
  EXPECT_EQ(dialog.result(), IDOK);
  const std::string& ini = app_object_.ProfileName;
  EXPECT_EQ(platform::GetProfileString(ini, "ListCount", "Count"), "5");
  EXPECT_EQ(platform::GetProfileString(ini, "APP_DATA", "3"), "viewer");
  EXPECT_EQ(platform::GetProfileString(ini, "APP_DATA", "4"), J("新規メール"));
  EXPECT_EQ(platform::GetProfileString(ini, "APP_%v%i%e%w%e%r", "AppStartingType"), "1");
}

TEST_F(DialogsScreen, TheCheckDialogIsAnsweredWithCancel) {
  CLaunchJobInfo* job = jobs_->GetJob(8);  // saves and starts the postcard application
  ASSERT_NE(job, nullptr);
  ProfileInfo profile;
  profile.ScanType = 2;
  profile.PaperName = J("A4タテ");
  CCheckJobLogic logic(*job, profile);
  ASSERT_TRUE(logic.NeedsChange());
  CCheckJobDlg dialog(logic);
  dialog.show();
  ExpectLooksRendered(&dialog, "check");
  ASSERT_TRUE(Click(dialog.CancelButton()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
  EXPECT_EQ(dialog.result(), IDCANCEL);
}

}  // namespace
