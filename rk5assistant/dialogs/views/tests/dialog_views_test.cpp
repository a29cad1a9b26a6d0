// The dialogs' windows offscreen: a folder dropped on the drop zone, the
// byte limits of the name fields with double-byte text, and refusals that
// keep a dialog open.
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "app/app_list.h"
#include "app/tests/app_fixture.h"
#include "controls/draw_button.h"
#include "controls/num_edit.h"
#include "controls/text_edit.h"
#include "dialogs/views/app_dlg.h"
#include "dialogs/views/check_job_dlg.h"
#include "dialogs/views/drop_edit.h"
#include "dialogs/views/file_dlg.h"
#include "platform/profile.h"

namespace {

class DialogViews : public AppFolders {
 protected:
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "rk5dialogviews_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    AppFolders::SetUp();
    file_ = P("config/Rk5Assistant.ini");
    WriteDefaultApps(file_);
  }
  // Drops the URLs on the widget as a drag from outside would.
  static void Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPointF at = QPointF(target->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }
  // Text committed by an input method, as Japanese text arrives.
  static void Commit(QWidget* edit, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
  }
  std::string file_;
  static inline QApplication* app_ = nullptr;
};

TEST_F(DialogViews, TheDropZoneTakesOneDroppedFolderOrFile) {
  AppRenames renames;
  CAppDlg dialog(file_, "Filoquick", &renames);
  ASSERT_TRUE(dialog.Opened());
  EXPECT_FALSE(dialog.DropZone()->isEnabled());  // a built-in row
  dialog.NewButton()->click();
  ASSERT_EQ(dialog.List()->count(), 5);
  EXPECT_TRUE(dialog.DropZone()->isEnabled());
  Drop(dialog.DropZone(), {QUrl::fromLocalFile(QString::fromStdString(P("program")))});
  EXPECT_EQ(dialog.PathEdit()->text().toStdString(), P("program"));
  // Several items, or a remote one, change nothing.
  Drop(dialog.DropZone(), {QUrl::fromLocalFile("/usr/bin/env"), QUrl::fromLocalFile("/usr/bin/true")});
  Drop(dialog.DropZone(), {QUrl("https://example.org/a.exe")});
  EXPECT_EQ(dialog.PathEdit()->text().toStdString(), P("program"));
  // A folder is no program: OK refuses it and keeps the dialog open.
  QTest::keyClicks(dialog.NameEdit(), "tool");
  dialog.OkButton()->click();
  EXPECT_EQ(messages_.texts.back(), "アプリケーションが存在しません。");
  EXPECT_EQ(dialog.result(), 0);
  Drop(dialog.DropZone(), {QUrl::fromLocalFile("/usr/bin/env")});
  dialog.OkButton()->click();
  EXPECT_EQ(dialog.result(), IDOK);
  EXPECT_EQ(platform::GetProfileString(file_, "APP_%t%o%o%l", "AppPath"), "/usr/bin/env");
}

TEST_F(DialogViews, TheListKeepsItsCurrentRowSelected) {
  AppRenames renames;
  CAppDlg dialog(file_, J("新規メール"), &renames);
  dialog.show();
  ASSERT_EQ(dialog.List()->currentRow(), 3);
  QTest::mouseClick(dialog.List()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(5, dialog.List()->viewport()->height() - 5));
  ASSERT_EQ(dialog.List()->selectedItems().size(), 1);
  EXPECT_EQ(dialog.List()->row(dialog.List()->selectedItems()[0]), 3);
  EXPECT_TRUE(dialog.UpButton()->isEnabled());
  EXPECT_FALSE(dialog.DownButton()->isEnabled());
  // A new row with no name yet cannot be left.
  dialog.NewButton()->click();
  dialog.List()->setCurrentRow(0);
  EXPECT_EQ(dialog.List()->currentRow(), 4);
  EXPECT_EQ(messages_.texts.back(), "登録名を入力してください。");
}

