// The scan part of a job: the page loop over the scan engine, the output of
// each page, the continuation with more sheets and the end of the run that
// saves the files.
#include "job/job_runner.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "app/app_utils.h"
#include "app/launch_job_info.h"
#include "app/launch_job_manager.h"
#include "app/message_service.h"
#include "app/run_folder.h"
#include "app/save_files.h"
#include "app/settings_guard.h"
#include "device/error_log.h"
#include "device/folder_helpers.h"
#include "job/app_launch.h"
#include "job/job_progress.h"
#include "job/maintenance_check.h"
#include "ocr/ocr_ctrl.h"
#include "ocr/ocr_library.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/sync.h"
#include "platform/termination.h"
#include "scan/sheet_files.h"
#include "settings/paper_size.h"
#include "settings/profile_info.h"
#include "settings/scan_param.h"
#include "settings/settings_text.h"

namespace {

// Status texts of the progress window (they live as long as the program).
constexpr const char* kPdfStart = "PDF変換開始...";
constexpr const char* kPdfDone = "PDF変換完了";
constexpr const char* kPdfFailed = "PDF変換失敗";
constexpr const char* kImageSaved = "画像保存完了";
constexpr const char* kImageFailed = "画像保存失敗";
constexpr const char* kConverting = "ファイル変換中...";
constexpr const char* kEndStepFailed =
    "パソコンのメモリが不足したため、スキャンの終了時の処理の一部を行えませんでした。詳しくはエラーログをご覧ください。";
constexpr const char* kCountersNotWritten = "消耗品の交換の記録を設定ファイルに書き込めませんでした。";

void Log(RK5_SCAN_CONTEXT* context, const char* utf8) {
  WriteErrorLog(context ? context->logModule : nullptr, "%s", SettingsText(utf8).c_str());
}

// Logs the folder that holds a run's unsaved pages, and gives the lines of
// a message that name it (with the warning for a folder in the temporary
// folder).
std::string KeptPagesLines(RK5_SCAN_CONTEXT* context, const std::string& kept) {
  WriteErrorLog(context ? context->logModule : nullptr, "%s %s", SettingsText("保存されなかった画像の場所:").c_str(),
                kept.c_str());
  return "保存されなかった画像は次のフォルダに残してあります。\r\n" + kept + KeptFolderWarning(kept);
}

int ClampTo(int value, int max) { return value < 0 || value > max ? 0 : value; }

// The message of a run that could not begin because its folder could not
// be made.
std::string RunFolderFailureText(const RunFolderFailure& failure) {
  return "スキャンした画像を置くフォルダに書き込めないため、スキャンを開始しませんでした。原稿は送られていません。\r\n"
         "書き込めないのは次のフォルダです（" + FileErrorReason(failure.error) + "）。\r\n" + failure.folder;
}

// The page loop leaves the engine's run with Rk5_EndScan unless the run
// keeps feeding.
void EndRun(RK5_SCAN_CONTEXT* context, const RK5_SCAN_PARAM& param) {
  if (param.nTransferMode != 1) Rk5_EndScan(context);
}

}  // namespace

CJobRunner::CJobRunner(RK5_SCAN_CONTEXT* context, PageOutputHost& host, CPaperSizeManager* papers,
                       JobQuestions* questions)
    : context_(context),
      host_(host),
      papers_(papers),
      questions_(questions ? questions : &silent_),
      openFolder_([](const std::string& folder) { OpenFolderInDesktop(folder); }) {}

// The folder of the last saved file, opened when the job asks for it;
// never for a job that hands its files to a built-in application.
void CJobRunner::OpenSaveFolder(CLaunchJobInfo* job) {
  const size_t slash = lastSaved_.rfind('/');
  const std::string folder = slash == std::string::npos ? lastSaved_ : lastSaved_.substr(0, slash);
  if (folder.empty()) return;
  if (job->GetStartUp() == 1 && job->IsBuiltInApp == 1) return;
  job->OpenSaveFolder = ClampTo(job->OpenSaveFolder, 1);
  if (job->OpenSaveFolder == 1 && openFolder_) openFolder_(folder);
}

