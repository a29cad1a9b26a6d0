// rk5jobpanel_driver: the main window's job panel as a person uses it,
// through its widgets (QTest events): the window is expanded, job 3 is
// chosen with its button, its format is set to JPEG in the format list
// with the keyboard, and the panel is photographed.
//
//   rk5jobpanel_driver reference <png>
//       offscreen, with a simulated scanner in this process: the panel as
//       the widget draws itself (the reference rendering);
//   rk5jobpanel_driver drive <png>
//       on the X server, with the simulator the settings name: the panel's
//       pixels as the screen shows them; then the Scan button is pressed,
//       the job's warnings confirmed, and the run waited for (at
//       most 300 s) until three JPEG files named after the job are in its
//       save folder and the job's format is in the settings file;
//   rk5jobpanel_driver dialogs
//       on the X server: the application list, scan settings and file
//       naming buttons each open their dialog, which is closed unchanged
//       (Escape, then the window's close); the settings files keep every
//       byte;
//   rk5jobpanel_driver locked <folder>
//       on the X server, with the settings lock held by another program:
//       600 dpi set in the panel, the scan settings open showing it, the
//       scan mode changed there and the dialog closed: a box names the
//       profile file and why, the panel keeps both edits and the files are
//       unchanged; the exit's question names job 3 and No keeps the
//       program; the lock released, the exit stores both edits (the lock
//       held again before its Yes, a box says the window's position was
//       not stored). The dialog and the boxes are photographed into the
//       folder.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QComboBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <filesystem>

#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "app/settings_guard.h"
#include "controls/draw_button.h"
#include "device/qd_io_settings.h"
#include "job/scan_thread.h"
#include "jobpanel/views/job_panel_view.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "settings/profile_manager.h"
#include "settingsdlg/views/settings_dialog.h"
#include "sim/sim_device.h"
#include "ui/views/main_dlg.h"
#include "ui/views/qt_messages.h"

namespace {
constexpr int kJobSlot = 2;  // job 3
constexpr int kRunSeconds = 300;

int Fail(const char* what) {
  std::fprintf(stderr, "FAIL: %s\n", what);
  return 1;
}

// Lets the window work until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int seconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > seconds * 1000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QTest::qWait(50);
  }
  return true;
}

// The JPEG files of the folder whose names begin with the job's name.
std::vector<std::string> JobJpegs(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    std::string bytes;
    if (file.rfind(name, 0) != 0 || entry.path().extension() != ".jpg") continue;
    if (!platform::ReadWholeFile(entry.path().string(), &bytes) || bytes.size() < 3 ||
        bytes.compare(0, 3, "\xFF\xD8\xFF") != 0)
      continue;
    found.push_back(file);
  }
  return found;
}
// Clicks the button and closes the modal dialog it opens without a change.
// False when no dialog came within ten seconds.
bool OpensAndCloses(QPushButton* button, QString* title) {
  QTimer poll;
  int tries = 0;
  bool seen = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    ++tries;
    if (QWidget* box = QApplication::activeModalWidget()) {
      seen = true;
      *title = box->windowTitle();
      if (tries % 10 == 5) QTest::keyClick(box, Qt::Key_Escape);
      else if (tries % 10 == 0) box->close();
    } else if (tries > 100) {
      poll.stop();
    }
  });
  poll.start(100);
  QTest::mouseClick(button, Qt::LeftButton);
  poll.stop();
  return seen && !QApplication::activeModalWidget();
}

// The scan settings and file naming of job 3, then the application list of
// job 7 (a job that starts an application); the files are compared around
// each dialog. The settings dialog has no cancel: its close box stores the
// slot, which the first time turns the slot's stored profile into settings
// of its own; a second close of the unchanged dialog must then write
// nothing new.
int CheckDialogs(CMainDlg& window, const std::string& settings) {
  CJobPanelView* panel = window.JobPanel();
  const std::string profiles = window.Host.Profiles->GetFileName();
  for (int id : {IDC_SCAN_SETTINGS, IDC_NAMING, IDC_APP_EDIT}) {
    if (id == IDC_APP_EDIT) QTest::mouseClick(window.JobButton(6), Qt::LeftButton);
    auto* button = static_cast<QPushButton*>(panel->Control(id));
    if (!button->isEnabled()) return Fail("a dialog button is disabled");
    QString first;
    if (id == IDC_SCAN_SETTINGS && !OpensAndCloses(button, &first)) return Fail("the settings dialog did not open");
    std::string settingsBefore, profilesBefore, bytes;
    platform::ReadWholeFile(settings, &settingsBefore);
    platform::ReadWholeFile(profiles, &profilesBefore);
    QString title;
    if (!OpensAndCloses(button, &title)) return Fail("a button did not open and close its dialog");
    std::printf("button %d opened \"%s\"\n", id, title.toUtf8().constData());
    if (!platform::ReadWholeFile(settings, &bytes) || bytes != settingsBefore)
      return Fail("a closed dialog changed the settings file");
    if (!platform::ReadWholeFile(profiles, &bytes) || bytes != profilesBefore)
      return Fail("a closed dialog changed the profile file");
  }
  return 0;
}
// Answers each modal window once, as it comes: the steps in order, each
// given the window; every window is photographed into the folder first
// (its frame as the screen shows it), named after its step.
class ModalSteps {
 public:
  using Step = std::function<void(QWidget*)>;
  explicit ModalSteps(std::string folder) : folder_(std::move(folder)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(100);
  }
  void Add(const std::string& name, Step step) { steps_.emplace_back(name, std::move(step)); }
  bool Done() const { return steps_.empty(); }
  std::vector<std::string> texts;  // the boxes' texts in order

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal->property("answered").toBool() || steps_.empty()) return;
    if (++seen_ < 3) return;  // framed and painted first
    seen_ = 0;
    modal->setProperty("answered", true);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) texts.push_back(box->text().toStdString());
    const QRect frame = modal->frameGeometry();
    modal->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(QString::fromStdString(folder_ + "/" + steps_.front().first + ".png"));
    Step step = std::move(steps_.front().second);
    steps_.pop_front();
    step(modal);
  }
  std::string folder_;
  std::deque<std::pair<std::string, Step>> steps_;
  QTimer poll_;
  int seen_ = 0;
};

