// Page output of a scan run: every page becomes a file in the run's work
// folder ("temp<n>" and the format's extension), written here for the image
// formats. Each run gets a new work folder (run_folder.h), so that runs of
// two programs never share a page file and pages kept after a failed save
// are never overwritten. The run's state that the main window keeps for the
// output (file counter, date prefixes, saved files, its stores and modal
// counters) is the PageOutputHost; it lives as long as the main window.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/run_folder.h"
#include "device/qd_im_image.h"

class CLaunchJobInfo;
class CLaunchJobManager;
class CProfileManager;

// The most files one run can make: 499 sheets, two pages each.
inline constexpr int kMaxRunFiles = 998;

struct PageOutputHost {
  CLaunchJobManager* Jobs = nullptr;
  CProfileManager* Profiles = nullptr;
  void* Window = nullptr;          // owner of the boxes
  void* ProgressWindow = nullptr;  // owner of the save-as dialogs
  std::atomic<int> ModalCount{0};
  std::atomic<int> ModalOpen{0};
  // The run: the current file number (files 0..FileCounter-1 exist), the
  // date prefix taken when each page was written, and the files that
  // reached their destination.
  int FileCounter = 0;
  std::vector<std::string> DatePrefixes = std::vector<std::string>(kMaxRunFiles);
  std::vector<std::string> SavedFiles;
  // The sequence number the last name took and the start stored after it,
  // given back for a page that is not saved; whether the last name could
  // take none (the settings file could not be written), and the error of
  // the settings lock when that could not be had (else 0).
  int UsedSequenceNumber = 0;
  int UsedSequenceNext = 0;
  bool SequenceUnavailable = false;
  int SequenceLockError = 0;
  // The last date-and-counter name had no free counter left (the name of
  // an existing file came back).
  bool NameCounterFull = false;
  // Reports a status word of the writers to the running job.
  std::function<void(uint32_t)> SetError;
  // Redraws the job panel's file-name example after a change of the start.
  std::function<void()> RefreshFileNameExample;

  int ShowMessage(int type, const std::string& text);
};

// Logs that the temporary path of a page could not be made.
void LogTempPathFailure(const char* function);

// Output kinds of the file formats.
inline constexpr int OUTPUT_PDF = 0;
inline constexpr int OUTPUT_JPEG = 1;
inline constexpr int OUTPUT_BMP = 2;
inline constexpr int OUTPUT_PNG = 3;
inline constexpr int OUTPUT_GIF = 4;
inline constexpr int OUTPUT_TIFF = 5;

// The kind of a format with its sub-option (PDF: 1 multi-page, 0 single;
// TIFF: the compression value 2 or 6); -1 for a format outside 0..8.
int GetOutputKind(int format, int* subOption);
// The quality of a page of that depth at the job's Compress level.
int GetOutputQuality(int compress, int bits);
// The temporary file of file number n, in the current run's work folder
// (outside a run, in the private temporary folder). 0, or -1 when the temporary folder
// cannot be made, the format has no extension or memory ran short.
int MakeTempFilePath(std::string* path, int fileNumber, const CLaunchJobInfo* job) noexcept;
// The date prefix of the job's pattern for the time; empty for a pattern
// outside 0..7.
std::string MakeDateTimePrefix(const CLaunchJobInfo* job, time_t when = std::time(nullptr));
// Writes one page of an image format to its temporary file for the current
// file number. 0, -1 on failure (a writer's status is also reported), 2
// without the job, the profile store or the slot's profile.
int SavePageImage(int button, PageOutputHost& host, const CLaunchJobInfo* job, QD_IM_IMAGE* page);
// Keeps a page's image in the current run's folder ("page<number>" with
// four digits: JPEG of quality 95 for grey and colour pages, PNG for
// black-and-white ones) while its PDF is not yet whole, so that a crash or
// a failed conversion loses no page. Its path, or empty when it could not
// be written.
std::string KeepPageImage(QD_IM_IMAGE* page, int number) noexcept;
// The JPEG writer: 24-bit pages as RGB, others as one grey component, with
// the page's resolution; quality forced into 0..100. 0 or -1; *status (may
// be null) gets the writer's status word (a full disk told as such).
int WriteJpegFile(const std::string& path, const QD_IM_IMAGE* image, int quality, int32_t* status = nullptr);
