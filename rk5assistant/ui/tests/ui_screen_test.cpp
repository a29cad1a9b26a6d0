// The resident program's windows as a person meets them on a real X server
// with a window manager (openbox) that frames them: exit and teardown,
// where the windows open and stay, texts and pictures shown whole, fields
// that store what they show, and the Enter key. One X server and one
// window manager serve the whole program (tools/run-on-x-server.sh). The
// boxes of the program are answered by the test's message service; pointer
// clicks and keys go through the server (xdotool). Screenshots of the
// screen (frames included) are kept in screens/ beside the test.
//
// Where a window lies is read from the X server: the window manager's
// frame around it. A window counts as framed once it is exposed, the
// window manager has stated its frame, and the frame lies where Qt asked
// for it: the window manager has done what it was asked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <functional>

#include "app/launch_app.h"
#include "cmake/x_screen_test.h"
#include "app/launch_job_manager.h"
#include "app/tests/app_fixture.h"
#include "controls/button_faces.h"
#include "controls/draw_button.h"
#include "controls/qt_japanese.h"
#include "controls/static_bmp.h"
#include "controls/text_edit.h"
#include "controls/window_fit.h"
#include "device/qd_io_settings.h"
#include "dialogs/views/app_dlg.h"
#include "job/job_runner.h"
#include "job/views/scan_continue_dialog.h"
#include "job/views/warning_dialogs.h"
#include "jobpanel/views/job_panel_view.h"
#include "platform/profile.h"
#include "settings/section_names.h"
#include "settingsdlg/views/basic_tab.h"
#include "settingsdlg/views/crop_tab.h"
#include "settingsdlg/views/papersize_dialog.h"
#include "settingsdlg/views/settings_dialog.h"
#include "settings/paper_size.h"
#include "ui/views/main_dlg.h"
#include "ui/views/progress_dlg.h"
#include "ui/views/qt_messages.h"

// Points in the failure messages.
void PrintTo(const QPoint& p, std::ostream* os) { *os << p.x() << "," << p.y(); }

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

using xscreen::Click;
using xscreen::LoneLineEnds;
using xscreen::RunTool;

template <typename F>
bool WaitFor(F condition, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(20);
  }
  return true;
}

// Runs the action on the next modal dialog once it shows.
void WhenModal(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer();
  const auto start = std::chrono::steady_clock::now();
  QObject::connect(timer, &QTimer::timeout, [timer, action, start] {
    QWidget* modal = QApplication::activeModalWidget();
    const bool late = std::chrono::steady_clock::now() - start > std::chrono::seconds(10);
    if (!modal && !late) return;
    timer->stop();
    timer->deleteLater();
    if (modal) action(modal);
  });
  timer->start(50);
}

std::string Rect(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

xcb_connection_t* X() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }

// What the X server has done of every request sent so far.
void SyncX() { free(xcb_get_input_focus_reply(X(), xcb_get_input_focus(X()), nullptr)); }

// The rectangle that the window covers on the screen with the window
// manager's frame around it (the window's own while it has no frame):
// the child of the root window that holds it, borders included.
QRect Frame(QWidget* w) {
  xcb_window_t window = w->winId();
  for (;;) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(X(), xcb_query_tree(X(), window), nullptr);
    if (!tree) return QRect();
    const xcb_window_t parent = tree->parent, root = tree->root;
    free(tree);
    if (parent == root) break;
    window = parent;
  }
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(X(), xcb_get_geometry(X(), window), nullptr);
  if (!g) return QRect();
  const QRect r(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
  free(g);
  return r;
}

// Shown, framed by the window manager, and where the program asked.
bool Framed(QWidget* w) {
  QWindow* handle = w->windowHandle();
  if (!w->isVisible() || !handle || !handle->isExposed()) return false;
  const QMargins m = handle->frameMargins();
  return m.left() >= 0 && m.top() > 0 && m.right() >= 0 && m.bottom() >= 0 && Frame(w) == handle->frameGeometry();
}

// Moves the window's frame as a user drags it.
void MoveFrame(QWidget* w, const QPoint& corner) {
  const QMargins m = w->windowHandle()->frameMargins();
  w->setGeometry(QRect(corner + QPoint(m.left(), m.top()), w->size()));
}

// The screen (with frames and whatever lies over the window) in the area,
// once the program has drawn what it has to draw.
void Shot(const QString& name, const QRect& area) {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  SyncX();
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect r = area.intersected(screen->geometry());
  screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save("screens/" + name + ".png");
}

// The top-level windows the window manager stacks, bottom first.
std::vector<WId> Stacking() {
  QString out;
  RunTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}, &out);
  std::vector<WId> ids;
  const int hash = out.indexOf('#');
  for (const QString& part : out.mid(hash + 1).split(',', Qt::SkipEmptyParts)) ids.push_back(part.trimmed().toULongLong(nullptr, 16));
  return ids;
}
int StackIndex(QWidget* w) {
  const std::vector<WId> ids = Stacking();
  for (size_t n = 0; n < ids.size(); ++n)
    if (ids[n] == w->winId()) return int(n);
  return -1;
}

// Counts the events of one type that reach an object.
class EventCount : public QObject {
 public:
  EventCount(QObject* target, QEvent::Type type) : type_(type) { target->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++count;
    return false;
  }
  int count = 0;

 private:
  QEvent::Type type_;
};

bool Keys(const QStringList& keys) { return RunTool("xdotool", QStringList{"key", "--delay", "50"} + keys); }

// Keys to a window once the window manager has given it the focus.
bool KeysTo(QWidget* w, const QStringList& keys) {
  return RunTool("xdotool", {"windowactivate", "--sync", QString::number(w->winId())}) && Keys(keys);
}

// Runs the step inside the program's main loop, as the menu or the fatal
// end meets it, and gives the loop's exit status (-1: the loop did not end
// within ten seconds). Ending the loop there leaves later dialogs' loops
// free to run.
int InMainLoop(const std::function<void()>& step) {
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  limit.start(10000);
  QTimer::singleShot(0, step);
  return QCoreApplication::exec();
}

