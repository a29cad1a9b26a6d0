// The calibration program's dialog: a thin Qt view over CCalibrationLogic.
// It shows the fixed texts, the progress bar, the step or result text and
// the start/stop and end buttons; the calibration runs on a worker thread
// whose reports reach the window as queued calls. The window's menu (a
// right click or Alt+Space) holds the version item that opens the about box.
#pragma once
#include <QDialog>
#include <string>
#include <thread>
#include <vector>

#include "calibration/calib_app.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

class CCalibrationAppDlg : public QDialog {
 public:
  explicit CCalibrationAppDlg(CCalibrationLogic* logic, QWidget* parent = nullptr);
  ~CCalibrationAppDlg() override;

  // The start-up of the logic; enables the start button when it succeeded.
  void StartUp(const std::string& programFolder);
  // Opens the dialog as the program does: shows it, then reads the command
  // line (whose notices open centred over it) and starts up.
  void Open(const std::vector<std::string>& args, const std::string& programFolder);
  // The start button: starts the calibration or asks the running one to stop.
  void OnStart();

  QPushButton* startButton() const { return start_; }
  QPushButton* endButton() const { return end_; }
  QLabel* stepText() const { return step_; }
  QProgressBar* progressBar() const { return progress_; }
  QMenu* windowMenu() const { return menu_; }
  // The about box, modal.
  void ShowAbout();
  void reject() override;  // the end button, Escape and the close box end only an idle dialog

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Finished();

  CCalibrationLogic* logic_;
  std::thread worker_;
  QProgressBar* progress_;
  QLabel* caption_;
  QLabel* step_;
  QPushButton* start_;
  QPushButton* end_;
  QMenu* menu_;
  QAction* about_;
};
