// Writing the pages of a run.
#include "app/page_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "app/app_utils.h"
#include "app/launch_job_info.h"
#include "app/message_service.h"
#include "device/error_log.h"
#include "device/folder_helpers.h"
#include "device/qd_im_file.h"
#include "platform/files.h"
#include "settings/profile_manager.h"
#include "settings/settings_text.h"

namespace {
// Both tables are indexed by the Compress level 0..4; the first serves 24-bit pages, the second
// all other depths.
constexpr int kColourQuality[] = {25, 50, 70, 80, 90};
constexpr int kGreyQuality[] = {0, 10, 25, 50, 90};
}  // namespace

void LogTempPathFailure(const char* function) {
  WriteErrorLog(nullptr, "%s %s", function, SettingsText("一時保存パス作成失敗").c_str());
}

int PageOutputHost::ShowMessage(int type, const std::string& text) {
  return ShowMessageBox(type, Window, &ModalCount, &ModalOpen, text, kAssistantCaption);
}

// *subOption is written only for a known format; on -1 it keeps the caller's value.
int GetOutputKind(int format, int* subOption) {
  int sub = 0;
  int kind = -1;
  switch (format) {
    case FILE_FORMAT_PDF_MULTI:
      kind = OUTPUT_PDF;
      sub = 1;
      break;
    // Both share sub-option 0 with the image formats other than TIFF, so it has a meaning only
    // together with the kind.
    case FILE_FORMAT_PDF_EVERY_TWO:
    case FILE_FORMAT_PDF_SINGLE:
      kind = OUTPUT_PDF;
      break;
    case FILE_FORMAT_JPEG:
      kind = OUTPUT_JPEG;
      break;
    case FILE_FORMAT_BMP:
      kind = OUTPUT_BMP;
      break;
    case FILE_FORMAT_PNG:
      kind = OUTPUT_PNG;
      break;
    case FILE_FORMAT_GIF:
      kind = OUTPUT_GIF;
      break;
    case FILE_FORMAT_TIFF_LZW:
      kind = OUTPUT_TIFF;
      sub = QDIM_TIFF_LZW;
      break;
    case FILE_FORMAT_TIFF_NONE:
      kind = OUTPUT_TIFF;
      sub = QDIM_TIFF_NONE;
      break;
    default:
      return -1;
  }
  if (subOption) *subOption = sub;
  return kind;
}

int GetOutputQuality(int compress, int bits) {
  // A level outside 0..4 falls back to the middle one, which also keeps the index inside the
  // tables: level 9 gives 70 for a 24-bit page and 25 for any other.
  if (compress < 0 || compress > 4) compress = 2;
  return bits == 24 ? kColourQuality[compress] : kGreyQuality[compress];
}

// The name depends only on the folder, the number and the job's format, so the same three always
// give the same path: number 3 with extension ".jpg" ends in "temp3.jpg". *path is assigned only
// on success.
int MakeTempFilePath(std::string* path, int fileNumber, const CLaunchJobInfo* job) noexcept {
  try {
    std::string extension;
    if (!path || GetJobFileExtension(job, &extension) != 0) return -1;
    std::string folder = CurrentRunFolder();
    // The name is appended without a separator, so the folder has to end in "/", as the run's
    // folder does.
    if (folder.empty() && GetTempFolder(&folder) != 0) return -1;
    *path = folder + "temp" + std::to_string(fileNumber) + extension;
    return 0;
  } catch (const std::bad_alloc&) {
    // Leaves a reason in errno for a caller that reports one.
    errno = ENOMEM;
    return -1;
  }
}

std::string MakeDateTimePrefix(const CLaunchJobInfo* job, time_t when) {
  if (!job) return {};
  return FormatLocalTime(GetDateTimePattern(job->PrefixDateTimePattern), when);
}