CJobRunner::PageFate CJobRunner::OutputPage(int button, CLaunchJobInfo* job, QD_IM_IMAGE* page, int32_t sheet) {
  int sub = 0;
  const int kind = GetOutputKind(job->FileFormat, &sub);
  if (kind == OUTPUT_PDF && host_.FileCounter < kMaxRunFiles) {
    // The page's image stays on disk until the PDF that holds it is whole.
    const std::string image = KeepPageImage(page, delivered_);
    if (image.empty()) WriteErrorLog(context_->logModule, "%s", SettingsText("ページ画像の一時保存失敗").c_str());
    const PageFate unwritten = image.empty() ? PageFate::Lost : PageFate::Kept;
    if (pdfFailed_) return unwritten;  // no document any more: the page is kept as an image
    std::string temp;
    if (MakeTempFilePath(&temp, host_.FileCounter, job) != 0) {
      LogTempPathFailure("ExecJob_Scan()");
      return unwritten;
    }
    const int quality = GetOutputQuality(job->GetCompress(), page->bits);
    Rk5_SetProgressStatusText(context_, kPdfStart);
    const bool single = job->FileFormat == FILE_FORMAT_PDF_SINGLE;
    // Multi-page (and every-two-pages, which makes one document as well).
    const int32_t rc = single ? SaveSinglePagePdf(context_, page, temp, job->Extract, autoRotate_, quality)
                              : AddPdfPage(context_, page, temp, job->Extract, autoRotate_, pdfPage_, quality);
    if (rc != 0) {
      // The failed page and every later one are kept as images; of a
      // multi-page document nothing is left, its pages are kept as well.
      Log(context_, single ? "PDFシングル保存失敗" : "PDFマルチ保存失敗");
      Rk5_SetProgressStatusText(context_, kPdfFailed);
      pdfFailed_ = true;
      if (!single) DropPdfDocument(job);  // the document was ended with the failure
      return unwritten;
    }
    Rk5_SetProgressStatusText(context_, kPdfDone);
    if (single) {
      ++host_.FileCounter;
      if (!image.empty()) unlink(image.c_str());
      return PageFate::Written;
    }
    documentOpen_ = true;
    ++pdfPage_;
    host_.FileCounter = 1;
    if (!image.empty()) {
      heldImages_.push_back(image);
      return PageFate::Written;
    }
    unheldSheets_.push_back(sheet);  // lost should the document fail
    return PageFate::InDocument;
  }
  bool written = false;
  if (kind >= 0 && kind != OUTPUT_PDF && host_.FileCounter < kMaxRunFiles) {
    if (autoRotate_ != 0) {
      // A failed turn is reported (memory that is short as such); the page
      // is saved as it came.
      const int32_t turned = COcrCtrl::AutoRotate(context_, page, 1);
      if (turned != 0) Rk5_SetError(turned == QDIM_STS_MEMORY_ERR ? turned : OCR_STS_ROTATE_FAILED, context_);
    }
    written = SavePageImage(button, host_, job, page) == 0;
  }
  if (written) {
    Rk5_SetProgressStatusText(context_, kImageSaved);
    ++host_.FileCounter;
    return PageFate::Written;
  }
  // A page with nowhere to go, or whose file could not be written, fails
  // the run; its image is kept in the run's folder when it can be.
  Log(context_, "画像保存失敗");
  Rk5_SetProgressStatusText(context_, kImageFailed);
  return KeepPageImage(page, delivered_).empty() ? PageFate::Lost : PageFate::Kept;
}

void CJobRunner::StopRun() {
  if (stopAsked_) return;
  stopAsked_ = true;
  Rk5_StopScan(context_);
}

