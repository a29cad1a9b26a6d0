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
  // Starts the job's application with the saved files: 0 or -1.
  int ExecJob_AppStarting(CLaunchJobInfo* job, const ProfileInfo* profile);

  // Opens the save folder after a run of a job with OpenSaveFolder on
  // (default: the desktop's handler).
  void SetFolderOpener(std::function<void(const std::string&)> open) { openFolder_ = std::move(open); }

  // What the last run did.
  int PagesDelivered() const { return delivered_; }
  const std::string& LastSavedPath() const { return lastSaved_; }

 private:
  // Writes one delivered page; false ends the run as failed.
  bool OutputPage(const ProfileInfo* profile, int button, CLaunchJobInfo* job, const RK5_SCAN_PARAM& param,
                  QD_IM_IMAGE* page);

  void OpenSaveFolder(CLaunchJobInfo* job);
  void ReportStopBySignal(int signal);
  void ReportProcessingFailures();
  std::string SavedFilesText();
  void DropPdfDocument(CLaunchJobInfo* job);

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
  std::vector<std::string> heldImages_;  // images of the pages in the open document
  int autoRotate_ = 0;
  bool documentOpen_ = false;
  std::string lastSaved_;
};