int SavePageImage(int button, PageOutputHost& host, const CLaunchJobInfo* job, QD_IM_IMAGE* page) {
  // Checked before anything is written: 2 means a missing store, as opposed to -1 for a page that
  // failed.
  if (!job || !host.Profiles || !host.Profiles->GetCurrentInfo(button)) return 2;
  std::string path;
  if (MakeTempFilePath(&path, host.FileCounter, job) != 0) {
    LogTempPathFailure("SavePageImage()");
    return -1;
  }
  int sub = 0;
  int kind = GetOutputKind(job->FileFormat, &sub);
  // PDF pages are not written here, so that kind counts as a failure, like an unknown format or a
  // null page.
  if (kind < 0 || kind == OUTPUT_PDF || !page) return -1;
  // The page's pixels have to be mapped before a writer reads them. A failed mapping skips the
  // writers and the unmapping and goes straight to the status report below.
  int32_t status = QdIm_MappingViewImage(page, 0, 0);
  int result = 0;
  if (status == QDIM_STS_SUCCESS) {
    switch (kind) {
      case OUTPUT_JPEG:
        // Fills both result and status; the other writers give only a status and leave result at
        // 0.
        result = WriteJpegFile(path, page, GetOutputQuality(job->GetCompress(), page->bits), &status);
        break;
      case OUTPUT_BMP:
        status = QdIm_SaveImageFile(path.c_str(), 0, page, QDIM_TYPE_BMP);
        break;
      case OUTPUT_PNG:
        status = QdIm_SaveImageFile(path.c_str(), 0, page, QDIM_TYPE_PNG);
        break;
      case OUTPUT_GIF:
        status = QdIm_SaveImageFile(path.c_str(), 0, page, QDIM_TYPE_GIF);
        break;
      default:
        // Only TIFF gets here, since PDF and unknown kinds returned earlier; sub carries its
        // compression value.
        status = QdIm_SaveImageFile(path.c_str(), sub, page, QDIM_TYPE_TIFF);
        break;
    }
    QdIm_UnmappingViewImage(page);
  }
  if (status != QDIM_STS_SUCCESS) {
    // The callback is optional; without it the caller learns of the failure only through -1.
    if (host.SetError) host.SetError(static_cast<uint32_t>(status));
    return -1;
  }
  return result;
}

// Because the file lies in the run's own folder, EndRunFolder finds it there and keeps the folder
// instead of deleting it. Every failure gives an empty path, and nothing is thrown.
std::string KeepPageImage(QD_IM_IMAGE* page, int number) noexcept {
  std::string path;
  try {
    const std::string folder = CurrentRunFolder();
    // Unlike MakeTempFilePath there is no fallback to the temporary folder: outside a run nothing
    // is kept.
    if (!page || folder.empty()) return {};
    char name[32];
    const bool bilevel = page->bits == 1;
    // Page 7 becomes "page0007.png" when it has 1 bit per pixel, else "page0007.jpg"; a number
    // above 9999 just gets longer and still fits the buffer.
    std::snprintf(name, sizeof name, "page%04d%s", number, bilevel ? ".png" : ".jpg");
    path = folder + name;
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (QdIm_MappingViewImage(page, 0, 0) != QDIM_STS_SUCCESS) return {};
  const int32_t status = page->bits == 1 ? QdIm_SaveImageFile(path.c_str(), 0, page, QDIM_TYPE_PNG)
                                         : QdIm_SaveImageFile(path.c_str(), 95, page, QDIM_TYPE_JPEG);
  QdIm_UnmappingViewImage(page);
  // The caller takes a non-empty path as proof that the image was written.
  if (status != QDIM_STS_SUCCESS) path.clear();
  return path;
}

int WriteJpegFile(const std::string& path, const QD_IM_IMAGE* image, int quality, int32_t* status) {
  // Stands as the answer when the image, its data or the path is missing, since the writer is then
  // not called.
  int32_t written = QDIM_STS_PARAM_ERR;
  // The data must already be reachable: SavePageImage maps the page before it calls this and
  // unmaps it afterwards.
  if (image && image->data && !path.empty())
    written = QdIm_SaveImageFile(path.c_str(),
                                 quality < 0     ? 0
                                 : quality > 100 ? 100
                                                 : quality,
                                 image, QDIM_TYPE_JPEG);
  if (status) *status = written;
  return written == QDIM_STS_SUCCESS ? 0 : -1;
}
