// The settings dialog as a person meets it, on a real X server (the test
// runs under xvfb-run): a profile's resolution and colour mode changed and
// stored, then a scan with it on the simulated scanner; the paper-size
// editor's Cancel and Escape change nothing; each page's screenshot against
// the dialog's own rendering; a profile file with values out of range.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <sstream>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "app/app_utils.h"
#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "controls/draw_button.h"
#include "controls/num_edit.h"
#include "controls/text_edit.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/system.h"
#include "scan/rk5_scan_context.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "settingsdlg/views/basic_tab.h"
#include "settingsdlg/views/open_settings_dialog.h"
#include "settingsdlg/views/papersize_dialog.h"
#include "settingsdlg/views/quality_tab.h"
#include "settingsdlg/views/settings_dialog.h"

namespace {

namespace fs = std::filesystem;

// Runs a program to its end within the time; its exit code, or -1.
int RunWithin(const std::vector<std::string>& argv, int seconds) {
  const int pid = platform::SpawnProcess(argv);
  // A program that could not be started gives -1, the same as one that ran out of time.
  if (pid <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the command's standard output to the end; a failed popen gives an empty string. The exit
// status from pclose is dropped, so a caller who needs it or the error output has the shell write
// them into the text, as the job run below does with 2>&1 and echo.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    pclose(f);
  }
  return out;
}

// Runs the action on the next modal dialog once it shows (a dialog's exec
// runs its own event loop); gives up after the time-out.
void WhenModal(std::function<void(QWidget*)> action, int ms = 10000) {
  // The timer has no parent and outlives this call, so the callback captures by value and disposes
  // of the timer itself.
  auto* timer = new QTimer();
  auto start = std::chrono::steady_clock::now();
  QObject::connect(timer, &QTimer::timeout, [timer, action, start, ms] {
    QWidget* modal = QApplication::activeModalWidget();
    const bool late = std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ms);
    if (modal == nullptr && !late) return;
    // Stopped before the action runs, because an action that waits runs the event loop again and
    // the timer would then start it a second time. With no dialog by the time-out the action is
    // skipped, which is why the callers set a flag at its end.
    timer->stop();
    timer->deleteLater();
    if (modal != nullptr) action(modal);
  });
  timer->start(50);
}

// Waits for a condition while the event loop runs; false at the time-out.
template <typename F>
bool WaitFor(F condition, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(20);
  }
  return true;
}

// Gives each test a settings, documents and runtime folder of its own under one temporary folder,
// plus a scan context. The dialog gets the context as a plain pointer, so a test's dialog has to
// be gone before TearDown destroys the context; the local unique_ptr sees to that.
class SettingsWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QApplication keeps references to argc and argv, so both must live as long as it does; hence
    // static.
    static int argc = 1;
    static char name[] = "rk5settings_window_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    // TearDown runs after a skip too, so it has to cope with an empty dir_ and a null context_.
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no X server";
    dir_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "rk5settingswin");
    ASSERT_FALSE(dir_.empty());
    for (const char* sub : {"config", "docs", "run", "tmp"}) ASSERT_EQ(mkdir((dir_ + "/" + sub).c_str(), 0700), 0);
    // The variables are set before GetSettingsFolder is asked, so that the settings land in the
    // temporary folder; the shell started by Capture inherits them, which gives the headless job
    // the same folders.
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (dir_ + "/docs").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir_ + "/state").c_str(), 1);
    const std::string folder = GetSettingsFolder();
    // create_directories returns true only when it made something, so this also fails if the
    // settings folder was there already.
    ASSERT_TRUE(fs::create_directories(folder));
    ASSERT_TRUE(platform::WriteFileAtomic(folder + "/" + kAssistantIniName, "[Device]\r\nSimulatorSocket=win.sock\r\n"));
    profileFile_ = folder + "/" + kAssistantProfileName;
    ASSERT_EQ(Rk5_CreateScanContext(&context_, nullptr), 1);
  }
  void TearDown() override {
    if (context_ != nullptr) Rk5_DestroyScanContext(context_);
    if (!dir_.empty()) platform::DeleteTree(dir_);
  }
  std::unique_ptr<CSettingsDlg> OpenDialog(int slot) {
    auto dialog = std::make_unique<CSettingsDlg>(context_, slot, profileFile_, nullptr, nullptr);
    EXPECT_TRUE(dialog->Ready());
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), 5000));
    return dialog;
  }
  static void Click(QWidget* widget) {
    QTest::mouseMove(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
  }
  // Files below the documents folder.
  std::vector<std::string> Documents() {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir_ + "/docs"))
      if (e.is_regular_file()) files.push_back(e.path().string());
    return files;
  }

  static inline QApplication* app_ = nullptr;
  std::string dir_, profileFile_;
  RK5_SCAN_CONTEXT* context_ = nullptr;
};