// Every visible text of the window shown whole: labels (wrapped ones in
// their height), check boxes, radio buttons and the items of the lists.
std::vector<std::string> CutTexts(QWidget* window) {
  std::vector<std::string> cut;
  for (QLabel* l : window->findChildren<QLabel*>()) {
    if (!l->isVisibleTo(window) || l->text().isEmpty()) continue;
    const bool whole = l->wordWrap() ? l->height() >= l->heightForWidth(l->width())
                                     : l->width() >= l->sizeHint().width() && l->height() >= l->sizeHint().height();
    if (!whole) cut.push_back(l->text().toStdString() + " in " + Rect(l->geometry()));
  }
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(window) || (!qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b))) continue;
    if (b->width() < b->sizeHint().width()) cut.push_back(b->text().toStdString() + " in " + Rect(b->geometry()));
  }
  for (QComboBox* c : window->findChildren<QComboBox*>()) {
    if (!c->isVisibleTo(window) || c->sizeAdjustPolicy() != QComboBox::AdjustToContents) continue;
    QStyleOptionComboBox option;
    option.initFrom(c);
    const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c).width();
    for (int i = 0; i < c->count(); ++i)
      if (c->fontMetrics().horizontalAdvance(c->itemText(i)) > room) cut.push_back(c->itemText(i).toStdString());
  }
  return cut;
}

class WindowsOnScreen : public AppFolders {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "rk5ui_screen_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    // Qt's own texts in Japanese, as the program has them.
    LoadQtJapanese(QCoreApplication::instance());
    QDir().mkpath("screens");
    if (QGuiApplication::platformName() != "xcb") return;
    wm_ = new QProcess();
    wm_->start("openbox", {"--sm-disable"});
    if (!wm_->waitForStarted(5000)) return;
    QString out;
    managed_ = WaitFor([&] { return RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, &out) && out.contains("window id"); },
                       10000);
  }
  static void TearDownTestSuite() {
    if (wm_) {
      wm_->terminate();
      wm_->waitForFinished(5000);
      delete wm_;
      wm_ = nullptr;
    }
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    AppFolders::SetUp();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (tools/run-on-x-server.sh)";
    ASSERT_TRUE(managed_) << "no window manager (openbox) on the X server";
    folder_ = GetSettingsFolder();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder_)));
    ini_ = folder_ + "/" + kAssistantIniName;
    Touch(ini_, "[Device]\r\nSimulatorSocket=none.sock\r\n");
    appObject_.ProfileName = ini_;
    QdCommIo_LoadSettings(ini_);
    // The first start writes the built-in scan profiles, a write a key
    // (seconds under the sanitizers): made once, copied for every case.
    static std::string profiles;
    const std::string profile = folder_ + "/" + kAssistantProfileName;
    if (profiles.empty()) {
      CreateDefaultPaperSizes(profile);
      CreateDefaultProfiles(profile);
      profiles = Read(profile);
    } else {
      Touch(profile, profiles);
    }
  }
  void TearDown() override {
    window_.reset();
    AppFolders::TearDown();
  }
  // The main window of the program, created and shown as the scanner's
  // button or the menu shows it, framed by the window manager.
  CMainDlg& Open() {
    window_ = std::make_unique<CMainDlg>();
    EXPECT_TRUE(window_->Create());
    window_->OnOpen();
    EXPECT_TRUE(WaitFor([&] { return Framed(window_.get()); })) << "the window manager framed no window";
    return *window_;
  }
  QLineEdit* NameEdit() { return static_cast<QLineEdit*>(window_->JobPanel()->Control(IDC_NAME)); }
  // The settings dialog of job 0 over the main window, shown expanded and
  // framed; null when it did not open.
  std::unique_ptr<CSettingsDlg> OpenSettings(CMainDlg& w) {
    auto dialog = std::make_unique<CSettingsDlg>(w.ScanContext, 0, w.ProfileFile, nullptr, &w);
    if (!dialog->Ready()) return nullptr;
    dialog->show();
    if (!WaitFor([&] { return Framed(dialog.get()); })) return nullptr;
    dialog->OnExpand();
    return dialog;
  }
  // The frame lies whole on the screen, its title bar included.
  void ExpectOnScreen(QWidget* w, const char* what) {
    ASSERT_TRUE(WaitFor([&] { return Framed(w); })) << what << " not framed";
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(Frame(w))) << what << " at " << Rect(Frame(w)) << " on " << Rect(screen);
    EXPECT_GT(w->windowHandle()->frameMargins().top(), 0) << what << ": no title bar";
  }

  static inline QApplication* app_ = nullptr;
  static inline QProcess* wm_ = nullptr;
  static inline bool managed_ = false;
  CLaunchAppApp appObject_;
  std::string folder_, ini_;
  std::unique_ptr<CMainDlg> window_;
};

// Exit with an empty job name in the panel: the message once, no question,
// and everything keeps working; with a name, the commit, the question and
// the end, with the position saved.
TEST_F(WindowsOnScreen, ExitCommitsFirstAndARefusedCommitKeepsTheProgramWhole) {
  CMainDlg& w = Open();
  ASSERT_TRUE(Click(w.ExpandButton()));
  ASSERT_TRUE(WaitFor([&] { return w.WindowMode == 1 && NameEdit()->isVisible() && Framed(&w); }));
  ASSERT_TRUE(Click(NameEdit()));
  ASSERT_TRUE(Keys({"ctrl+a", "BackSpace"}));
  ASSERT_TRUE(WaitFor([&] { return NameEdit()->text().isEmpty(); }));
  QAction* exit = w.TrayMenu()->actions().back();
  ASSERT_EQ(exit->text(), U("終了"));
  exit->trigger();
  EXPECT_EQ(messages_.texts, std::vector<std::string>{"登録名を入力してください。"});
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.Shown);
  EXPECT_FALSE(w.TimerStopped());
  EXPECT_EQ(platform::GetProfileString(ini_, "WindowInfo", "WindowRectTop", "none"), "none");
  Shot("exit-refused", Frame(&w));

  ASSERT_TRUE(Click(NameEdit()));
  QTest::keyClicks(NameEdit(), "Scan to docs");
  messages_.texts.clear();
  messages_.answers = {IDYES};
  EXPECT_EQ(InMainLoop([&] { exit->trigger(); }), 0);
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0].rfind("Lumidesk W Assistant プログラムの終了が選択されました。", 0), 0u);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.TrayIcon()->isVisible());
  const std::string slot = "ProgramData" + std::to_string(w.SelectJob);
  EXPECT_EQ(platform::GetProfileString(ini_, slot, "SetName"), "Scan to docs");
  EXPECT_EQ(platform::GetProfileString(ini_, "WindowInfo", "WindowMode"), "1");
}