int CJobRunner::ExecJob_Scan(ProfileInfo* profile, int button, CLaunchJobInfo* job) {
  host_.FileCounter = 0;
  host_.SavedFiles.clear();
  delivered_ = 0;
  transferred_ = 0;
  lastSaved_.clear();
  heldImages_.clear();
  pdfFailed_ = false;
  stopAsked_ = false;
  pageFailed_ = false;
  failedOnlyUnheld_ = false;
  lostSheets_.clear();
  writtenSheets_.clear();
  unheldSheets_.clear();
  if (!job || !profile) return LAUNCH_RETURN_NULL_PTR;
  // A page file that cannot be written says why (a full disk as such).
  host_.SetError = [context = context_](uint32_t status) { Rk5_SetError(static_cast<int32_t>(status), context); };
  const int startUp = job->GetStartUp();
  if (!context_) {
    Log(nullptr, "スキャナの初期化に失敗");
    return LAUNCH_RETURN_NG;
  }
  if (Rk5_OpenScanner(context_) != 1) {
    Log(context_, "スキャナの初期化に失敗");
    CloseProgressWindow(context_);
    return LAUNCH_RETURN_NG;
  }
  const PaperSizeInfo* paper = papers_ ? papers_->FindPaperSize(profile->PaperName) : nullptr;
  if (!paper) {
    WriteErrorLog(context_->logModule, "pPapersizeInfo = 0x%08x", 0u);
    CloseProgressWindow(context_);
    Rk5_CloseScanner(context_);
    return LAUNCH_RETURN_NULL_PTR;
  }
  RK5_SCAN_PARAM param{};
  MakeScanParam(paper, profile, &param);
  QD_IM_IMAGE* images[RK5_PAGE_SLOTS] = {};
  QD_IM_IMAGE* work = nullptr;
  if (Rk5_InitImageMem(context_, &param, images, &work) != 1) {
    Rk5_FreeImageMem(&param, images, &work);  // what was made before the failure
    CloseProgressWindow(context_);
    Rk5_CloseScanner(context_);
    return LAUNCH_RETURN_NG;
  }
  const bool pdf = job->FileFormat >= FILE_FORMAT_PDF_MULTI && job->FileFormat <= FILE_FORMAT_PDF_SINGLE;
  if (pdf && COcrCtrl::Init(context_) != 0) {
    Rk5_FreeImageMem(&param, images, &work);
    CloseProgressWindow(context_);
    Rk5_CloseScanner(context_);
    return LAUNCH_RETURN_NG;
  }

  // The run's own work folder: nothing of another run or program mixes in.
  RunFolderFailure failure;
  const std::string runFolder = BeginRunFolder(&failure);
  if (RunsFolderIsTemporary(runFolder))
    WriteErrorLog(context_->logModule, "%s %s -> %s",
                  SettingsText("状態フォルダに書き込めないため、一時フォルダで作業します（再起動で消えることがあります）:").c_str(),
                  platform::GetStateFolderPath().c_str(), runFolder.c_str());
  if (runFolder.empty()) {
    // Without a folder to keep its pages in, the run does not begin: no
    // sheet is fed. The user is told why and where.
    LogTempPathFailure("ExecJob_Scan()");
    WriteErrorLog(context_->logModule, "%s %s errno=%d", SettingsText("作業フォルダを作成できません:").c_str(),
                  failure.folder.c_str(), failure.error);
    host_.ShowMessage(MB_OK | MB_ICONERROR, RunFolderFailureText(failure));
    if (pdf) COcrCtrl::Terminate(context_);
    Rk5_FreeImageMem(&param, images, &work);
    CloseProgressWindow(context_);
    Rk5_CloseScanner(context_);
    return LAUNCH_RETURN_NG;
  }

  // Every sheet fed is in a file of the run's folder as soon as it is read.
  Rk5_KeepSheetsIn(context_, keepSheets_ ? runFolder : std::string(), syncSheets_);

  int32_t slot = 0, request = 0, endFlag = 0, pending = 0;
  bool stop = false;
  int last = 0;
  pdfPage_ = 0;
  autoRotate_ = 0;
  documentOpen_ = false;
  Rk5_SetJobActive(context_, 1);
  context_->batchStart = 1;
  context_->firstStatus = 0;  // what this run reports decides its message
  context_->lastStatus = 0;
  const bool bilevel = profile->ScanMode == 0;
  bool engineMissing = false;

  for (;;) {
    // The page loop.
    for (;;) {
      // A program asked to end stops the run as a failed step does, but
      // every sheet already fed is still written or kept; before the run
      // has begun it does not begin.
      if (platform::TerminationSignal() != 0 && !stopAsked_) {
        if (request == 0) {
          last = 2;
          stop = true;
          break;
        }
        StopRun();
      }
      ++request;
      last = Rk5_GoScan(&param, context_, images, &slot, work, &request, &endFlag, &pending);
      // The end of a run that was asked to end is no failure of its own.
      if (last == 1 && platform::TerminationSignal() != 0) stopAsked_ = true;  // asked by the program's watcher
      if (last == 1 && !stopAsked_) Log(context_, "スキャンが失敗しました。");
      if (last == 1 || last == 2) {
        stop = true;
        EndRun(context_, param);
        break;
      }
      if (last == 0 && slot >= 0 && slot < RK5_PAGE_SLOTS) {
        ++delivered_;
        job->PrefixType = ClampTo(job->PrefixType, 2);
        if (job->PrefixType == 0 && host_.FileCounter < kMaxRunFiles)
          host_.DatePrefixes[host_.FileCounter] = MakeDateTimePrefix(job);
        if (profile->Rotation == 4 && !engineMissing) {
          // Without the engine no page can be turned: said once, the
          // pages are saved as they came.
          if (!pdf && !OcrEngineLoaded(context_->logModule)) {
            engineMissing = true;
            Rk5_SetError(OCR_STS_ENGINE_MISSING, context_);
          } else {
            autoRotate_ = 1;
          }
        }
        if (bilevel) param.nBitCount = 1;
        __atomic_fetch_sub(&pending, 1, __ATOMIC_SEQ_CST);  // the engine changes it too
        const int32_t sheet = Rk5_GetPageSheet(context_, slot);
        const PageFate fate = OutputPage(button, job, images[slot], sheet);
        if (fate == PageFate::Written || fate == PageFate::InDocument) {
          ++transferred_;
          writtenSheets_.push_back(sheet);
        }
        if (fate == PageFate::Lost) lostSheets_.push_back(sheet);
        // A page that was not written, or whose image could not be kept
        // while its document is open, ends the run as failed, before its
        // slot could make room for another sheet; the sheets already fed
        // still come.
        if (fate != PageFate::Written) {
          const bool afterLastSheet = __atomic_load_n(&endFlag, __ATOMIC_SEQ_CST) == 1;
          failedOnlyUnheld_ = (!pageFailed_ || failedOnlyUnheld_) && fate == PageFate::InDocument && afterLastSheet;
          pageFailed_ = true;
          StopRun();
        }
        Rk5_ReleasePageSlot(&param, context_, slot);
      }
      // The engine's control thread stores the end flag while the loop runs.
      if (__atomic_load_n(&endFlag, __ATOMIC_SEQ_CST) == 1 && __atomic_load_n(&pending, __ATOMIC_SEQ_CST) <= 0) break;
    }
    // More sheets?
    if (param.nTransferMode == 2 || profile->ScanContinueLaunch != 1 || stop || last == 1 || last == 2 ||
        platform::TerminationSignal() != 0)
      break;
    if (startUp == 1) {
      Rk5_SetError(RK5_STS_NO_CONTINUE, context_);
      break;
    }
    platform::Sleep(100);
    questions_->ShowProgress(false);
    if (questions_->AskContinue(context_) != CONTINUE_YES) {
      if (profile->ResultDisp == 1) questions_->ShowProgress(true);
      break;
    }
    __atomic_store_n(&endFlag, 0, __ATOMIC_SEQ_CST);
    {
      // The next batch starts at the next request, once the engine's run
      // is no longer active (its control thread starts a batch only then).
      std::lock_guard<platform::CriticalSection> lock(context_->lock);
      context_->imageCounter = 0;
      context_->pageNumber = 1;
      context_->runActive = 0;
      context_->continueReset = 0;
      context_->batchStart = request + 1;
    }
    questions_->ShowProgress(true);
  }

  // Finishing the run.
  EndRun(context_, param);
  if ((last == 1 && param.nTransferMode == 1 && __atomic_load_n(&endFlag, __ATOMIC_SEQ_CST) == 0) ||
      context_->readingFlag.load() == 1) {
    // The loop was left while the engine still runs (a run asked to end
    // does not leave it early): every page that still comes is kept, or
    // named, until the engine has ended the run.
    StopRun();
    for (int rounds = 0; rounds < 100000; ++rounds) {
      ++request;
      const int32_t r = Rk5_GoScan(&param, context_, images, &slot, work, &request, &endFlag, &pending);
      if (r == 0 && slot >= 0 && slot < RK5_PAGE_SLOTS) {
        ++delivered_;
        const int32_t sheet = Rk5_GetPageSheet(context_, slot);
        if (KeepPageImage(images[slot], delivered_).empty()) lostSheets_.push_back(sheet);
        Rk5_ReleasePageSlot(&param, context_, slot);
      }
      if (r == 2 || (r == 1 && context_->readingFlag.load() == 0)) break;
    }
  }
  Rk5_WaitScanIdle(context_);
  // Every page delivered is written or kept (or named): the sheets' own
  // files go.
  Rk5_KeepSheetsIn(context_, std::string(), false);
  Rk5_DropSheetFiles(context_);
  Rk5_FreeImageMem(&param, images, &work);
  Rk5_EndScan(context_);
  if (pdf) {
    // Every document the run opened is closed here, whatever its format.
    // Once it is whole its pages' images go; a document that could not be
    // finished is not saved, its pages' images stay (and the pages whose
    // images could not be kept are named).
    const bool ended = EndStep("TerminateSavePDF", [&] {
      if (documentOpen_ && COcrCtrl::ConvertUsers() > 0 && COcrCtrl::TerminateSavePDF(context_) != 0) {
        pdfFailed_ = true;
        pageFailed_ = true;
        DropPdfDocument(job);
      } else {
        for (const std::string& image : heldImages_) unlink(image.c_str());
        heldImages_.clear();
        documentOpen_ = false;
        unheldSheets_.clear();
        if (failedOnlyUnheld_ && !pdfFailed_) pageFailed_ = false;  // every sheet is in the document
      }
    });
    if (!ended) {
      // Cut off while the document was being finished: it is not saved,
      // its pages' images stay.
      pdfFailed_ = pageFailed_ = true;
      documentOpen_ = false;
      host_.FileCounter = 0;
    }
    COcrCtrl::Terminate(context_);
    if (pdfFailed_) EndStep("PDF message", [&] { host_.ShowMessage(MB_OK | MB_ICONERROR, "PDFファイル作成に失敗しました。"); });
  }
  if (delivered_ > 0) EndStep("Rk5_SetProgressStatusText", [&] { Rk5_SetProgressStatusText(context_, kConverting); });
  int savedRc = -1;
  if (!EndStep("SaveScannedFiles", [&] { savedRc = SaveScannedFiles(&lastSaved_, job, host_, profile, button); }))
    savedRc = WorkFilesLeft(job) ? -1 : 0;  // a page whose work file went was saved
  // A built-in application takes its files from the work folder; for any
  // other job what is left there are pages that were not saved.
  std::string kept = EndRunFolder();
  EndStep("messages", [&] {
    if (job->GetStartUp() == 1 && job->IsBuiltInApp == 1 && !host_.SavedFiles.empty()) kept.clear();
    std::string keptLines = kept.empty() ? std::string() : KeptPagesLines(context_, kept);
    // A failed save says why (a full disk as such), which files were saved
    // and where the others are kept.
    if (savedRc == -1) {
      host_.ShowMessage(MB_OK | MB_ICONERROR, SaveFailureText(job) + (keptLines.empty() ? "" : "\r\n" + keptLines));
      keptLines.clear();
    }
    // A run that stopped early, or left a sheet fed unsaved, says why and
    // where everything is in one message; otherwise kept pages are named
    // alone.
    if (!ReportEarlyEnd(keptLines, last == 1 && !stopAsked_) && !keptLines.empty())
      host_.ShowMessage(MB_OK | MB_ICONWARNING, keptLines);
  });
  const bool engineFailed = last == 1 && !stopAsked_;
  EndStep("OpenSaveFolder", [&] { OpenSaveFolder(job); });
  Rk5_SetJobActive(context_, 0);
  // The progress window's last words (a window may make text of them).
  if (delivered_ > 0) EndStep("Rk5_PostTransferCount", [&] { Rk5_PostTransferCount(context_, transferred_); });
  if (profile->ResultDisp == 0 || ((last == 1 || last == 2) && host_.SavedFiles.empty()))
    EndStep("CloseProgressWindow", [&] { CloseProgressWindow(context_); });
  EndStep("Rk5_WaitProgressClosed", [&] { Rk5_WaitProgressClosed(context_); });
  if (host_.RefreshFileNameExample) EndStep("RefreshFileNameExample", [&] { host_.RefreshFileNameExample(); });
  EndStep("Rk5_ClearScanParam", [&] { Rk5_ClearScanParam(context_); });
  if (host_.Jobs) EndStep("CheckMaintenanceWarning", [&] { CheckMaintenance(); });
  EndStep("Rk5_CloseScanner", [&] { Rk5_CloseScanner(context_); });
  bool failures = true;  // unknown when they cannot be had
  EndStep("GetRunFailures", [&] {
    std::vector<int32_t> failed, lost;
    Rk5_GetRunFailures(context_, &failed, &lost);
    failures = !failed.empty() || !lost.empty();
  });
  if (engineFailed || failures || pageFailed_ || savedRc == -1 || pdfFailed_) return LAUNCH_RETURN_NG;
  if (last == 2 || savedRc == 1 || platform::TerminationSignal() != 0) return LAUNCH_RETURN_CANCEL;
  return LAUNCH_RETURN_OK;
}

