// rk5ui_reference_shots: the reference renderings of the window tests. It
// makes the main window (on the settings of the environment, with a
// simulated scanner in this process), the about box with that scanner's
// information and the progress window in the state a run of job 4 over
// three sheets ends in, draws each offscreen and saves it as a PNG.
//
//   rk5ui_reference_shots <output folder>
#include <QApplication>
#include <cstdio>

#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "controls/qt_japanese.h"
#include "scan/rk5_scan_context.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "sim/sim_device.h"
#include "ui/views/about_dlg.h"
#include "ui/views/main_dlg.h"
#include "ui/views/progress_dlg.h"

namespace {
bool Save(QWidget& widget, const QString& path) {
  widget.show();
  QApplication::processEvents();
  return widget.grab().save(path);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rk5ui_reference_shots <output folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  LoadQtJapanese(&qapp);  // as the program has Qt's own texts
  const QString out = QString::fromLocal8Bit(argv[1]);
  CLaunchAppApp app;
  app.ProfileName = GetSettingsFolder() + "/" + kAssistantIniName;
  auto scanner = SimAttachDevice(5, "reference");

  CMainDlg window;
  if (!window.Create()) return 1;
  window.EnableScanButton(true);
  window.OnOpen();
  bool ok = Save(window, out + "/main.png");

  window.OnAbout([&](const AboutInfo& info) {
    CAboutDlg about(info);
    ok = Save(about, out + "/about.png") && ok;
  });

  // The end of a run of job 4: three sheets read and processed, the pages
  // sent on, the run complete.
  const int slot = 4;
  ProfileInfo* profile = window.Host.Profiles->GetCurrentInfo(slot);
  const PaperSizeInfo* paper = profile ? window.Papers->FindPaperSize(profile->PaperName) : nullptr;
  RK5_SCAN_PARAM param{};
  MakeScanParam(paper, profile, &param);
  CProgressDlg progress(nullptr, profile ? profile->ResultDisp : 1, nullptr);
  CProgressModel& m = progress.MutableModel();
  m.OnScanStart(&param, 1);
  m.OnReadProgress(PROGRESS_TEXT | PROGRESS_DONE | 3, -1);
  m.OnImageProgress(PROGRESS_TEXT | PROGRESS_DONE, -1, 3);
  m.OnTransferCount(3);
  m.OnComplete();
  progress.Refresh();
  ok = Save(progress, out + "/progress.png") && ok;
  return ok ? 0 : 1;
}