// The window goes with a focused name field, also through the fatal end:
// the panel's handlers run while the stores are still there (the
// sanitizers see any read of freed memory).
TEST_F(WindowsOnScreen, TeardownWithAFocusedNameField) {
  for (bool fatal : {false, true}) {
    SCOPED_TRACE(fatal ? "fatal end" : "destruction");
    CMainDlg& w = Open();
    w.SetWindowMode(1);
    ASSERT_TRUE(WaitFor([&] { return Framed(&w); }));
    ASSERT_TRUE(Click(NameEdit()));
    ASSERT_TRUE(WaitFor([&] { return NameEdit()->hasFocus(); }));
    QTest::keyClicks(NameEdit(), "x");
    if (fatal) {
      EXPECT_EQ(InMainLoop([&] { w.EndApplication(); }), 1);
      EXPECT_FALSE(w.isVisible());
      EXPECT_FALSE(w.TrayIcon()->isVisible());
    }
    window_.reset();
  }
}

// Where the main window opens: whole on the screen with its title bar
// from the default corner and from saved corners beyond the screen; an
// expand or collapse keeps the corner; a restart comes back to the pixel.
TEST_F(WindowsOnScreen, TheMainWindowOpensWholeAndComesBackWhereItWas) {
  const struct {
    const char* left;
    const char* top;
  } saved[] = {{nullptr, nullptr}, {"5000", "-3000"}, {"-400", "2000"}};
  for (const auto& s : saved) {
    if (s.left) {
      platform::WriteProfileString(ini_, "WindowInfo", "WindowRectLeft", s.left);
      platform::WriteProfileString(ini_, "WindowInfo", "WindowRectTop", s.top);
    }
    CMainDlg& w = Open();
    SCOPED_TRACE(s.left ? s.left : "default");
    ExpectOnScreen(&w, "main window");
    std::printf("saved %s,%s: frame %s, client %s\n", s.left ? s.left : "-", s.top ? s.top : "-",
                Rect(Frame(&w)).c_str(), Rect(w.geometry()).c_str());
    if (!s.left) {
      EXPECT_EQ(Frame(&w).topLeft(), QPoint(0, 0));
      Shot("main-default", Frame(&w).adjusted(0, 0, 20, 20));
    }
    window_.reset();
  }

  // Moved, expanded and collapsed, then ended and started again.
  CMainDlg& w = Open();
  MoveFrame(&w, QPoint(237, 151));
  ASSERT_TRUE(WaitFor([&] { return Framed(&w) && Frame(&w).topLeft() == QPoint(237, 151); }));
  for (int round = 0; round < 3; ++round) {
    const int width = Frame(&w).width();
    ASSERT_TRUE(Click(w.ExpandButton()));
    ASSERT_TRUE(WaitFor([&] { return w.WindowMode == (round % 2 == 0 ? 1 : 0) && Framed(&w) && Frame(&w).width() != width; }))
        << Rect(Frame(&w));
    EXPECT_EQ(Frame(&w).topLeft(), QPoint(237, 151)) << "after " << (round % 2 == 0 ? "expand" : "collapse");
  }
  const QRect before = Frame(&w);
  messages_.answers = {IDYES};
  bool ended = false;
  EXPECT_EQ(InMainLoop([&] { ended = w.OnExit(); }), 0);
  ASSERT_TRUE(ended);
  window_.reset();
  CMainDlg& again = Open();
  EXPECT_EQ(again.WindowMode, 1);
  EXPECT_EQ(Frame(&again), before) << Rect(Frame(&again)) << " was " << Rect(before);
  std::printf("restart: frame %s, before %s\n", Rect(Frame(&again)).c_str(), Rect(before).c_str());
  Shot("main-restarted", Frame(&again).adjusted(-10, -10, 10, 10));
}

// The progress window opens whole on the screen over a main window at the
// top, stays above it when the main window is clicked, and the continue
// question opens centred over it; the progress window comes back centred
// where the question was.
TEST_F(WindowsOnScreen, TheProgressWindowStaysOnScreenAboveItsOwner) {
  CMainDlg& w = Open();
  MoveFrame(&w, QPoint(300, 0));
  ASSERT_TRUE(WaitFor([&] { return Framed(&w) && Frame(&w).topLeft() == QPoint(300, 0); }));
  w.CreateProgressWindow(1);  // with its log: taller than the main window
  CProgressDlg* progress = w.ProgressWindow();
  ExpectOnScreen(progress, "progress window");
  EXPECT_EQ(Frame(progress).center().x(), Frame(&w).center().x()) << Rect(Frame(progress)) << " over " << Rect(Frame(&w));
  std::printf("main %s, progress %s\n", Rect(Frame(&w)).c_str(), Rect(Frame(progress)).c_str());
  // A click on the main window beside the progress window; the window
  // manager acts on it before the program sees it.
  const QPoint beside(4, w.JobButton(1)->height() / 2);
  ASSERT_FALSE(Frame(progress).contains(w.JobButton(1)->mapToGlobal(beside)));
  ASSERT_TRUE(Click(w.JobButton(1), 1, beside));
  ASSERT_TRUE(WaitFor([&] { return w.JobButton(1)->isChecked(); })) << "the click did not reach the main window";
  EXPECT_GT(StackIndex(progress), StackIndex(&w)) << "the main window came over the progress window";
  EXPECT_TRUE(progress->isVisible());
  // The faces of its button: the standard panels with the caption.
  EXPECT_FALSE(progress->Button()->Face(FACE_NORMAL).isNull());
  EXPECT_FALSE(progress->Button()->Face(FACE_DISABLED).isNull());
  EXPECT_EQ(progress->Button()->text(), U("キャンセル"));
  Shot("progress-over-main", Frame(&w).united(Frame(progress)));

  // The continue question: the job hides the progress window first.
  const QRect shown = Frame(progress);
  progress->hide();
  QRect question;
  WhenModal([&](QWidget* modal) {
    auto* dialog = dynamic_cast<CScanContinueDlg*>(modal);
    ASSERT_NE(dialog, nullptr);
    if (WaitFor([&] { return Framed(dialog); })) {
      EXPECT_EQ(Frame(dialog).center(), shown.center()) << Rect(Frame(dialog)) << " over " << Rect(shown);
      Shot("continue-question", Frame(dialog).adjusted(-20, -20, 20, 20));
      MoveFrame(dialog, QPoint(80, 500));  // the user moves it
      EXPECT_TRUE(WaitFor([&] { return Framed(dialog) && Frame(dialog).topLeft() == QPoint(80, 500); }));
      question = Frame(dialog);
    } else {
      ADD_FAILURE() << "the question was not framed";
    }
    dialog->NoButton()->click();
  });
  EXPECT_EQ(RunScanContinueDialog(w.ScanContext, &w, progress), CONTINUE_NO);
  progress->show();
  ExpectOnScreen(progress, "progress window after the question");
  EXPECT_EQ(Frame(progress).center(), question.center())
      << Rect(Frame(progress)) << " not where the question was, " << Rect(question);
}