template <typename Step>
bool CJobRunner::EndStep(const char* name, Step&& step) noexcept {
  try {
    step();
    return true;
  } catch (const std::bad_alloc&) {
    // Said when memory allows; the log line needs none of its own.
    WriteErrorLog(context_->logModule, "ExecJob_Scan - %s: %s", name, SettingsText("メモリ不足").c_str());
  }
  try {
    host_.ShowMessage(MB_OK | MB_ICONWARNING, kEndStepFailed);
  } catch (const std::bad_alloc&) {
  }
  return false;
}

// After a save cut off by a failed allocation: whether a page's work file
// is still in the run's folder (a page that was saved left it).
bool CJobRunner::WorkFilesLeft(CLaunchJobInfo* job) noexcept {
  try {
    for (int n = 0; n < host_.FileCounter && n < kMaxRunFiles; ++n) {
      std::string path;
      if (MakeTempFilePath(&path, n, job) != 0 || platform::FileExists(path)) return true;
    }
    return false;
  } catch (const std::bad_alloc&) {
    return true;
  }
}

// The consumables check after the run; counters that could not be written
// are logged and said.
void CJobRunner::CheckMaintenance() {
  const std::string& settings = host_.Jobs->FileName;
  if (CheckMaintenanceWarning(context_, settings, questions_) != kMaintenanceNotWritten) return;
  const int writeError = errno;
  // A file whose read failed is named with that reason alone: a run never
  // works on the built-in defaults.
  const int readError = platform::ProfileReadFailure(settings);
  const std::string problem =
      readError != 0 ? SettingsReadFailureText(settings, readError) : SettingsWriteProblem(settings, writeError);
  WriteErrorLog(context_->logModule, "CheckMaintenanceWarning - %s %s", SettingsText(kCountersNotWritten).c_str(),
                SettingsText(problem).c_str());
  host_.ShowMessage(MB_OK | MB_ICONWARNING, std::string(kCountersNotWritten) + "\r\n" + settings +
                                                (problem.empty() ? "" : "\r\n" + problem));
}