// Closing the program while the dialog is open destroys it shown, with the
// name field focused: the field's focus-out must not reach the dialog's
// list and settings, which are gone by then.
TEST_F(DialogViews, ADialogDestroyedWithItsNameFieldFocusedLeavesQuietly) {
  AppRenames renames;
  auto dialog = std::make_unique<CAppDlg>(file_, "Filoquick", &renames);
  dialog->show();
  QApplication::setActiveWindow(dialog.get());
  dialog->NameEdit()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->NameEdit()->hasFocus(); }));
  dialog.reset();
}

TEST_F(DialogViews, NameFieldsHoldTheirLimitInDoubleByteText) {
  AppRenames renames;
  CAppDlg apps(file_, "Filoquick", &renames);
  apps.NewButton()->click();
  Commit(apps.NameEdit(), QString(20, QChar(0x3042)));  // あ is two bytes
  EXPECT_EQ(apps.NameEdit()->text(), QString(16, QChar(0x3042)));
  EXPECT_EQ(apps.Logic().Name, QString(16, QChar(0x3042)).toStdString());
  Commit(apps.CommandEdit(), QString(140, QChar(0x3042)));
  EXPECT_EQ(apps.CommandEdit()->text().size(), 130);

  CLaunchJobInfo job;
  job.SaveFileName = J("あ");
  CFileDlg naming(&job);
  naming.BaseNameEdit()->end(false);
  Commit(naming.BaseNameEdit(), "a");
  Commit(naming.BaseNameEdit(), QString::fromUtf8("いうえおかきくけこさしすせそたちつてとな"));
  // 40 bytes: "あ", "a" and 18 more double-byte characters, then one byte
  // is left, which no double-byte character fits.
  EXPECT_EQ(naming.BaseNameEdit()->text(), QString::fromUtf8("あaいうえおかきくけこさしすせそたちつて"));
  EXPECT_EQ(naming.ExampleEdit()->text().left(20), naming.BaseNameEdit()->text());
}

TEST_F(DialogViews, TheFileDialogKeepsAReservedNameOpen) {
  CLaunchJobInfo job;
  job.SaveFileName = "scan";
  job.PrefixType = 2;
  CFileDlg dialog(&job);
  dialog.BaseNameEdit()->selectAll();
  QTest::keyClicks(dialog.BaseNameEdit(), "Com1");
  EXPECT_EQ(dialog.ExampleEdit()->text(), "Com1");
  dialog.OkButton()->click();
  EXPECT_EQ(messages_.texts.back(), "ファイル名に使用できない文字列です。ファイル名を変更してください。");
  EXPECT_EQ(job.SaveFileName, "scan");
  // Typing ":" is undone at once.
  QTest::keyClicks(dialog.BaseNameEdit(), ":");
  EXPECT_EQ(dialog.BaseNameEdit()->text(), "Com1");
  dialog.NumberRadio()->click();
  EXPECT_TRUE(dialog.StartEdit()->isEnabled());
  EXPECT_EQ(dialog.ExampleEdit()->text(), "Com1001");
  dialog.OkButton()->click();
  EXPECT_EQ(job.SaveFileName, "Com1");
  EXPECT_EQ(job.PrefixType, 1);
  EXPECT_EQ(job.PrefixNumberDigit, 3);
  EXPECT_EQ(dialog.result(), IDOK);
}

TEST_F(DialogViews, TheCheckDialogShowsTheNewValuesMarked) {
  CLaunchJobInfo job;
  job.StartUp = 1;
  job.SetApplicationName("Velto! Cardwise");
  job.FileFormat = 0;
  ProfileInfo profile;
  profile.PaperName = J("名刺タテ");
  CCheckJobLogic logic(job, profile);
  CCheckJobDlg dialog(logic);
  EXPECT_EQ(dialog.NewValue(1)->text(), QString::fromUtf8("名刺タテ"));
  EXPECT_EQ(dialog.NewValue(5)->text(), QString::fromUtf8("*JPEG"));
  EXPECT_EQ(dialog.Accepted(1)->text(), QString::fromUtf8("「名刺タテ」のみ"));
  EXPECT_TRUE(dialog.MessageLabel()->text().startsWith("<Velto! Cardwise>"));
  dialog.CancelButton()->click();
  EXPECT_EQ(dialog.result(), IDCANCEL);
}

}  // namespace