// Texts and pictures shown whole: the main window with its panel, the
// merge explanation, the edge-detection warning and the 600-dpi warning.
TEST_F(WindowsOnScreen, TextsAndPicturesAreShownWhole) {
  // The save folder a user has, for the README's picture.
  setenv("XDG_DOCUMENTS_DIR", "/home/yamada/ドキュメント", 1);
  CMainDlg& w = Open();
  w.SetWindowMode(1);
  ASSERT_TRUE(WaitFor([&] { return Framed(&w); }));
  EXPECT_EQ(CutTexts(&w), std::vector<std::string>{});
  auto* background = dynamic_cast<CStaticBmp*>(w.JobPanelSlot());
  ASSERT_NE(background, nullptr);
  EXPECT_FALSE(background->Bitmap().isNull());
  // The file-name sample shows its start: the job's base name.
  auto* sample = static_cast<QLineEdit*>(w.JobPanel()->Control(IDC_SAMPLE));
  EXPECT_TRUE(sample->text().startsWith(U("無題"))) << sample->text().toStdString();
  EXPECT_EQ(sample->cursorPosition(), 0);
  const QString first = sample->text();
  ASSERT_TRUE(WaitFor([&] { return sample->text() != first; }, 3000)) << "the sample keeps the time it was made";
  Shot("main-expanded", Frame(&w));
  // The README's picture, without the pointer over a button.
  const QRect all = w.screen()->geometry();
  ASSERT_TRUE(RunTool("xdotool", {"mousemove", QString::number(all.right()), QString::number(all.bottom())}));
  ASSERT_TRUE(WaitFor([&] { return !w.underMouse(); }));
  QTest::qWait(100);
  w.screen()->grabWindow(w.winId()).save("screens/main-window.png");

  CUnionDlg merge(&w);
  merge.show();
  ASSERT_TRUE(WaitFor([&] { return Framed(&merge); }));
  EXPECT_EQ(CutTexts(&merge), std::vector<std::string>{});
  EXPECT_EQ(LoneLineEnds(&merge), std::vector<std::string>{});
  for (const char* name : {"picture114", "picture115"}) {
    auto* picture = merge.findChild<QLabel*>(name);
    ASSERT_NE(picture, nullptr) << name;
    EXPECT_GE(picture->width(), picture->pixmap().width()) << name;
  }
  ExpectOnScreen(&merge, "merge explanation");
  Shot("merge-explanation", Frame(&merge));
  merge.close();

  CWarningPaintDlg edge(&w);
  edge.show();
  ASSERT_TRUE(WaitFor([&] { return Framed(&edge); }));
  EXPECT_EQ(CutTexts(&edge), std::vector<std::string>{});
  EXPECT_EQ(LoneLineEnds(&edge), std::vector<std::string>{});
  for (const char* name : {"picture117", "picture118"}) {
    auto* picture = edge.findChild<QLabel*>(name);
    ASSERT_NE(picture, nullptr) << name;
    EXPECT_FALSE(picture->pixmap().isNull()) << name;
  }
  ExpectOnScreen(&edge, "edge-detection warning");
  Shot("edge-warning", Frame(&edge));
  edge.close();

  CConsumptionDlg dpi("解像度について",
                      "解像度を600dpiに設定しスキャンした場合、\nパソコンのスペックによって、処理が遅くなる場合があります。\n"
                      "そのまま処理を継続してよろしいですか。",
                      0x41, &w);
  dpi.show();
  ASSERT_TRUE(WaitFor([&] { return Framed(&dpi); }));
  EXPECT_EQ(CutTexts(&dpi), std::vector<std::string>{});
  auto labels = dpi.findChildren<QLabel*>();
  const bool threeLines = std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
    return l->text().startsWith(U("解像度")) && l->height() < 4 * l->fontMetrics().lineSpacing();
  });
  EXPECT_TRUE(threeLines) << "the warning's three lines wrap into more";
  std::printf("600-dpi warning %s\n", Rect(Frame(&dpi)).c_str());
  ExpectOnScreen(&dpi, "600-dpi warning");
  Shot("dpi-warning", Frame(&dpi));
  dpi.close();

  // A built-in application that is not installed: its path field says so
  // whole, from its start.
  AppRenames renames;
  CAppDlg apps(ini_, "Filoquick", &renames);
  ASSERT_TRUE(apps.Opened());
  apps.show();
  ASSERT_TRUE(WaitFor([&] { return Framed(&apps); }));
  QLineEdit* path = apps.PathEdit();
  EXPECT_EQ(path->text(), U("インストールされていません。"));
  EXPECT_EQ(path->cursorPosition(), 0);
  QStyleOptionFrame option;
  option.initFrom(path);
  const int room = path->style()->subElementRect(QStyle::SE_LineEditContents, &option, path).width();
  EXPECT_LE(path->fontMetrics().horizontalAdvance(path->text()), room - 4) << room;
  Shot("applications-not-installed", Frame(&apps));
}

// A drawn button disabled while the pointer is on it shows its disabled
// face, not its mouse-over face.
TEST_F(WindowsOnScreen, ADrawnButtonDisabledUnderThePointerLooksDisabled) {
  CMainDlg& w = Open();
  w.SetWindowMode(1);
  ASSERT_TRUE(WaitFor([&] { return Framed(&w); }));
  auto* reset = static_cast<CDrawButton*>(w.JobPanel()->Control(IDC_RESET));
  const QPoint g = reset->mapToGlobal(reset->rect().center());
  ASSERT_TRUE(RunTool("xdotool", {"mousemove", QString::number(g.x()), QString::number(g.y())}));
  ASSERT_TRUE(WaitFor([&] { return reset->ShownFace() == FACE_MOUSEOVER; }));
  reset->setEnabled(false);
  EXPECT_EQ(reset->ShownFace(), FACE_DISABLED);
  Shot("button-disabled-under-pointer", QRect(reset->mapToGlobal(QPoint(0, 0)), reset->size()).adjusted(-8, -8, 8, 8));
}