// Drops a multi-page document that could not be made whole: its file
// (temp0) is no whole PDF and is removed, the images of its pages stay in
// the run's folder.
void CJobRunner::DropPdfDocument(CLaunchJobInfo* job) {
  std::string document;
  if (MakeTempFilePath(&document, 0, job) == 0) unlink(document.c_str());
  documentOpen_ = false;
  host_.FileCounter = 0;
  // Its pages reached no file: the count of pages transferred leaves them out.
  transferred_ = std::max(0, transferred_ - pdfPage_);
  pdfPage_ = 0;
  heldImages_.clear();
  lostSheets_.insert(lostSheets_.end(), unheldSheets_.begin(), unheldSheets_.end());
  unheldSheets_.clear();
}

// The lines of a message about a run that stopped early that say where its
// saved files are, logged as well; empty when none were saved.
std::string CJobRunner::SavedFilesText() {
  if (host_.SavedFiles.empty()) return "";
  const std::string folder = GetFolderOfPath(host_.SavedFiles.back());
  WriteErrorLog(context_->logModule, "%s %s", SettingsText("保存したファイルの場所:").c_str(), folder.c_str());
  return "\r\nスキャンした" + std::to_string(host_.SavedFiles.size()) + "個のファイルは次のフォルダに保存しました。\r\n" + folder;
}