TEST_F(SettingsWindow, ChangedResolutionAndModeAreStoredAndScannedWith) {
  // Opened as the main window opens it: modal, through OpenSettingsDialog.
  bool driven = false;
  // Set up before OpenSettingsDialog, which does not return until the dialog closes; the steps run
  // inside that dialog's event loop, while the locals captured by reference still exist.
  WhenModal([&](QWidget* modal) {
    auto* dialog = dynamic_cast<CSettingsDlg*>(modal);
    ASSERT_NE(dialog, nullptr);
    // A failed ASSERT leaves the lambda alone, not the test. Without this guard the dialog would
    // then stay open and OpenSettingsDialog would not return.
    struct CloseModal {
      QDialog* dialog;
      ~CloseModal() {
        if (dialog->isVisible()) dialog->done(QDialog::Rejected);
      }
    } closer{dialog};
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, 5000));
    EXPECT_EQ(dialog->ScanModeList()->currentIndex(), 1);  // the job's greyscale
    dialog->ResolutionList()->setFocus();
    dialog->ResolutionList()->setCurrentIndex(1);  // 150 dpi
    dialog->ScanModeList()->setCurrentIndex(2);    // full colour
    EXPECT_EQ(dialog->SummaryText(1045), QString::fromUtf8("なし"));
    Click(dialog->CloseButton());
    driven = true;
  });
  std::string oldNames[40], newNames[40];
  int renames = 0;
  EXPECT_EQ(OpenSettingsDialog(context_, 0, profileFile_, nullptr, oldNames, newNames, &renames), QDialog::Accepted);
  EXPECT_TRUE(driven);
  {
    CProfileManager store(profileFile_);
    const ProfileInfo* stored = store.GetCurrentInfo(0);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Resolution, 3);
    EXPECT_EQ(stored->ScanMode, 2);
    EXPECT_EQ(stored->Type, PROFILE_TYPE_NOT_STORED);
  }

  // The job saves JPEG files (their resolution and colour space tell what
  // was scanned); one A4 sheet goes through the simulated scanner and the
  // headless job.
  {
    CLaunchJobManager jobs(GetSettingsFolder() + "/" + kAssistantIniName);
    ASSERT_EQ(jobs.Load(), 0);
    jobs.GetJob(0)->FileFormat = FILE_FORMAT_JPEG;
    jobs.SaveJob(0);
  }
  const std::string sheet = dir_ + "/sheet.png";
  // A4 is 210 by 297 mm: 210 / 25.4 * 150 is about 1240 and 297 / 25.4 * 150 about 1754 pixels.
  // The red rectangle puts colour on the sheet for the colour space check below.
  ASSERT_EQ(RunWithin({"/usr/bin/convert", "-size", "1240x1754", "xc:white", "-units", "PixelsPerInch", "-density",
                       "150", "-fill", "red", "-draw", "rectangle 200,200 1000,600", "-type", "TrueColor", sheet},
                      60),
            0);
  const std::string bin = std::string(TYR_BINARY_DIR_PATH) + "/bin/";
  const int sim = platform::SpawnProcess({bin + "rk5scannersim", "--socket", "win.sock", "--keep-parent", "--sheets", sheet});
  ASSERT_GT(sim, 0);
  // The run folder was created empty, so its first entry shows that the simulator has started up;
  // the job must not look for the scanner before.
  EXPECT_TRUE(WaitFor([&] { return !fs::is_empty(dir_ + "/run"); }, 10000));
  // A run longer than 300 seconds is ended by timeout with status 124, so the text then holds
  // exit=124 and the test fails with the job's output.
  const std::string run = Capture("timeout 300 '" + bin + "rk5assistant' --run-job 0 2>&1; echo exit=$?");
  // The simulator is stopped and reaped before the checks, since a failed ASSERT would return and
  // leave it running.
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  ASSERT_NE(run.find("exit=0"), std::string::npos) << run;
  std::vector<std::string> pages;
  for (const std::string& f : Documents())
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".jpg") == 0) pages.push_back(f);
  ASSERT_EQ(pages.size(), 1u) << run;
  const std::string info = Capture("identify -units PixelsPerInch -format '%x %[colorspace] %w %h' '" + pages[0] + "'");
  std::istringstream fields(info);
  std::string density, space;
  int width = 0, height = 0;
  fields >> density >> space >> width >> height;
  EXPECT_EQ(std::lround(std::stod(density)), 150) << info;
  EXPECT_EQ(space, "sRGB") << info;  // the job's own profile scans greyscale
  // The longer edge is compared, so a page turned on its side passes too; 40 pixels at 150 dpi are
  // about 7 mm.
  EXPECT_NEAR(std::max(width, height), 1754, 40) << info;  // A4 at 150 dpi
}