// The settings dialog keeps its width while a crop area is dragged.
TEST_F(WindowsOnScreen, TheSettingsDialogKeepsItsWidthWhileACropAreaIsDragged) {
  CMainDlg& w = Open();
  std::unique_ptr<CSettingsDlg> shown = OpenSettings(w);
  ASSERT_TRUE(shown);
  CSettingsDlg& dialog = *shown;
  dialog.Tabs()->setCurrentIndex(2);
  QComboBox* paper = dialog.PaperList();
  for (int i = 0; i < paper->count() && !dialog.CropPage()->FrontPreview()->Model().Editable(); ++i)
    paper->setCurrentIndex(i);
  CropPreviewWidget* preview = dialog.CropPage()->FrontPreview();
  ASSERT_TRUE(preview->Model().Editable());
  ASSERT_TRUE(WaitFor([&] { return Framed(&dialog); }));
  const int width = Frame(&dialog).width();
  const QPoint from = preview->mapToGlobal(QPoint(4, 4));
  ASSERT_TRUE(RunTool("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"}));
  int widest = width, narrowest = width;
  EventCount moves(preview, QEvent::MouseMove);
  for (int step = 1; step <= 8; ++step) {
    const int moved = moves.count;
    const QPoint to = preview->mapToGlobal(QPoint(4 + step * (preview->width() - 10) / 8, 4 + step * (preview->height() - 10) / 8));
    ASSERT_TRUE(RunTool("xdotool", {"mousemove", QString::number(to.x()), QString::number(to.y())}));
    ASSERT_TRUE(WaitFor([&] { return moves.count > moved; })) << "step " << step;
    ASSERT_TRUE(WaitFor([&] { return Framed(&dialog); }));
    widest = std::max(widest, Frame(&dialog).width());
    narrowest = std::min(narrowest, Frame(&dialog).width());
  }
  ASSERT_TRUE(RunTool("xdotool", {"mouseup", "1"}));
  EXPECT_NE(dialog.SummaryText(1039), U("なし"));
  EXPECT_EQ(widest, width);
  EXPECT_EQ(narrowest, width);
  std::printf("settings dialog %d px wide while the crop area grew to %s\n", width,
              dialog.SummaryText(1039).toStdString().c_str());
  Shot("settings-crop-dragged", Frame(&dialog));
  dialog.done(0);
}

// A pasted name, path and command line with quotes and tabs: the dialog
// closed with Enter stores what the fields show, and the row reopens whole
// and can be edited and deleted.
TEST_F(WindowsOnScreen, TheApplicationListStoresWhatItsFieldsShow) {
  CLaunchJobManager jobs(ini_);
  const std::string program = P("program/viewer");
  Touch(program, "#!/bin/sh\n");
  chmod(program.c_str(), 0755);
  const QString programText = QString::fromStdString(program);
  {
    AppRenames renames;
    CAppDlg dialog(ini_, "Filoquick", &renames);
    ASSERT_TRUE(dialog.Opened());
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return Framed(&dialog); }));
    ASSERT_TRUE(Click(dialog.NewButton()));
    ASSERT_TRUE(WaitFor([&] { return dialog.List()->count() == 5; }));
    const struct {
      QLineEdit* field;
      QString pasted;
    } pastes[] = {{dialog.NameEdit(), "\"Vie\twer\""},
                  {dialog.PathEdit(), "\"" + programText + "\""},
                  {dialog.CommandEdit(), "\t\"-x\""}};
    for (const auto& p : pastes) {
      ASSERT_TRUE(Click(p.field));
      QApplication::clipboard()->setText(p.pasted);
      ASSERT_TRUE(Keys({"ctrl+v"}));
      ASSERT_TRUE(WaitFor([&] { return !p.field->text().isEmpty(); }));
    }
    ASSERT_TRUE(Keys({"Return"}));  // OK without leaving the command line
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), IDOK);
  }
  EXPECT_EQ(platform::GetProfileString(ini_, "APP_DATA", "4"), "Viewer");
  const std::string section = EncodeSectionName("APP_Viewer");
  EXPECT_EQ(platform::GetProfileString(ini_, section, "Name"), "Viewer");
  EXPECT_EQ(platform::GetProfileString(ini_, section, "AppPath"), program);
  EXPECT_EQ(platform::GetProfileString(ini_, section, "CommandLine"), "-x");

  // Reopened on the row: it reads as shown, takes an edit, and goes.
  {
    AppRenames renames;
    CAppDlg dialog(ini_, "Viewer", &renames);
    ASSERT_TRUE(dialog.Opened());
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return Framed(&dialog); }));
    EXPECT_EQ(dialog.NameEdit()->text(), "Viewer");
    EXPECT_EQ(dialog.PathEdit()->text(), programText);
    EXPECT_FALSE(dialog.NameEdit()->isReadOnly());
    EXPECT_TRUE(dialog.DeleteButton()->isEnabled());
    ASSERT_TRUE(Click(dialog.NameEdit()));
    ASSERT_TRUE(Keys({"End", "2"}));
    ASSERT_TRUE(WaitFor([&] { return dialog.NameEdit()->text() == "Viewer2"; }));
    Shot("applications-reopened", Frame(&dialog));
    ASSERT_TRUE(Click(dialog.OkButton()));
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
  }
  EXPECT_EQ(platform::GetProfileString(ini_, "APP_DATA", "4"), "Viewer2");
  {
    AppRenames renames;
    CAppDlg dialog(ini_, "Viewer2", &renames);
    ASSERT_TRUE(dialog.Opened());
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return Framed(&dialog); }));
    messages_.answers = {IDOK};
    ASSERT_TRUE(Click(dialog.DeleteButton()));
    ASSERT_TRUE(WaitFor([&] { return dialog.List()->count() == 4; }));
    ASSERT_TRUE(Click(dialog.OkButton()));
    ASSERT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
  }
  EXPECT_EQ(platform::GetProfileString(ini_, "ListCount", "Count"), "4");
}