std::string CJobRunner::SaveFailureText(CLaunchJobInfo* job) {
  const std::string folder = job->GetSaveFolder();
  std::string text = "ファイルの保存に失敗しました。";
  if (!folder.empty() && platform::FolderExists(folder) && FolderDiskFull(folder))
    text = "保存先のディスクの空き容量が不足したため、ファイルを保存できませんでした。\r\n"
           "空きがないのは次のフォルダのあるディスクです。\r\n" + folder;
  WriteErrorLog(context_->logModule, "ExecJob_Scan - %s", SettingsText(text).c_str());
  if (host_.SavedFiles.empty()) return text + "\r\n保存できたファイルはありません。";
  constexpr size_t kListed = 10;
  text += "\r\n次のファイルは保存しました。";
  for (size_t i = 0; i < host_.SavedFiles.size() && i < kListed; ++i) text += "\r\n" + host_.SavedFiles[i];
  if (host_.SavedFiles.size() > kListed)
    text += "\r\nほか" + std::to_string(host_.SavedFiles.size() - kListed) + "個のファイル";
  return text;
}

// What made the run fail, as the first line of the message about it: a
// full disk (and where), a file past the size limit, memory that ran
// short, or else the code of the first status the run reported (later
// reports often follow from the first, or come after it by chance: both
// the first and the last are looked at for the causes named).
std::string CJobRunner::FailureCause() {
  const int32_t first = context_->firstStatus.load(), last = context_->lastStatus.load();
  auto reported = [&](std::initializer_list<int32_t> statuses) {
    for (int32_t s : statuses)
      if (first == s || last == s) return true;
    return false;
  };
  if (reported({QDIM_STS_MEMORY_ERR, RK5_STS_NO_MEMORY})) return "パソコンのメモリが不足したため、スキャンを中止しました。";
  if (reported({QDIM_STS_FILE_TOO_LARGE})) return "ファイルの大きさが上限を超えたため、スキャンを中止しました。";
  // A write that failed for want of space may have been reported as a
  // failure of the library that wrote: the folders the run writes in are
  // checked.
  const std::string full = FullWorkFolder();
  if (reported({QDIM_STS_DISK_FULL}) || !full.empty())
    return "ディスクの空き容量が不足したため、スキャンを中止しました。" +
           (full.empty() ? std::string() : "\r\n空きがないのは次のフォルダのあるディスクです。\r\n" + full);
  if (first == 0) return "画像を保存できなかったため、スキャンを中止しました。";
  char code[16];
  std::snprintf(code, sizeof code, "0x%08x", static_cast<uint32_t>(first));
  return std::string("エラー（コード ") + code + "）が発生したため、スキャンを中止しました。";
}