TEST_F(SettingsWindow, PaperEditorCancelAndEscapeChangeNothing) {
  auto dialog = OpenDialog(2);
  std::string before;
  ASSERT_TRUE(platform::ReadWholeFile(profileFile_, &before));
  bool edited = false;
  WhenModal([&](QWidget* modal) {
    // Whatever happens here, the editor closes.
    struct CloseModal {
      QWidget* modal;
      ~CloseModal() {
        if (modal->isVisible())
          if (auto* d = dynamic_cast<QDialog*>(modal)) d->reject();
      }
    } closer{modal};
    auto* editor = dynamic_cast<CPapersizeDlg*>(modal);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, 5000));
    Click(editor->NewButton());
    QTest::keyClicks(editor->NameEdit(), "MyPaper");
    editor->HeightEdit()->setFocus();
    editor->HeightEdit()->selectAll();
    QTest::keyClicks(editor->HeightEdit(), "300");
    // The typed height is already in the editor's working entry, so Cancel has a real change to
    // discard.
    EXPECT_EQ(editor->Editor().Working().Height, 300);
    Click(editor->CancelButton());
    edited = true;
  });
  // The click returns only after the modal editor has closed, so edited is final on the next line.
  Click(dialog->EditButton());
  ASSERT_TRUE(edited);
  EXPECT_EQ(dialog->Model().Papers()->PaperList.size(), 20u);
  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  QTest::qWait(50);
  EXPECT_TRUE(dialog->isVisible());
  std::string after;
  ASSERT_TRUE(platform::ReadWholeFile(profileFile_, &after));
  EXPECT_EQ(after, before);
  // Hidden rather than closed with its button, which would store the profile.
  dialog->hide();
}

// Compares what the X server shows of the window with the dialog's own
// rendering: at most one pixel in a hundred may differ noticeably.
void ExpectLikeItsRendering(QWidget* window, const std::string& name) {
  QTest::qWait(100);
  const QImage reference = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage shot = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const std::string out = std::string(TYR_BINARY_DIR_PATH) + "/rk5settings_" + name;
  // Saved before the checks, so both images are there to look at when one fails.
  shot.save(QString::fromStdString(out + "_shot.png"));
  reference.save(QString::fromStdString(out + "_reference.png"));
  ASSERT_EQ(shot.size(), reference.size()) << name;
  long differing = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb a = shot.pixel(x, y), b = reference.pixel(x, y);
      // The three channel differences are added: 20 in each gives 60 and still passes, 61 counts.
      // A 600 by 400 window may have 2400 such pixels.
      if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60)
        ++differing;
    }
  EXPECT_LE(differing, shot.width() * shot.height() / 100) << name;
}

