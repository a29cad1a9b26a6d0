// The job thread.
#include "job/scan_thread.h"

#include "job/job_window.h"

// Runs one job per object: ResumeThread starts InitInstance, and destruction joins it through
// Wait.
CLnScanThread::~CLnScanThread() { Wait(); }

bool CLnScanThread::ResumeThread() {
  if (!window_ || thread_.joinable()) return false;
  // Set before the thread starts, or it could overwrite the false stored by a quick job.
  running_ = true;
  thread_ = std::thread(&CLnScanThread::InitInstance, this);
  return true;
}

void CLnScanThread::Wait() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void CLnScanThread::InitInstance() {
  window_->EnableWindow(false);
  result_ = ExecJob(*window_);
  window_->EnableWindow(true);
  running_ = false;
}