void PressKey(QWidget* box, Qt::Key key) { QTest::keyClick(box, key); }

// The scan settings and the exit of job 3 while another program holds the
// settings lock, then after it let go.
int CheckLockedEdits(CMainDlg& window, const std::string& settings, const std::string& folder) {
  CJobPanelView* panel = window.JobPanel();
  const std::string profiles = window.Host.Profiles->GetFileName();
  int held = open((GetSettingsFolder() + "/" + kSettingsLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (held < 0 || flock(held, LOCK_EX) != 0) return Fail("the lock could not be held");
  std::string settingsBefore, profilesBefore, bytes;
  platform::ReadWholeFile(settings, &settingsBefore);
  platform::ReadWholeFile(profiles, &profilesBefore);
  auto* resolution = static_cast<QComboBox*>(panel->Control(IDC_RES));
  resolution->setCurrentIndex(4);  // 600 dpi
  int mode = -1;
  QString shown;
  {
    ModalSteps steps(folder);
    steps.Add("locked-settings", [&](QWidget* w) {
      auto* dialog = dynamic_cast<CSettingsDlg*>(w);
      if (!dialog) return;
      shown = dialog->ResolutionList()->currentText();
      mode = (dialog->ScanModeList()->currentIndex() + 1) % 4;
      dialog->ScanModeList()->setCurrentIndex(mode);
      QMetaObject::invokeMethod(dialog->CloseButton(), "click", Qt::QueuedConnection);
    });
    steps.Add("locked-settings-box", [](QWidget* box) { PressKey(box, Qt::Key_Return); });
    QTest::mouseClick(static_cast<QPushButton*>(panel->Control(IDC_SCAN_SETTINGS)), Qt::LeftButton);
    if (!steps.Done() || steps.texts.size() != 1) return Fail("the dialog and its box did not come");
    std::printf("dialog showed %s; its box: %s\n", shown.toUtf8().constData(), steps.texts[0].c_str());
    if (shown != "600dpi") return Fail("the dialog did not show the panel's 600 dpi");
    if (steps.texts[0].find(profiles) == std::string::npos) return Fail("the box does not name the profile file");
  }
  const ProfileInfo* current = window.Host.Profiles->GetCurrentInfo(kJobSlot);
  if (resolution->currentText() != "600dpi" || current->Resolution != 0 || current->ScanMode != mode)
    return Fail("the panel lost an edit");
  if (!platform::ReadWholeFile(settings, &bytes) || bytes != settingsBefore) return Fail("the settings file changed");
  if (!platform::ReadWholeFile(profiles, &bytes) || bytes != profilesBefore) return Fail("the profile file changed");

  QAction* exit = window.TrayMenu()->actions().back();
  {
    ModalSteps steps(folder);
    steps.Add("locked-commit-box", [](QWidget* box) { PressKey(box, Qt::Key_Return); });
    steps.Add("locked-exit-question", [](QWidget* box) { PressKey(box, Qt::Key_Escape); });  // No
    exit->trigger();
    if (!steps.Done() || steps.texts.size() != 2) return Fail("the exit's boxes did not come");
    std::printf("exit question: %s\n", steps.texts[1].c_str());
    const std::string job = "3. " + platform::Cp932ToUtf8(window.Host.Jobs->GetJob(kJobSlot)->SetName);
    if (steps.texts[1].find(job) == std::string::npos) return Fail("the exit's question does not name job 3");
    if (!window.isVisible()) return Fail("No ended the program");
  }
  close(held);
  {
    // The edits stored, the lock is held again before Yes: the window's
    // position is not stored, which a box says.
    ModalSteps steps(folder);
    steps.Add("exit-question", [&](QWidget* box) {
      held = open((GetSettingsFolder() + "/" + kSettingsLockName).c_str(), O_RDWR | O_CLOEXEC);
      if (held >= 0) flock(held, LOCK_EX);
      PressKey(box, Qt::Key_Return);  // Yes
    });
    steps.Add("exit-position-box", [](QWidget* box) { PressKey(box, Qt::Key_Return); });
    exit->trigger();
    close(held);
    if (!steps.Done() || steps.texts.size() != 2) return Fail("the exit's question and box did not come");
    std::printf("exit's last box: %s\n", steps.texts[1].c_str());
    if (steps.texts[1].find(settings) == std::string::npos) return Fail("the position's box does not name the file");
  }
  const std::string section = window.Host.Profiles->GetCurrentSectionName(kJobSlot);
  if (platform::GetProfileInt(profiles, section, "Resolution", -1) != 0 ||
      platform::GetProfileInt(profiles, section, "ScanMode", -1) != mode)
    return Fail("the edits were not stored once the lock was free");
  std::printf("both edits stored once the lock was free\n");
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const bool dialogs = argc == 2 && std::string(argv[1]) == "dialogs";
  if (argc != 3 && !dialogs) {
    std::fprintf(stderr, "usage: rk5jobpanel_driver reference|drive <png> | dialogs | locked <folder>\n");
    return 2;
  }
  const bool locked = std::string(argv[1]) == "locked";
  if (locked) SetSettingsLockWait(500);  // the wait for the lock, short
  const bool reference = std::string(argv[1]) == "reference";
  if (reference) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QtMessages messages;
  SetMessageService(&messages);
  QtMessages::InstallScanMessages();
  CLaunchAppApp app;
  app.ProfileName = GetSettingsFolder() + "/" + kAssistantIniName;
  std::shared_ptr<SimDevice> scanner;
  if (reference) scanner = SimAttachDevice(5, "reference");
  else QdCommIo_LoadSettings(app.ProfileName);

  int status = 0;
  {
    CMainDlg window;
    messages.SetMainWindow(&window);
    if (!window.Create()) return Fail("the main window was not created");
    window.OnOpen();
    if (!reference && !QTest::qWaitForWindowExposed(&window, 10000)) return Fail("the window was not shown");
    if (window.WindowMode != 1) QTest::mouseClick(window.ExpandButton(), Qt::LeftButton);
    QTest::mouseClick(window.JobButton(kJobSlot), Qt::LeftButton);
    CJobPanelView* panel = window.JobPanel();
    if (window.SelectJob != kJobSlot || !panel->isVisible()) return Fail("job 3 is not shown in the panel");
    if (dialogs || locked) {
      status = dialogs ? CheckDialogs(window, app.ProfileName) : CheckLockedEdits(window, app.ProfileName, argv[2]);
      messages.SetMainWindow(nullptr);
      SetMessageService(nullptr);
      return status;
    }
    auto* format = static_cast<QComboBox*>(panel->Control(IDC_FORMAT));
    format->setFocus();
    for (int n = 0; n < format->count() && format->currentText() != "JPEG"; ++n) QTest::keyClick(format, Qt::Key_Down);
    if (format->currentText() != "JPEG") return Fail("no JPEG in the format list");
    QTest::keyClick(format, Qt::Key_Tab);
    QTest::qWait(200);
    QImage shot;
    if (reference) {
      shot = panel->grab().toImage();
    } else {
      const QPoint at = panel->mapTo(&window, QPoint(0, 0));
      shot = window.screen()->grabWindow(window.winId(), at.x(), at.y(), panel->width(), panel->height()).toImage();
    }
    if (!shot.save(QString::fromLocal8Bit(argv[2]))) return Fail("the photograph was not saved");
    if (reference) {
      messages.SetMainWindow(nullptr);
      SetMessageService(nullptr);
      return 0;
    }

    // The run: the scanner must be usable first.
    if (!WaitFor([&] { return window.ScanButton()->isEnabled(); }, 20)) return Fail("the Scan button stays disabled");
    // The edge-detection warning of the job is confirmed when it comes.
    QTimer confirm;
    bool warned = false;
    QObject::connect(&confirm, &QTimer::timeout, [&] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        warned = true;
        QTest::keyClick(box, Qt::Key_Return);
      }
    });
    confirm.start(300);
    QTest::mouseClick(window.ScanButton(), Qt::LeftButton);
    CLaunchJobInfo* job = window.Host.Jobs->GetJob(kJobSlot);
    const std::string folder = job->GetSaveFolder();
    const std::string name = platform::Cp932ToUtf8(job->SaveFileName);
    const bool done = WaitFor(
        [&] { return JobJpegs(folder, name).size() >= 3 && !(window.JobThread && window.JobThread->Running()); },
        kRunSeconds);
    confirm.stop();
    const std::vector<std::string> files = JobJpegs(folder, name);
    for (const std::string& file : files) std::printf("saved: %s\n", file.c_str());
    std::printf("warning confirmed before the scan: %s\n", warned ? "yes" : "no");
    if (!done || files.size() != 3) status = Fail("the three JPEG files did not arrive");
    else if (platform::GetProfileInt(app.ProfileName, "ProgramData2", "FileFormat", -1) != 3)
      status = Fail("the job's format was not committed");
    messages.SetMainWindow(nullptr);
  }
  SetMessageService(nullptr);
  if (status == 0) std::printf("three JPEG files of job 3 are in its save folder\n");
  return status;
}
