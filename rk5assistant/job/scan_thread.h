// The job thread: created suspended, given the main window, resumed; it
// disables the window, runs ExecJob, enables the window again and ends.
// The main window owns the object; its destruction waits for the job.
#pragma once
#include <atomic>
#include <thread>

class JobWindow;

class CLnScanThread {
 public:
  CLnScanThread() = default;
  CLnScanThread(const CLnScanThread&) = delete;
  CLnScanThread& operator=(const CLnScanThread&) = delete;
  ~CLnScanThread();

  void SetMainWindow(JobWindow* window) { window_ = window; }
  // Starts the thread once; false without a window or when already started.
  bool ResumeThread();
  // True from the resume to the end of the job.
  bool Running() const { return running_.load(); }
  // Waits for the end of the job.
  void Wait();
  // ExecJob's result once the thread has ended.
  int Result() const { return result_.load(); }

 private:
  void InitInstance();

  JobWindow* window_ = nullptr;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<int> result_{0};
};