// Enter runs the current job, from a job button and from the name field
// of the panel; the Scan button is disabled after it until the next tick.
TEST_F(WindowsOnScreen, EnterRunsTheCurrentJob) {
  const std::string marker = P("docs/ran");
  const std::string script = P("program/marker");
  Touch(script, "#!/bin/sh\necho run >> '" + marker + "'\n");
  chmod(script.c_str(), 0755);
  {
    CLaunchJobManager jobs(ini_);  // the built-in list first
    const std::string section = EncodeSectionName("APP_Marker");
    platform::WriteProfileString(ini_, section, "Name", "Marker");
    platform::WriteProfileString(ini_, section, "Type", "1");
    platform::WriteProfileString(ini_, section, "AppPath", script);
    platform::WriteProfileString(ini_, section, "AppStartingType", "1");
    platform::WriteProfileString(ini_, "APP_DATA", "4", "Marker");
    platform::WriteProfileString(ini_, "ListCount", "Count", "5");
    CLaunchJobInfo* job = jobs.GetJob(0);
    job->StartUp = 2;  // the application only: no scanner needed
    job->SetApplicationName("Marker");
    jobs.SaveJob(0);
  }
  platform::WriteProfileString(ini_, "StandardCheck", "SetTabNumber", "0");
  CMainDlg& w = Open();
  ASSERT_TRUE(WaitFor([&] { return w.ScanButton()->isEnabled(); }, 3000)) << "the tick did not enable Scan";
  ASSERT_TRUE(Click(w.JobButton(0)));
  ASSERT_TRUE(Keys({"Return"}));
  ASSERT_TRUE(WaitFor([&] { return platform::FileExists(marker); }));
  EXPECT_FALSE(w.ScanButton()->isEnabled());

  ASSERT_TRUE(Click(w.ExpandButton()));
  ASSERT_TRUE(WaitFor([&] { return NameEdit()->isVisible() && Framed(&w); }));
  ASSERT_TRUE(WaitFor([&] { return w.ScanButton()->isEnabled(); }, 3000));
  ASSERT_TRUE(Click(NameEdit()));
  ASSERT_TRUE(Keys({"Return"}));
  ASSERT_TRUE(WaitFor([&] { return Read(marker) == "run\nrun\n"; })) << Read(marker);
  EXPECT_TRUE(messages_.texts.empty());
}

// The program's own boxes as a person answers them: each box type has the
// buttons it names, Enter gives the first, and Esc and the close box give
// Cancel where the box has one (a box of Yes and No answers No to Esc, as
// Qt's boxes do; an OK box answers OK).
TEST_F(WindowsOnScreen, EachBoxHasItsButtonsAndEscGivesItsCancel) {
  QtMessages real;
  SetMessageService(&real);
  const QStringList okCancel = {"OK", U("キャンセル")}, yesNo = {U("はい(&Y)"), U("いいえ(&N)")};
  const struct {
    int type;
    const char* key;  // alt+F4: the window manager's close
    int answer;
    QStringList buttons;
  } cases[] = {
      {MB_OKCANCEL, "Escape", IDCANCEL, okCancel},
      {MB_OKCANCEL, "alt+F4", IDCANCEL, okCancel},
      {MB_OKCANCEL, "Return", IDOK, okCancel},
      {MB_YESNOCANCEL, "Escape", IDCANCEL, yesNo + QStringList{U("キャンセル")}},
      {MB_YESNOCANCEL, "alt+F4", IDCANCEL, yesNo + QStringList{U("キャンセル")}},
      {MB_YESNO, "Escape", IDNO, yesNo},
      {MB_YESNO, "Return", IDYES, yesNo},
      {MB_OK, "Escape", IDOK, {"OK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.key);
    QStringList shown;
    WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box) return ADD_FAILURE() << "no message box";
      for (QAbstractButton* b : box->buttons()) shown.push_back(b->text());
      if (!WaitFor([&] { return Framed(box); })) ADD_FAILURE() << "the box was not framed";
      if (c.type == MB_OKCANCEL && std::string(c.key) == "Escape") Shot("box-ok-cancel", Frame(box));
      EXPECT_TRUE(KeysTo(box, {c.key}));
    });
    EXPECT_EQ(ShowMessageBox(c.type | MB_ICONQUESTION, nullptr, nullptr, nullptr, "よろしいですか？", kAssistantCaption),
              c.answer);
    std::sort(shown.begin(), shown.end());
    QStringList named = c.buttons;
    std::sort(named.begin(), named.end());
    EXPECT_EQ(shown, named);
  }
  SetMessageService(&messages_);
}

// The delete questions of the application list and the paper-size editor,
// asked in the real box: Esc and the close box keep the row, OK deletes it.
// The editor's list buttons show pictures.
TEST_F(WindowsOnScreen, EscOnADeleteQuestionKeepsTheRow) {
  QtMessages real;
  SetMessageService(&real);
  auto answer = [](const char* key, std::string* text) {
    WhenModal([key, text](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box) return ADD_FAILURE() << "no message box";
      *text = box->text().toStdString();
      if (!WaitFor([&] { return Framed(box); })) ADD_FAILURE() << "the box was not framed";
      EXPECT_TRUE(KeysTo(box, {key}));
    });
  };
  {
    CLaunchJobManager jobs(ini_);  // the built-in list
    const std::string section = EncodeSectionName("APP_MyTool");
    platform::WriteProfileString(ini_, section, "Name", "MyTool");
    platform::WriteProfileString(ini_, section, "Type", "1");
    platform::WriteProfileString(ini_, section, "AppPath", "/bin/true");
    platform::WriteProfileString(ini_, "APP_DATA", "4", "MyTool");
    platform::WriteProfileString(ini_, "ListCount", "Count", "5");
  }
  AppRenames renames;
  CAppDlg apps(ini_, "MyTool", &renames);
  ASSERT_TRUE(apps.Opened());
  apps.show();
  ASSERT_TRUE(WaitFor([&] { return Framed(&apps); }));
  for (const char* key : {"Escape", "alt+F4"}) {
    std::string text;
    answer(key, &text);
    ASSERT_TRUE(Click(apps.DeleteButton()));
    ASSERT_TRUE(WaitFor([&] { return !text.empty() && !QApplication::activeModalWidget(); })) << key;
    EXPECT_EQ(text, "アプリケーション登録 MyTool を削除します。よろしいですか？");
    EXPECT_EQ(apps.List()->count(), 5) << key;
    EXPECT_EQ(apps.NameEdit()->text(), "MyTool") << key;
  }
  std::string text;
  answer("Return", &text);
  ASSERT_TRUE(Click(apps.DeleteButton()));
  ASSERT_TRUE(WaitFor([&] { return apps.List()->count() == 4; }));
  apps.reject();

  CPaperSizeManager store(folder_ + "/" + kAssistantProfileName);
  store.Load();
  CPapersizeDlg editor(&store, "", false, nullptr, nullptr);
  editor.show();
  ASSERT_TRUE(WaitFor([&] { return Framed(&editor); }));
  for (QToolButton* b : editor.findChildren<QToolButton*>()) {
    if (b->arrowType() != Qt::NoArrow) continue;  // the size fields' arrows
    EXPECT_TRUE(b->text().isEmpty()) << b->text().toStdString();
    EXPECT_FALSE(b->icon().isNull()) << b->toolTip().toStdString();
  }
  ASSERT_TRUE(Click(editor.NewButton()));
  ASSERT_TRUE(WaitFor([&] { return editor.NameEdit()->hasFocus(); }));
  ASSERT_TRUE(Keys({"R", "e", "c", "e", "i", "p", "t"}));
  ASSERT_TRUE(WaitFor([&] { return editor.NameEdit()->text() == "Receipt"; }));
  const int rows = editor.List()->count();
  Shot("paper-editor", Frame(&editor));
  for (const char* key : {"Escape", "alt+F4"}) {
    std::string question;
    answer(key, &question);
    ASSERT_TRUE(Click(editor.DeleteButton()));
    ASSERT_TRUE(WaitFor([&] { return !question.empty() && !QApplication::activeModalWidget(); })) << key;
    EXPECT_EQ(question.rfind("用紙サイズ Receipt", 0), 0u) << question;
    EXPECT_EQ(editor.List()->count(), rows) << key;
  }
  std::string question;
  answer("Return", &question);
  ASSERT_TRUE(Click(editor.DeleteButton()));
  ASSERT_TRUE(WaitFor([&] { return editor.List()->count() == rows - 1; }));
  editor.done(QDialog::Rejected);
  SetMessageService(&messages_);
}

