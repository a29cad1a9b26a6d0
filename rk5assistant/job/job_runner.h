// The job runner: one press of a job button without windows. It opens the
// scanner, builds the scan parameter block from the slot's profile, takes
// page after page from the scan engine and writes each one through the page
// output (image formats) or the PDF output, offers to continue with more
// sheets, saves the run's files into the save folder and starts the job's
// application. The questions a run asks (continue with more sheets, the
// consumables reminder) go through JobQuestions, which the windows (or the
// headless program) implement. At the end of a run the job waits until
// the progress window is closed. One runner serves one job at a time on the
// job thread; the caller owns the context, the stores and the host.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/page_output.h"
#include "job/maintenance_check.h"
#include "scan/rk5_scan_context.h"

class CLaunchJobInfo;
class CPaperSizeManager;
struct ProfileInfo;

// Results of the job steps.
inline constexpr int LAUNCH_RETURN_OK = 0;
inline constexpr int LAUNCH_RETURN_CANCEL = 1;
inline constexpr int LAUNCH_RETURN_NG = -1;
inline constexpr int LAUNCH_RETURN_NULL_PTR = 2;

// The answers of the continue question.
inline constexpr int CONTINUE_YES = 6;
inline constexpr int CONTINUE_NO = 7;

// What a run asks its user. The default answers are those of a run nobody
// watches: no more sheets.
class JobQuestions : public MaintenanceReminder {
 public:
  virtual ~JobQuestions() = default;
  // After the last sheet: CONTINUE_YES to scan more sheets, CONTINUE_NO.
  virtual int AskContinue(RK5_SCAN_CONTEXT* context) {
    (void)context;
    return CONTINUE_NO;
  }
  // Hides (false) or shows (true) the progress window around the question.
  virtual void ShowProgress(bool show) { (void)show; }
  // The consumables reminder; unanswered it stays switched on.
  bool ShowReminder(const std::string& caption, const std::string& text) override {
    (void)caption, (void)text;
    return false;
  }
};

class CJobRunner {
 public:
  CJobRunner(RK5_SCAN_CONTEXT* context, PageOutputHost& host, CPaperSizeManager* papers, JobQuestions* questions);

  // The scan part of a job: 0 done, 1 cancelled by the user, -1 failure,
  // 2 when the profile's paper size is missing.
  int ExecJob_Scan(ProfileInfo* profile, int button, CLaunchJobInfo* job);
  // Starts the job's application with the saved files: 0 or -1; 1 when the
  // program was asked to end, which starts none.
  int ExecJob_AppStarting(CLaunchJobInfo* job, const ProfileInfo* profile);

  // Opens the save folder after a run of a job with OpenSaveFolder on
  // (default: the desktop's handler).
  void SetFolderOpener(std::function<void(const std::string&)> open) { openFolder_ = std::move(open); }

  // Whether each sheet fed is written to the run's folder as it is read
  // (on), and synced to the disk there (on): a benchmark compares.
  void KeepSheets(bool keep, bool sync) {
    keepSheets_ = keep;
    syncSheets_ = sync;
  }

  // What the last run did.
  int PagesDelivered() const { return delivered_; }
  const std::string& LastSavedPath() const { return lastSaved_; }

 private:
  // What became of a delivered page: written to its file (or into the
  // run's document, its image kept until the document is whole), in the
  // document without a kept image, kept as an image in the run's folder,
  // or lost.
  enum class PageFate { Written, InDocument, Kept, Lost };
  // Writes one delivered page; anything but Written ends the run as failed.
  PageFate OutputPage(int button, CLaunchJobInfo* job, QD_IM_IMAGE* page, int32_t sheet);
  // Ends the run as a failed step does: no further sheet is fed, and the
  // sheets already fed still come and are written or kept.
  void StopRun();

  void OpenSaveFolder(CLaunchJobInfo* job);
  // After a run that stopped early (a termination request, a failure) or
  // that left a sheet fed unsaved (its reading failed, it was ejected
  // unread, its image was not kept): what stopped it, each such sheet and
  // what became of it, and where the saved files and kept pages are
  // (keptLines, empty when none were kept); engineFailed when the scan
  // engine ended the run for a failure. False when there is nothing of the
  // kind (nothing is said).
  bool ReportEarlyEnd(const std::string& keptLines, bool engineFailed);
  std::string FailureCause();
  // The message of a failed save: why (a full save folder as such) and
  // which files were saved.
  std::string SaveFailureText(CLaunchJobInfo* job);
  std::string SavedFilesText();
  void DropPdfDocument(CLaunchJobInfo* job);
  // Runs one step of the run's end: a step that runs out of memory is
  // logged and said, and the end goes on (the run keeps its result).
  template <typename Step>
  bool EndStep(const char* name, Step&& step) noexcept;
  bool WorkFilesLeft(CLaunchJobInfo* job) noexcept;
  void CheckMaintenance();

  RK5_SCAN_CONTEXT* context_;
  PageOutputHost& host_;
  CPaperSizeManager* papers_;
  JobQuestions* questions_;
  JobQuestions silent_;
  std::function<void(const std::string&)> openFolder_;
  int delivered_ = 0;
  int transferred_ = 0;  // pages that reached a file
  int pdfPage_ = 0;
  bool pdfFailed_ = false;                // a page could not be converted: the rest are kept as images
  bool stopAsked_ = false;                // the engine was asked to end the run (StopRun)
  bool pageFailed_ = false;               // a page was not written: the run failed
  // The run failed only for pages of the open document whose images could
  // not be kept, each after the engine had fed its last sheet: once the
  // document is whole every sheet was saved, and the stop cut nothing short.
  bool failedOnlyUnheld_ = false;
  std::vector<int32_t> lostSheets_;       // sheets of pages that were neither written nor kept
  std::vector<int32_t> writtenSheets_;    // sheets of pages that were written (or went into the document)
  std::vector<int32_t> unheldSheets_;     // sheets of pages in the open document without a kept image
  std::vector<std::string> heldImages_;  // images of the pages in the open document
  int autoRotate_ = 0;
  bool documentOpen_ = false;
  bool keepSheets_ = true;
  bool syncSheets_ = true;
  std::string lastSaved_;
};