bool CJobRunner::ReportEarlyEnd(const std::string& keptLines, bool engineFailed) {
  std::vector<int32_t> failed, lost, ejected, unread, cancelled;
  Rk5_GetRunFailures(context_, &failed, &lost, &ejected, &unread, &cancelled);
  // A page the job had taken when the cancel came was still written.
  cancelled.erase(std::remove_if(cancelled.begin(), cancelled.end(),
                                 [this](int32_t sheet) {
                                   return std::find(writtenSheets_.begin(), writtenSheets_.end(), sheet) !=
                                          writtenSheets_.end();
                                 }),
                  cancelled.end());
  lost.insert(lost.end(), lostSheets_.begin(), lostSheets_.end());
  std::sort(lost.begin(), lost.end());
  lost.erase(std::unique(lost.begin(), lost.end()), lost.end());
  const int signal = platform::TerminationSignal();
  // Every sheet that left the feeder and was not saved is named.
  const bool unsaved = !lost.empty() || !ejected.empty() || !unread.empty() || !cancelled.empty();
  if (signal == 0 && failed.empty() && !unsaved && !pageFailed_) return false;
  auto sheets = [](const std::vector<int32_t>& numbers) {
    std::string list;
    for (int32_t n : numbers) list += (list.empty() ? "" : "、") + std::to_string(n);
    return list;
  };
  std::vector<std::string> lines;
  if (signal != 0)
    lines.push_back("終了の指示（" + platform::TerminationSignalName(signal) + "）を受けたため、スキャンを中止しました。");
  if (!failed.empty() || !lost.empty() || !unread.empty() || pageFailed_ || (engineFailed && unsaved))
    lines.push_back(FailureCause());
  if (!failed.empty())
    lines.push_back(sheets(failed) + "枚目の原稿は画像処理を最後まで行えなかったため、処理の途中の画像のまま出力しました。");
  if (!lost.empty())
    lines.push_back(sheets(lost) + "枚目の原稿の画像は保持できなかったため、保存されていません。もう一度スキャンしてください。");
  if (!unread.empty())
    lines.push_back(sheets(unread) + "枚目の原稿は読み取りに失敗したため、保存されていません。もう一度スキャンしてください。");
  if (!cancelled.empty())
    lines.push_back(sheets(cancelled) + "枚目の原稿は、スキャンを中止したため保存されていません。");
  if (!ejected.empty())
    lines.push_back(sheets(ejected) + "枚目の原稿は、スキャナが読み取らずに排出しました。もう一度スキャンしてください。");
  std::string text;
  for (const std::string& line : lines) {
    WriteErrorLog(context_->logModule, "ExecJob_Scan - %s", SettingsText(line).c_str());
    text += (text.empty() ? "" : "\r\n") + line;
  }
  text += SavedFilesText();
  if (!keptLines.empty()) text += "\r\n" + keptLines;
  host_.ShowMessage(MB_OK | MB_ICONWARNING, text);
  return true;
}