// The notification icon's menu opens while a job runs (the main window is
// disabled) and while a box of the program is open, with its about and
// exit entries grey; it needs a notification area (trayer).
TEST_F(WindowsOnScreen, TheTrayMenuOpensWhileAJobRunsOrABoxIsOpen) {
  QProcess tray;
  tray.start("trayer", {"--edge", "bottom", "--align", "left", "--widthtype", "pixel", "--width", "120",
                        "--heighttype", "pixel", "--height", "24"});
  if (!tray.waitForStarted(5000)) GTEST_SKIP() << "no notification area host (trayer)";
  ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
  CMainDlg& w = Open();
  QWidget* icon = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "QSystemTrayIconSys" && top->isVisible()) icon = top;
    return icon != nullptr;
  })) << "the icon did not appear";
  QMenu* menu = w.TrayMenu();
  const QList<QAction*> items = menu->actions();
  // The notification area may still be placing the icon when it first
  // shows, and a click then misses it: a menu that does not open is asked
  // for again, a few times.
  auto openMenu = [&] {
    for (int attempt = 0; attempt < 3; ++attempt) {
      EXPECT_TRUE(Click(icon, 3));
      if (WaitFor([&] { return menu->isVisible(); }, 4000)) return true;
    }
    return false;
  };
  auto opensGrey = [&](const char* shot) {
    if (!openMenu()) return ADD_FAILURE() << shot << ": no menu";
    EXPECT_TRUE(items[0]->isEnabled()) << shot;
    EXPECT_FALSE(items[2]->isEnabled()) << shot << ": about";
    EXPECT_FALSE(items.back()->isEnabled()) << shot << ": exit";
    Shot(shot, QApplication::primaryScreen()->geometry());
    EXPECT_TRUE(Keys({"Escape"}));
    EXPECT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
  };
  // A job: the window disabled, the busy counter raised.
  ++w.Host.ModalCount;
  w.Host.ModalOpen = 1;
  w.EnableWindow(false);
  opensGrey("tray-menu-during-job");
  w.EnableWindow(true);
  --w.Host.ModalCount;
  w.Host.ModalOpen = 0;
  // A box of the program, in front of the main window.
  QtMessages real(&w);
  SetMessageService(&real);
  WhenModal([&](QWidget* box) {
    opensGrey("tray-menu-over-box");
    KeysTo(box, {"Return"});
  });
  EXPECT_EQ(w.MessageBox(MB_OK, "スキャンを中止します。"), IDOK);
  SetMessageService(&messages_);
  // Nothing open: the entries are there again.
  ASSERT_TRUE(openMenu());
  EXPECT_TRUE(items.back()->isEnabled());
  EXPECT_TRUE(Keys({"Escape"}));
  window_.reset();
  tray.terminate();
  tray.waitForFinished(5000);
}

// The expanded main window lies whole on a 1024 x 768 screen, frame and
// close button included, wherever it was left. (Run on such a screen by
// its own test; on a larger screen it only takes the picture.)
TEST_F(WindowsOnScreen, TheExpandedWindowFitsA1024By768Screen) {
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  platform::WriteProfileString(ini_, "WindowInfo", "WindowRectLeft", "600");
  platform::WriteProfileString(ini_, "WindowInfo", "WindowRectTop", "100");
  CMainDlg& w = Open();
  ASSERT_TRUE(Click(w.ExpandButton()));
  ASSERT_TRUE(WaitFor([&] { return w.WindowMode == 1 && NameEdit()->isVisible() && Framed(&w); }));
  // The window manager moves the wider window after it has grown.
  WaitFor([&] {
    QCoreApplication::sendPostedEvents();
    SyncX();
    return Framed(&w) && screen.contains(Frame(&w));
  }, 5000);
  std::printf("expanded: frame %s on %s\n", Rect(Frame(&w)).c_str(), Rect(screen).c_str());
  EXPECT_LE(Frame(&w).width(), 1024);
  EXPECT_TRUE(screen.contains(Frame(&w))) << Rect(Frame(&w)) << " on " << Rect(screen);
  EXPECT_EQ(CutTexts(&w), std::vector<std::string>{});
  Shot(QString("main-expanded-%1x%2").arg(screen.width()).arg(screen.height()), screen);
}

}  // namespace

namespace {
// Qt's own English texts of its file dialogs: the labels, buttons, view
// buttons' tips and the dialogs' default captions.
const char* const kQtEnglish[] = {"Look in:",  "File name:", "File &name:", "Files of type:", "Directory:",
                                  "&Save",     "Save",       "&Open",       "Open",           "&Choose",
                                  "Choose",    "Cancel",     "Save As",     "Find Directory", "Back",
                                  "Forward",   "Parent Directory", "Create New Folder", "List View", "Detail View"};

// What a file dialog shows in words: its caption, labels, buttons, the
// tips of its tool buttons and the filters offered.
QStringList DialogTexts(QFileDialog* d) {
  QStringList texts{d->windowTitle()};
  for (QLabel* l : d->findChildren<QLabel*>())
    if (l->isVisible()) texts << l->text();
  for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
    if (b->isVisible()) texts << b->text() << b->toolTip();
  texts << d->nameFilters();
  texts.removeAll(QString());
  return texts;
}

// The English texts of Qt among those a dialog shows.
QStringList EnglishOf(const QStringList& texts) {
  QStringList english;
  for (const char* e : kQtEnglish)
    if (texts.contains(QString::fromUtf8(e))) english << QString::fromUtf8(e);
  return english;
}
}  // namespace

