// The dialog's views offscreen, driven through their widgets: the dialog
// opens collapsed and needs a scanner context to widen, the pages write
// typed values into the working profile within their limits and the
// summary follows, a drag in a preview becomes the crop area, and the
// paper-size editor keeps a new entry without a name selected, both
// windows can be torn down with a field focused, and a close or a paper
// list the profile file does not take is said and the edit kept.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/message_service.h"
#include "controls/draw_button.h"
#include "controls/num_edit.h"
#include "controls/text_edit.h"
#include "settings/tests/settings_fixture.h"
#include "settings/tests/write_refusals.h"
#include "scan/rk5_scan_context.h"
#include "settingsdlg/views/basic_tab.h"
#include "settingsdlg/views/crop_tab.h"
#include "settingsdlg/views/papersize_dialog.h"
#include "settingsdlg/views/quality_tab.h"
#include "settingsdlg/views/settings_dialog.h"

namespace {

// Records the boxes; every box is answered as with its first button.
class RecordedMessages : public MessageService {
 public:
  int ShowMessage(int type, void*, const std::string& text, const std::string& caption) override {
    texts.push_back(text);
    captions.push_back(caption);
    types.push_back(type);
    return (type & 0x0F) == MB_YESNO ? IDYES : IDOK;
  }
  bool AskSavePath(void*, const std::string&, std::string*) override { return false; }
  std::vector<std::string> texts, captions;
  std::vector<int> types;
};

class SettingsViews : public SettingsFile {
 protected:
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "rk5settingsdlg_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    SettingsFile::SetUp();
    SetMessageService(&messages_);
  }
  // The pages take input only in the widened dialog, which needs the
  // scanner's context.
  void Widen(CSettingsDlg& dialog) {
    dialog.ExpandButton()->click();
    ASSERT_TRUE(dialog.Expanded());
  }
  void TearDown() override {
    if (context_ != nullptr) Rk5_DestroyScanContext(context_);
    SetMessageService(nullptr);
    SettingsFile::TearDown();
  }
  static void Leave(QWidget* edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
  }
  static QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

  RecordedMessages messages_;
  RK5_SCAN_CONTEXT* context_ = nullptr;
  static inline QApplication* app_ = nullptr;
};

TEST_F(SettingsViews, OpensCollapsedAndWidensOnlyWithAScanner) {
  CSettingsDlg dialog(nullptr, 0, file_, nullptr, nullptr);
  ASSERT_TRUE(dialog.Ready());
  EXPECT_EQ(dialog.windowTitle(), Q("スキャンの詳細設定"));
  EXPECT_TRUE(dialog.Tabs()->isHidden());
  EXPECT_FALSE(dialog.Tabs()->isEnabled());
  dialog.ExpandButton()->click();
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0], "デバイス情報がありません");
  EXPECT_EQ(messages_.captions[0], "Lumidesk W Assistant");
  EXPECT_FALSE(dialog.Expanded());
  // Escape leaves it open; Enter stores and closes.
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
  dialog.ScanModeList()->setCurrentIndex(0);
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(CProfileManager(file_).GetCurrentInfo(0)->ScanMode, 0);
}

// The dialog opens on the slot's profile as its caller holds it (600 dpi
// set in the job panel, not yet in the file). A close the profile file
// does not take (another program holds the lock, the file's reads fail) is
// said in a box naming the file and why; the dialog ends as not stored
// with the edit kept for its caller, and the file stays as it was.
TEST_F(SettingsViews, ACloseTheFileDidNotTakeIsSaidAndTheEditKept) {
  { CProfileManager first(file_); }  // the file of a first run
  const std::string lockFile = dir_ + "/.lock";
  platform::GuardProfileFile(file_, {lockFile, 100, nullptr});
  for (const WriteRefusal& c : WriteRefusals(file_, lockFile)) {
    SCOPED_TRACE(c.what);
    ProfileInfo panel = *CProfileManager(file_).GetCurrentInfo(3);
    panel.Resolution = 0;
    panel.Type = PROFILE_TYPE_NOT_STORED;
    const std::string bytes = FileBytes();
    c.spoil();
    CSettingsDlg dialog(nullptr, 3, file_, nullptr, nullptr, &panel);
    ASSERT_TRUE(dialog.Ready());
    EXPECT_EQ(dialog.ResolutionList()->currentText(), "600dpi");
    dialog.ScanModeList()->setCurrentIndex(0);
    dialog.show();
    messages_.texts.clear();
    messages_.types.clear();
    dialog.CloseButton()->click();
    c.heal();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), kSettingsNotStored);
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_EQ(messages_.texts[0], "設定情報の保存に失敗しました。\r\n" + file_ + "\r\n" + c.reason +
                                      "\r\n変更した設定は保持し、次に設定を保存するときにもう一度保存します。");
    EXPECT_EQ(messages_.types[0], MB_OK | MB_ICONERROR);
    EXPECT_EQ(dialog.Model().Working().Resolution, 0);
    EXPECT_EQ(dialog.Model().Working().ScanMode, 0);
    EXPECT_EQ(FileBytes(), bytes);
  }
}

