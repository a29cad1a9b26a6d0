// Sheet files (sheet_files.h): a BMP file header and the image's rows,
// copied by the kernel from the image's backing file.
#include "scan/sheet_files.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "device/error_log.h"
#include "platform/bitmap.h"
#include "scan/rk5_scan_context.h"

namespace {

// A single write may take only part of the data, so the loop moves on by what was taken until
// nothing is left. A write interrupted by a signal is repeated; on another error errno is left for
// the caller to read.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The header, the palette of a grey or black-and-white image and the rows.
bool WriteBitmap(int fd, const QD_IM_IMAGE& image, int64_t rowsBytes) {
  // The palette has one entry per value a pixel can take: 2 for 1 bit, 256 for 8 bits, none for
  // 24. The rows therefore start at 54 + 2 * 4 = 62, 54 + 256 * 4 = 1078 or 54 bytes.
  const int colours = image.bits == 24 ? 0 : 1 << image.bits;
  const uint32_t headers = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  const uint32_t offset = headers + colours * sizeof(RGBQUAD);
  std::vector<uint8_t> head(offset, 0);
  BITMAPFILEHEADER file{};
  file.bfType = DIB_FILE_TYPE;
  // The header field has 32 bits, so a larger total is capped instead of wrapping to a small
  // number.
  file.bfSize = static_cast<DWORD>(std::min<int64_t>(offset + rowsBytes, UINT32_MAX));
  file.bfOffBits = offset;
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = image.width;
  info.biHeight = image.height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<WORD>(image.bits);
  info.biCompression = BI_RGB;
  info.biSizeImage = static_cast<DWORD>(rowsBytes);
  // BMP wants pixels per metre and an inch is 0.0254 m: 300 dots per inch gives 11811.
  info.biXPelsPerMeter = static_cast<LONG>(std::lround(image.xResolution / 0.0254));
  info.biYPelsPerMeter = static_cast<LONG>(std::lround(image.yResolution / 0.0254));
  info.biClrUsed = static_cast<DWORD>(colours);
  std::memcpy(head.data(), &file, sizeof file);
  std::memcpy(head.data() + sizeof file, &info, sizeof info);
  for (int i = 0; i < colours; ++i) {
    // Spreads the entries evenly from black to white: 0 and 255 for 1 bit, and the index itself
    // for 8 bits. With 24 bits the loop does not run.
    const uint8_t level = static_cast<uint8_t>(i * 255 / (colours - 1));
    RGBQUAD entry{level, level, level, 0};
    std::memcpy(head.data() + headers + i * sizeof entry, &entry, sizeof entry);
  }
  if (!WriteAll(fd, head.data(), head.size())) return false;
  off_t from = 0;
  while (from < rowsBytes) {
    // The kernel advances the offset passed in and leaves the image file's own position alone. A
    // call may copy less than asked, so the loop runs until the offset reaches the end of the
    // rows.
    const ssize_t n = ::sendfile(fd, image.file, &from, static_cast<size_t>(rowsBytes - from));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // the image's file is shorter than its rows
      return false;
    }
  }
  return true;
}

}  // namespace

void Rk5_KeepSheetsIn(RK5_SCAN_CONTEXT* context, const std::string& folder, bool sync) {
  if (!context) return;
  // An empty folder switches the writing off for later sheets; files already recorded stay until
  // Rk5_DropSheetFiles.
  std::lock_guard<std::mutex> lock(context->sheetFiles.mutex);
  context->sheetFiles.folder = folder;
  context->sheetFiles.sync = sync;
}

// Returns 0 when the file was written or when no folder is set, otherwise an errno value. Being
// noexcept, it has to turn a memory shortage into ENOMEM itself. The mutex is held only to read
// the settings and to record the file, not during the slow write.
int Rk5_WriteSheetFile(RK5_SCAN_CONTEXT* context, int32_t sheet, int side, const QD_IM_IMAGE* image) noexcept {
  if (!context || !image) return EINVAL;
  Rk5SheetFiles& files = context->sheetFiles;
  const int64_t rowsBytes = int64_t(QdIm_RowBytes(image->width, image->bits)) * image->height;
  int error = 0;
  try {
    std::string path;
    bool sync = false;
    {
      std::lock_guard<std::mutex> lock(files.mutex);
      // Comes before the image checks, so an image without a backing file is no error while no
      // sheets are kept.
      if (files.folder.empty()) return 0;
      path = files.folder;
      sync = files.sync;
      files.written.reserve(files.written.size() + 1);  // the record cannot fail once the file is there
    }
    // The rows are copied from the image's backing file, so that file must exist and the computed
    // size must lie within the image's buffer.
    if (image->file < 0 || rowsBytes <= 0 || rowsBytes > image->bufferSize) return EINVAL;
    const std::string folder = path;
    char name[32];
    std::snprintf(name, sizeof name, "sheet%04d-%d.bmp", static_cast<int>(sheet), side);
    if (path.back() != '/') path += '/';
    path += name;
    // Sheet 7, side 1 becomes sheet0007-1.bmp. An existing file of that name is emptied and
    // rewritten, a symbolic link in its place makes the open fail, and a new file is open to its
    // owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      error = errno;
    } else {
      bool ok = WriteBitmap(fd, *image, rowsBytes) && (!sync || ::fdatasync(fd) == 0);
      // errno is saved before close, which could overwrite it. An error from close counts only
      // when everything before it succeeded, so the first cause is the one returned.
      if (!ok) error = errno;
      if (::close(fd) != 0 && ok) error = errno, ok = false;
      if (ok && sync) {
        // The folder's entry too.
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
          ::fsync(dir);
          ::close(dir);
        }
      }
      // Recorded even when half written: it goes with the sheet.
      std::lock_guard<std::mutex> lock(files.mutex);
      files.written.emplace_back(image, std::move(path));
    }
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  if (error != 0)
    WriteErrorLog(context->logModule, "ReadPage - sheet file:sheet=%d side=%d errno=%d", static_cast<int>(sheet), side,
                  error);
  return error;
}

// Deletes the files of the given images and forgets their records; with images null it does so for
// every recorded file. Images are matched by address alone and are not read.
void Rk5_DropSheetFiles(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* const* images, int count) noexcept {
  if (!context) return;
  Rk5SheetFiles& files = context->sheetFiles;
  std::lock_guard<std::mutex> lock(files.mutex);
  auto& written = files.written;
  // The test also deletes the file. That works because std::remove_if applies it exactly once to
  // each entry.
  auto dropped = [&](const std::pair<const QD_IM_IMAGE*, std::string>& entry) {
    const bool drop = !images || std::find(images, images + count, entry.first) != images + count;
    if (drop) ::unlink(entry.second.c_str());
    return drop;
  };
  written.erase(std::remove_if(written.begin(), written.end(), dropped), written.end());
}
