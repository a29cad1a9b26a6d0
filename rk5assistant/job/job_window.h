// What the main window lends a job: its stores, the scan context, the
// selected job slot, its counters and flags, the status timer and the
// progress window. The main window's view (or the headless program, or a
// test) derives from JobWindow and lives longer than every job it starts:
// its destructor waits for JobThread before its own hooks go away.
// The hooks are called on the thread that runs the job; a view with
// widgets posts them to its user-interface thread.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "app/page_output.h"

class CLnScanThread;
class CPaperSizeManager;
class JobQuestions;
class WarningBoxes;
struct RK5_SCAN_CONTEXT;

class JobWindow {
 public:
  JobWindow();
  virtual ~JobWindow();

  // Stores, modal counter and flag (the job's busy counter and flag) and
  // the run's files.
  PageOutputHost Host;
  CPaperSizeManager* Papers = nullptr;
  RK5_SCAN_CONTEXT* ScanContext = nullptr;
  int SelectJob = 0;
  // 1 while a status-timer tick runs.
  std::atomic<int> TimerBusy{0};
  // The thread of the last scanning job.
  std::unique_ptr<CLnScanThread> JobThread;

  virtual void StopStatusTimer() {}
  virtual void StartStatusTimer() {}
  // Disables (false) or enables (true) the window around a scanning job.
  virtual void EnableWindow(bool enable) { (void)enable; }
  // Ends the program through the window's destruction and close path.
  virtual void EndApplication() {}
  // The modeless progress window: created before the job thread starts
  // (registered in the scan context), destroyed before the next job.
  virtual void CreateProgressWindow(int showLog) { (void)showLog; }
  virtual void DestroyProgressWindow() {}
  // Opens a save folder after a run.
  virtual void OpenFolder(const std::string& folder);
  // The questions of a running job; null: the answers of a run nobody
  // watches.
  virtual JobQuestions* Questions() { return nullptr; }
};

// Runs the selected job completely: the scan (unless the job only starts
// its application), the application, the scanner check and the status
// timer around it. 0, 1 cancelled, -1 refused or failed, 2 a missing store
// or record (the program then ends through EndApplication).
int ExecJob(JobWindow& window);
// One check of the scanner outside a job; closes a device left open.
void CheckScannerOnce(RK5_SCAN_CONTEXT* context);
// The scan command after the job panel's changes were committed: a job
// that only starts its application runs at once on this thread; any other
// destroys the last progress window, asks the scan warnings (anything but
// continue stops: 1), creates the progress window and starts the job on a
// CLnScanThread (0). -1 while the last job thread still runs.
int StartCurrentJob(JobWindow& window, WarningBoxes* warnings);