TEST_F(SettingsWindow, EachPageLooksAsItsRendering) {
  auto dialog = OpenDialog(1);
  ExpectLikeItsRendering(dialog.get(), "collapsed");
  const int collapsed = dialog->width();
  Click(dialog->ExpandButton());
  ASSERT_TRUE(WaitFor([&] { return dialog->Tabs()->isVisible() && dialog->width() > collapsed; }));
  EXPECT_TRUE(dialog->Tabs()->isEnabled());
  const char* names[] = {"basic", "quality", "crop"};
  for (int tab = 0; tab < 3; ++tab) {
    dialog->Tabs()->setCurrentIndex(tab);
    ExpectLikeItsRendering(dialog.get(), names[tab]);
  }
  Click(dialog->ExpandButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog->Tabs()->isVisible(); }));
  dialog->hide();
}

TEST_F(SettingsWindow, OutOfRangeValuesShowAndSaveSound) {
  const std::string section = CProfileManager(profileFile_).GetCurrentSectionName(0);
  // Written straight into the file, past the dialog's own limits: resolution 9 lies beyond 4,
  // blank skip value 99 beyond 20, rotation -4 below 0. Opening has to bring them into range, and
  // the close button has to store the corrected values.
  const std::pair<const char*, const char*> bad[] = {
      {"Type", "2"},        {"Resolution", "9"},   {"ScanMode", "7"},    {"BlankSkip", "1"},
      {"BlankSkipValue", "99"}, {"Gamma", "1"}, {"GammaMaster", "9.5"}, {"Brightness", "500"},
      {"Rotation", "-4"},   {"CutOutFrontEx", "-20"}};
  for (auto [key, value] : bad) ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key, value, profileFile_.c_str()));
  {
    auto dialog = OpenDialog(0);
    // A combo box reports -1 when no entry is selected, so 0 or more shows that the value was
    // brought to a listed one.
    EXPECT_GE(dialog->ResolutionList()->currentIndex(), 0);
    EXPECT_GE(dialog->ScanModeList()->currentIndex(), 0);
    Click(dialog->ExpandButton());
    const int sensitivity = dialog->BasicPage()->SensitivityEdit()->text().toInt();
    EXPECT_GE(sensitivity, 1);
    EXPECT_LE(sensitivity, 20);
    EXPECT_GE(dialog->BasicPage()->RotationList()->currentIndex(), 0);
    const ProfileInfo& shown = dialog->Model().Working();
    EXPECT_GE(shown.GammaMaster, 0.1);
    EXPECT_LE(shown.GammaMaster, 5.0);
    // The corrected mode and gamma decide whether the master gamma field can be used, so its text
    // is checked only when it is enabled.
    if (dialog->QualityPage()->Edit(Q_GAMMA_MASTER)->isEnabled())
      EXPECT_LE(dialog->QualityPage()->Edit(Q_GAMMA_MASTER)->text().toDouble(), 5.0);
    Click(dialog->CloseButton());
  }
  auto number = [&](const char* key) {
    // A missing key reads as -999, which the checks against 0 below would catch.
    return std::stod(platform::GetProfileString(profileFile_, section, key, "-999"));
  };
  EXPECT_GE(number("Resolution"), 0);
  EXPECT_LE(number("Resolution"), 4);
  EXPECT_LE(number("ScanMode"), 3);
  EXPECT_LE(number("BlankSkipValue"), 20);
  EXPECT_LE(number("GammaMaster"), 5.0);
  EXPECT_LE(number("Brightness"), 127);
  EXPECT_GE(number("Rotation"), 0);
  EXPECT_GE(number("CutOutFrontEx"), 0);
}

}  // namespace