int CJobRunner::ExecJob_AppStarting(CLaunchJobInfo* job, const ProfileInfo* profile) {
  if (!job || !profile) return LAUNCH_RETURN_NULL_PTR;
  const int startUp = job->GetStartUp();
  // A program asked to end starts no application; pages already handed to
  // a built-in one are kept, and the message says where.
  if (startUp == 1 && platform::TerminationSignal() != 0) {
    const std::string kept = host_.SavedFiles.empty() ? "" : KeepHandedOverPages(host_.SavedFiles.front());
    host_.SavedFiles.clear();
    host_.FileCounter = 0;
    if (!kept.empty()) host_.ShowMessage(MB_OK | MB_ICONWARNING, KeptPagesLines(context_, kept));
    return LAUNCH_RETURN_CANCEL;
  }
  int32_t rc = 0;
  bool listed = true;
  if (startUp == 1 || startUp == 2) {
    AppInfo app;
    const std::string settings = host_.Jobs ? host_.Jobs->FileName : std::string();
    LoadAppInfo(settings, job->GetApplicationName(), &app);
    listed = !app.Name.empty();
    const std::string program = platform::Cp932ToUtf8(ResolveAppPath(app.AppPath));
    rc = StartApplication(app, program, host_.SavedFiles, profile->ScanType != 1 ? 1 : 0);
  }
  // The pages handed to a built-in application that did not start reached
  // nobody: they are kept, and the message says where.
  const std::string kept = rc != 0 && !host_.SavedFiles.empty() ? KeepHandedOverPages(host_.SavedFiles.front()) : "";
  host_.SavedFiles.clear();
  host_.FileCounter = 0;
  if (rc != 0) {
    // A job whose application is not in the list names it.
    std::string text = "アプリケーション起動に失敗しました。";
    if (!listed) text += "\r\n「" + platform::Cp932ToUtf8(job->GetApplicationName()) + "」はアプリケーションの一覧にありません。";
    if (!kept.empty()) text += "\r\n" + KeptPagesLines(context_, kept);
    host_.ShowMessage(MB_OK | MB_ICONERROR, text);
    return LAUNCH_RETURN_NG;
  }
  return LAUNCH_RETURN_OK;
}