// Qt's own dialogs speak Japanese: the Save As dialog after a name clash
// with its caption and filter, the save-folder browser and the application
// chooser; none shows an English text of Qt's.
TEST_F(WindowsOnScreen, QtsOwnDialogsSpeakJapanese) {
  ASSERT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Look in:"))
      << "Qt's Japanese translations (qt6-translations-l10n) are not installed";
  struct Seen {
    bool shown = false;
    QString title, filter;
    QStringList texts;
  };
  // Looks at the next file dialog, takes its picture and closes it.
  auto look = [&](Seen* seen, const QString& shot) {
    WhenModal([seen, shot](QWidget* modal) {
      auto* d = qobject_cast<QFileDialog*>(modal);
      if (!d) return;
      if (!WaitFor([&] { return Framed(d); })) ADD_FAILURE() << "the dialog was not framed";
      seen->shown = true;
      seen->title = d->windowTitle();
      seen->filter = d->selectedNameFilter();
      seen->texts = DialogTexts(d);
      QTest::qWait(200);
      Shot(shot, Frame(d));
      d->reject();
    });
  };
  QtMessages real;
  Seen saveAs;
  look(&saveAs, "save-as-japanese");
  std::string chosen;
  EXPECT_FALSE(real.AskSavePath(nullptr, folder_ + "/scan001.jpg", &chosen));
  ASSERT_TRUE(saveAs.shown);
  EXPECT_EQ(saveAs.title, U("名前を付けて保存"));
  EXPECT_EQ(saveAs.filter, U("すべてのファイル (*.*)"));
  EXPECT_EQ(EnglishOf(saveAs.texts), QStringList{}) << saveAs.texts.join(" | ").toStdString();
  EXPECT_TRUE(saveAs.texts.contains(QCoreApplication::translate("QFileDialog", "Look in:")));

  CMainDlg& w = Open();
  w.SetWindowMode(1);
  ASSERT_TRUE(WaitFor([&] { return Framed(&w) && w.JobPanel()->Control(IDC_BROWSE)->isVisible(); }));
  Seen folder;
  look(&folder, "save-folder-japanese");
  ASSERT_TRUE(Click(w.JobPanel()->Control(IDC_BROWSE)));
  ASSERT_TRUE(WaitFor([&] { return folder.shown && !QApplication::activeModalWidget(); }));
  EXPECT_EQ(folder.title, U("保存フォルダの選択"));
  EXPECT_EQ(EnglishOf(folder.texts), QStringList{}) << folder.texts.join(" | ").toStdString();

  // A new row of the application list: its program is chosen by browsing.
  CLaunchJobManager jobs(ini_);
  AppRenames renames;
  CAppDlg apps(ini_, "Filoquick", &renames);
  ASSERT_TRUE(apps.Opened());
  apps.show();
  ASSERT_TRUE(WaitFor([&] { return Framed(&apps); }));
  ASSERT_TRUE(Click(apps.NewButton()));
  ASSERT_TRUE(WaitFor([&] { return apps.List()->count() == 5; }));
  CDrawButton* browse = nullptr;
  for (CDrawButton* b : apps.findChildren<CDrawButton*>())
    if (b->text() == U("参照...") || b->accessibleName() == U("参照...")) browse = b;
  ASSERT_NE(browse, nullptr);
  ASSERT_TRUE(WaitFor([&] { return browse->isEnabled(); }));
  Seen chooser;
  look(&chooser, "application-chooser-japanese");
  ASSERT_TRUE(Click(browse));
  ASSERT_TRUE(WaitFor([&] { return chooser.shown && !QApplication::activeModalWidget(); }));
  EXPECT_EQ(chooser.title, U("アプリケーションの選択"));
  EXPECT_EQ(EnglishOf(chooser.texts), QStringList{}) << chooser.texts.join(" | ").toStdString();
  apps.close();
}

// The duplex-merge radios of the basic tab and the orientation buttons of
// the crop tab show their pictures (two pages side by side, one above the
// other); every text of every job button's faces lies inside the button,
// left of its rounded end.
TEST_F(WindowsOnScreen, RadiosShowTheirPicturesAndJobTextsStayInTheirButtons) {
  CMainDlg& w = Open();
  std::unique_ptr<CSettingsDlg> shown = OpenSettings(w);
  ASSERT_TRUE(shown);
  CSettingsDlg& dialog = *shown;
  dialog.Tabs()->setCurrentIndex(0);
  ASSERT_TRUE(WaitFor([&] { return Framed(&dialog); }));
  int pictures = 0;
  for (QRadioButton* r : dialog.findChildren<QRadioButton*>())
    if (r->text() == U("水平") || r->text() == U("垂直")) {
      EXPECT_FALSE(r->icon().isNull()) << r->text().toStdString();
      EXPECT_TRUE(r->isVisible()) << r->text().toStdString();
      EXPECT_GE(r->width(), r->sizeHint().width()) << r->text().toStdString();
      ++pictures;
    }
  EXPECT_EQ(pictures, 2);
  QTest::qWait(200);
  Shot("settings-basic-merge-pictures", Frame(&dialog));
  dialog.Tabs()->setCurrentIndex(2);
  ASSERT_TRUE(WaitFor([&] { return Framed(&dialog); }));
  pictures = 0;
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->accessibleName() == "Port" || b->accessibleName() == "Land") {
      EXPECT_FALSE(b->icon().isNull()) << b->accessibleName().toStdString();
      EXPECT_TRUE(b->isVisible());
      ++pictures;
    }
  EXPECT_EQ(pictures, 2);
  QTest::qWait(200);
  Shot("settings-crop-orientation-pictures", Frame(&dialog));
  dialog.done(0);

  const FaceImages base = JobButtonBaseFaces();
  QRect buttons;
  for (int slot = 0; slot < 10; ++slot) {
    auto* button = dynamic_cast<CDrawButton*>(w.JobButton(slot));
    ASSERT_NE(button, nullptr);
    buttons |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    for (int face = 0; face < kButtonFaceCount; ++face) {
      const QImage& drawn = button->Face(face);
      if (drawn.isNull() || base[face].isNull()) continue;
      const QImage plain = base[face].convertToFormat(drawn.format());
      ASSERT_EQ(drawn.size(), plain.size());
      int ink = 0, past = 0;
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
          if (drawn.pixel(x, y) == plain.pixel(x, y)) continue;
          ++ink;
          past += x >= RoundEndInnerRight(drawn.rect(), y, y + 1) ? 1 : 0;
        }
      EXPECT_GT(ink, 100) << "job " << slot + 1 << " face " << face;
      EXPECT_EQ(past, 0) << "job " << slot + 1 << " face " << face << ": text ink in the rounded end";
    }
  }
  Shot("job-buttons", buttons.adjusted(-4, -4, 4, 4));
}