TEST_F(SettingsViews, PagesTakeTypedValuesWithinTheirLimits) {
  ASSERT_EQ(Rk5_CreateScanContext(&context_, nullptr), 1);
  CSettingsDlg dialog(context_, 1, file_, nullptr, nullptr);
  ASSERT_TRUE(dialog.Ready());
  Widen(dialog);
  ProfileInfo& p = dialog.Model().Working();
  p.BlankSkip = 1;
  dialog.BasicPage()->UpdateFromProfile();
  CNumEdit* sensitivity = dialog.BasicPage()->SensitivityEdit();
  sensitivity->selectAll();
  QTest::keyClicks(sensitivity, "99");
  EXPECT_EQ(p.BlankSkipValue, 20);
  EXPECT_EQ(sensitivity->text(), "99");  // as typed until the field is left
  Leave(sensitivity);
  EXPECT_EQ(sensitivity->text(), "20");
  EXPECT_EQ(dialog.SummaryText(1048), "20");
  EXPECT_EQ(p.Type, PROFILE_TYPE_NOT_STORED);

  // One sheet and stop clears and disables continued scanning.
  p.ScanContinueLaunch = 1;
  dialog.BasicPage()->UpdateFromProfile();
  dialog.BasicPage()->TransferList()->setCurrentIndex(2);
  EXPECT_EQ(p.ScanContinueLaunch, 0);
  EXPECT_FALSE(dialog.BasicPage()->ContinueCheck()->isEnabled());

  // Full colour with a master gamma typed beyond the range.
  dialog.ScanModeList()->setCurrentIndex(2);
  dialog.QualityPage()->GammaRadios()->button(1)->click();
  CNumEdit* master = dialog.QualityPage()->Edit(Q_GAMMA_MASTER);
  ASSERT_TRUE(master->isEnabled());
  master->selectAll();
  QTest::keyClicks(master, "9.9");
  EXPECT_DOUBLE_EQ(p.GammaMaster, 5.0);
  EXPECT_EQ(dialog.QualityPage()->Slider(Q_GAMMA_MASTER)->value(), 50);
  EXPECT_EQ(dialog.QualityPage()->Curve()->Canvas(), DrawGammaCanvas(5.0, 5.0, 5.0));
  // Per-channel gamma, then greyscale: back to the master value.
  dialog.QualityPage()->GammaRadios()->button(2)->click();
  EXPECT_TRUE(dialog.QualityPage()->Edit(Q_GAMMA_RED)->isEnabled());
  EXPECT_FALSE(master->isEnabled());
  dialog.ScanModeList()->setCurrentIndex(1);
  EXPECT_EQ(p.Gamma, 1);
  EXPECT_TRUE(master->isEnabled());
  EXPECT_FALSE(dialog.QualityPage()->Edit(Q_GAMMA_RED)->isEnabled());
}

TEST_F(SettingsViews, DragInThePreviewBecomesTheCropArea) {
  ASSERT_EQ(Rk5_CreateScanContext(&context_, nullptr), 1);
  CSettingsDlg dialog(context_, 1, file_, nullptr, nullptr);
  ASSERT_TRUE(dialog.Ready());
  Widen(dialog);
  const std::vector<std::string> texts = dialog.Model().PaperTexts();
  dialog.PaperList()->setCurrentIndex(2);  // A4 portrait
  ASSERT_EQ(dialog.Model().Working().PaperName, J("A4タテ"));
  CCutoutTabDlg* crop = dialog.CropPage();
  dialog.Tabs()->setCurrentWidget(crop);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 5000));
  CropPreviewWidget* front = crop->FrontPreview();
  ASSERT_TRUE(front->Model().HasPicture());
  const QPoint origin = front->contentsRect().topLeft() - front->Model().ViewOrigin();
  QTest::mousePress(front, Qt::LeftButton, {}, origin + QPoint(10, 10));
  QTest::mouseMove(front, origin + QPoint(60, 80));
  QTest::mouseRelease(front, Qt::LeftButton, {}, origin + QPoint(60, 80));
  const ProfileInfo& p = dialog.Model().Working();
  EXPECT_EQ(p.CutOutFront, 1);
  EXPECT_GT(p.CutOutFrontEx, p.CutOutFrontSx);
  EXPECT_GT(p.CutOutFrontEy, p.CutOutFrontSy);
  EXPECT_EQ(p.CutOutBack, 0);
  EXPECT_NE(dialog.SummaryText(1039), "-");
  EXPECT_EQ(crop->FrontText()->text().endsWith("mm"), true);
  // Automatic size detection clears the areas and empties the previews.
  dialog.PaperList()->setCurrentIndex(0);
  EXPECT_EQ(p.CutOutFront, 0);
  EXPECT_FALSE(front->Model().HasPicture());
}

TEST_F(SettingsViews, PaperEditorKeepsAnUnnamedEntrySelected) {
  CPaperSizeManager store(file_);
  CPapersizeDlg editor(&store, "", false, nullptr, nullptr);
  EXPECT_EQ(editor.windowTitle(), Q("用紙サイズの編集"));
  editor.List()->setCurrentRow(2);
  EXPECT_TRUE(editor.NameEdit()->isReadOnly());
  EXPECT_FALSE(editor.DeleteButton()->isEnabled());
  EXPECT_EQ(editor.List()->item(2)->foreground().color(), QColor(0, 0, 255));
  editor.NewButton()->click();
  EXPECT_EQ(editor.List()->currentRow(), 20);
  EXPECT_FALSE(editor.NameEdit()->isReadOnly());
  EXPECT_FALSE(editor.NewButton()->isEnabled());
  editor.List()->setCurrentRow(3);
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0], "登録名を入力してください。");
  EXPECT_EQ(editor.List()->currentRow(), 20);
  // Unit and size through the fields.
  QTest::keyClicks(editor.NameEdit(), "Poster");
  editor.HeightEdit()->selectAll();
  QTest::keyClicks(editor.HeightEdit(), "500");
  EXPECT_EQ(editor.HeightEdit()->text(), "500");
  EXPECT_DOUBLE_EQ(editor.Editor().Working().Height, 431.8);
  Leave(editor.HeightEdit());
  emit editor.HeightEdit()->editingFinished();
  EXPECT_EQ(editor.HeightEdit()->text(), "431.8");
  editor.UnitList()->setCurrentIndex(1);
  EXPECT_EQ(editor.HeightEdit()->text(), "17.00");
  editor.OkButton()->click();
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  CPaperSizeManager reread(file_);
  ASSERT_EQ(reread.PaperList.size(), 21u);
  EXPECT_EQ(reread.PaperList[20]->Name, "Poster");
  EXPECT_EQ(reread.PaperList[20]->Unit, 1);
}

// A paper list the profile file does not take (the lock held elsewhere,
// the file's reads fail) is said, with the file and why; the editor stays
// open with its changes, and OK once the file takes writes again stores
// every new entry whole.
TEST_F(SettingsViews, APaperListTheFileDidNotTakeKeepsTheEditorOpen) {
  const std::string lockFile = dir_ + "/.lock";
  platform::GuardProfileFile(file_, {lockFile, 100, nullptr});
  int n = 0;
  for (const WriteRefusal& c : WriteRefusals(file_, lockFile)) {
    SCOPED_TRACE(c.what);
    CPaperSizeManager store(file_);
    const size_t count = store.PaperList.size();
    const std::string bytes = FileBytes(), name = "Poster" + std::to_string(++n);
    CPapersizeDlg editor(&store, "", false, nullptr, nullptr);
    editor.show();
    for (const char* suffix : {"a", "b"}) {  // two new entries, the first no longer selected
      editor.NewButton()->click();
      QTest::keyClicks(editor.NameEdit(), QString::fromStdString(name + suffix));
      editor.HeightEdit()->selectAll();
      QTest::keyClicks(editor.HeightEdit(), "400");
      Leave(editor.HeightEdit());
    }
    c.spoil();
    messages_.texts.clear();
    editor.OkButton()->click();
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_EQ(messages_.texts[0], "用紙サイズの保存に失敗しました。\r\n" + file_ + "\r\n" + c.reason +
                                      "\r\nOKでもう一度保存し、キャンセルで変更を取り消します。");
    EXPECT_TRUE(editor.isVisible());
    c.heal();
    EXPECT_EQ(FileBytes(), bytes);
    editor.OkButton()->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    CPaperSizeManager reread(file_);
    ASSERT_EQ(reread.PaperList.size(), count + 2);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(reread.PaperList[count + i]->Name, name + "ab"[i]);
      EXPECT_DOUBLE_EQ(reread.PaperList[count + i]->Height, 400);
    }
  }
}

}  // namespace

// A window destroyed while one of its fields has the focus (the program
// ends with the window open): the field's focus-out reaches nothing that
// is already gone.
TEST_F(SettingsViews, WindowsDestroyedWithAFieldFocusedLeaveQuietly) {
  ASSERT_EQ(Rk5_CreateScanContext(&context_, nullptr), 1);
  auto focusAndDestroy = [](std::unique_ptr<QDialog> window, QWidget* field) {
    window->show();
    QApplication::setActiveWindow(window.get());
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    window.reset();
  };
  auto settings = std::make_unique<CSettingsDlg>(context_, 1, file_, nullptr, nullptr);
  ASSERT_TRUE(settings->Ready());
  Widen(*settings);
  settings->Model().Working().BlankSkip = 1;
  settings->BasicPage()->UpdateFromProfile();
  CNumEdit* sensitivity = settings->BasicPage()->SensitivityEdit();
  focusAndDestroy(std::move(settings), sensitivity);
  CPaperSizeManager store(file_);
  auto editor = std::make_unique<CPapersizeDlg>(&store, "", false, nullptr, nullptr);
  editor->NewButton()->click();
  CTextEdit* name = editor->NameEdit();
  focusAndDestroy(std::move(editor), name);
}
