// ReadPage: one sheet of the raw stream, read in transfers of 65536 bytes,
// shaded per pixel, resampled where the device mode says so, put through
// the tone table and written into the page images 16 MB at a time.
#include "scan/read_page.h"

#include <cmath>
#include <cstring>
#include <new>

#include "device/error_log.h"
#include "device/qd_cd_commands.h"
#include "device/qd_dv_interface.h"
#include "device/qd_dv_shade_rule.h"
#include "device/qd_status.h"
#include "device/status_level.h"
#include "scan/sheet_files.h"

namespace {

constexpr size_t kTransfer = 65536;
constexpr size_t kViewBuffer = 0x1100000;
constexpr size_t kWindow = 0x1000000;  // 16 MB
constexpr double kAutoLengthsMm[] = {147.7, 204.7, 266.7, 353.7, 491.7};

int32_t Px(double mm, double dpi) { return static_cast<int32_t>(std::lround(mm / 25.4 * dpi)); }

int Planes(const RK5_SCAN_PARAM& p) { return (p.nColorMode == 2 || p.nColorMode == 3) ? 3 : 1; }
// Bytes of an output pixel: nBitCount / 8 (8 bits in black and white), at least one per plane.
int OutputBytesPerPixel(const RK5_SCAN_PARAM& p) {
  const int bytes = p.nColorMode == 0 ? 1 : p.nBitCount / 8;
  return bytes < Planes(p) ? Planes(p) : bytes;
}

// The work of one sheet.
class Sheet {
 public:
  Sheet(RK5_SCAN_CONTEXT* c, Rk5ReadBuffers* b, const QD_DV_SHADE* front, const QD_DV_SHADE* back,
        const uint8_t* table, int32_t sheetNumber)
      : c_(c), b_(b), p_(*c->read.param), mode_(Rk5_DeviceMode(p_)), table_(table), sheet_(sheetNumber) {
    sides_ = p_.nDuplex == 1 ? 2 : 1;
    planes_ = Planes(p_);
    bytesPerPixel_ = OutputBytesPerPixel(p_);
    n_ = Rk5_DevicePixels(mode_.codeX);
    outPixels_ = n_ * mode_.hNum / mode_.hDen;
    rowBytes_ = QdIm_RowBytes(outPixels_, bytesPerPixel_ * 8);
    autoSize_ = p_.bAutoSize == 1 || p_.bMaxLength == 1;
    rawLineBytes_ = static_cast<size_t>(n_) * planes_ * sides_;
    rawLinesPerBlock_ = mode_.linesPerBlock * mode_.vDen / mode_.vNum;
    // The shading of each side and plane; a pixel without a record is left as it came.
    const QD_DV_SHADE* shades[2] = {front, back};
    for (int s = 0; s < sides_; ++s) {
      for (int plane = 0; plane < planes_; ++plane) {
        gain_[s][plane].assign(n_, 4096);
        offset_[s][plane].assign(n_, 0);
        const QD_DV_SHADE* shade = shades[s];
        if (!shade || !shade->pOffset) continue;
        for (int p = 0; p < n_ && p < shade->nCount; ++p) {
          gain_[s][plane][p] = shade->pGain[plane][p];
          offset_[s][plane][p] = shade->pOffset[p];
        }
      }
      image_[s] = c->read.images[s];
    }
  }

  int32_t Read(QdIoLink* link, int32_t* pages);

 private:
  void Fail(int32_t status) {
    if (!status_) status_ = status;
  }
  // The sheet's image could not take its lines: the sheet is lost.
  void ImageFailed(int32_t status) {
    Fail(status);
    c_->read.lostSheet = sheet_;
  }
  bool Full(int s) const { return int64_t(lines_[s] + 1) * rowBytes_ > image_[s]->bufferSize; }
  void Assemble(const uint8_t* data, size_t size);
  void LineComplete();
  void EmitLine(int s, const uint16_t* acc);
  bool Flush(int s, const char* name);
  bool Grow();
  bool Finish(int s);

  RK5_SCAN_CONTEXT* c_;
  Rk5ReadBuffers* b_;
  const RK5_SCAN_PARAM& p_;
  const Rk5DeviceMode& mode_;
  const uint8_t* table_;
  int32_t sheet_;
  int sides_ = 1, planes_ = 1, bytesPerPixel_ = 1;
  int32_t n_ = 0, outPixels_ = 0, rowBytes_ = 0;
  bool autoSize_ = false;
  size_t rawLineBytes_ = 0;
  int rawLinesPerBlock_ = 1;
  std::vector<int32_t> gain_[2][3];
  std::vector<int32_t> offset_[2][3];
  QD_IM_IMAGE* image_[2] = {};
  size_t linePos_ = 0;    // byte of the raw line the stream is at
  int rawLine_ = 0;       // raw line within the block
  int32_t lines_[2] = {};  // lines written per side
  size_t viewUsed_[2] = {};
  int32_t window_[2] = {};
  int growStep_ = 0;
  int64_t totalPerSide_ = 0;
  bool broken_ = false;  // a window could not be mapped: assembly stops
  int32_t status_ = 0;
};

void Sheet::Assemble(const uint8_t* data, size_t size) {
  const bool resample = mode_.format == 5;
  const size_t rowUnits = static_cast<size_t>(rowBytes_);
  while (size > 0) {
    const size_t segment = linePos_ / n_;  // plane x sides + side
    const int plane = static_cast<int>(segment / sides_);
    const int s = static_cast<int>(segment % sides_);
    const int32_t p0 = static_cast<int32_t>(linePos_ % n_);
    const size_t m = std::min<size_t>(size, static_cast<size_t>(n_ - p0));
    if (!Full(s)) {
      const int32_t* gain = gain_[s][plane].data();
      const int32_t* offset = offset_[s][plane].data();
      uint16_t* acc = b_->lines[s].data();
      if (!resample) {
        for (size_t i = 0; i < m; ++i) {
          const int32_t p = p0 + static_cast<int32_t>(i);
          acc[static_cast<size_t>(p) * bytesPerPixel_ + plane] =
              static_cast<uint16_t>(QdDv_ShadeValue(data[i], offset[p], gain[p]));
        }
      } else {
        for (size_t i = 0; i < m; ++i) {
          const int32_t p = p0 + static_cast<int32_t>(i);
          const uint16_t v = static_cast<uint16_t>(QdDv_ShadeValue(data[i], offset[p], gain[p]));
          for (int j = 0; j < mode_.vNum; ++j) {
            const int outLine = ((rawLine_ * mode_.vNum + j) / mode_.vDen) % mode_.linesPerBlock;
            uint16_t* line = acc + outLine * rowUnits;
            for (int k = 0; k < mode_.hNum; ++k) {
              const int32_t q = (p * mode_.hNum + k) / mode_.hDen;
              line[static_cast<size_t>(q) * bytesPerPixel_ + plane] += v;
            }
          }
        }
      }
    }
    data += m;
    size -= m;
    linePos_ += m;
    if (linePos_ == rawLineBytes_) {
      linePos_ = 0;
      LineComplete();
    }
  }
}

void Sheet::LineComplete() {
  if (mode_.format == 5 && ++rawLine_ < rawLinesPerBlock_) return;
  rawLine_ = 0;
  const int lines = mode_.format == 5 ? mode_.linesPerBlock : 1;
  for (int s = 0; s < sides_; ++s) {
    uint16_t* acc = b_->lines[s].data();
    for (int l = 0; l < lines; ++l) EmitLine(s, acc + static_cast<size_t>(l) * rowBytes_);
    // Resampling adds into the accumulators; direct lines overwrite every value.
    if (mode_.format == 5) std::fill(b_->lines[s].begin(), b_->lines[s].end(), 0);
  }
}

// One output line of a side through the tone table into its view buffer.
void Sheet::EmitLine(int s, const uint16_t* acc) {
  if (broken_ || Full(s)) return;
  uint8_t* out = b_->view[s].data() + viewUsed_[s];
  const int divisor = mode_.hDen * mode_.vDen;
  const size_t pixelBytes = static_cast<size_t>(outPixels_) * bytesPerPixel_;
  if (planes_ == 3) {
    for (size_t i = 0; i + 3 <= pixelBytes; i += 3) {
      for (int c = 0; c < 3; ++c) {
        const int level = divisor == 1 ? acc[i + c] : std::min(acc[i + c] / divisor, 255);
        out[i + c] = table_[3 * level + c];
      }
    }
  } else {
    for (size_t i = 0; i < pixelBytes; ++i) {
      const int level = divisor == 1 ? acc[i] : std::min(acc[i] / divisor, 255);
      out[i] = table_[3 * level];
    }
  }
  std::memset(out + pixelBytes, 0, rowBytes_ - pixelBytes);
  viewUsed_[s] += rowBytes_;
  ++lines_[s];
  if (viewUsed_[s] > kWindow - 1) Flush(s, s == 0 ? "MoveLineBuf" : "MoveLineBuf(2)");
}

// Writes the first 16 MB of the view buffer to the image's next window.
bool Sheet::Flush(int s, const char* name) {
  QD_IM_IMAGE* image = image_[s];
  const int32_t offset = static_cast<int32_t>(kWindow * window_[s]);
  const int32_t status = QdIm_MappingViewImage(image, static_cast<int32_t>(kWindow), offset);
  if (status != 0) {
    WriteErrorLog(c_->logModule, "ReadPage - %s:Status=0x%08x:GetLastError=0x%08x", name, status, errno);
    Rk5_SetError(status, c_);
    ImageFailed(status);
    broken_ = true;
    return false;
  }
  std::memcpy(image->data, b_->view[s].data(), kWindow);
  QdIm_UnmappingViewImage(image);
  std::memmove(b_->view[s].data(), b_->view[s].data() + kWindow, viewUsed_[s] - kWindow);
  viewUsed_[s] -= kWindow;
  ++window_[s];
  return true;
}

// Automatic size: the images grow by steps as the sheet turns out longer.
bool Sheet::Grow() {
  const int64_t received = totalPerSide_;
  while (growStep_ < 4 && received >= image_[0]->bufferSize) {
    ++growStep_;
    const int32_t height = Px(kAutoLengthsMm[growStep_], image_[0]->yResolution);
    for (int s = 0; s < sides_; ++s) {
      QD_IM_IMAGE* image = image_[s];
      if (image->height >= height) continue;
      const int32_t status =
          QdIm_ReAllocImageFM(image, image->width, image->bits, height, static_cast<int32_t>(int64_t(height) * rowBytes_));
      if (status != 0) {
        WriteErrorLog(c_->logModule, "ReadPage - QdIm_ReallocImage:Status=0x%08x:GetLastError=0x%08x", status, errno);
        Rk5_SetError(status, c_);
        ImageFailed(status);
        return false;
      }
    }
  }
  for (int s = 0; s < sides_; ++s)
    if (rowBytes_ > 0) image_[s]->height = image_[s]->bufferSize / rowBytes_;
  return true;
}

// The rest of the view buffer into the image's last window; the image's
// height (automatic size) or the black rest of the page.
bool Sheet::Finish(int s) {
  QD_IM_IMAGE* image = image_[s];
  const int64_t offset = int64_t(kWindow) * window_[s];
  const int64_t size = image->bufferSize - offset;
  if (size <= 0) return true;
  const int32_t status = QdIm_MappingViewImage(image, static_cast<int32_t>(size), static_cast<int32_t>(offset));
  if (status != 0) {
    WriteErrorLog(c_->logModule, "ReadPage - QdIm_MappingViewImage:Status=0x%08x:GetLastError=0x%08x", status, errno);
    Rk5_SetError(status, c_);
    ImageFailed(status);
    return false;
  }
  std::memcpy(image->data, b_->view[s].data(), std::min<size_t>(viewUsed_[s], static_cast<size_t>(size)));
  if (autoSize_) {
    image->height = lines_[s];
    RK5_SCAN_PARAM* param = c_->read.param;
    int32_t* clip = s == 0 ? &param->nFrontClipSx : &param->nBackClipSx;
    clip[0] = 0, clip[1] = 0, clip[2] = param->nImageWidth - 1, clip[3] = lines_[s] - 1;
  } else if (lines_[s] < image->height) {
    const int64_t from = int64_t(lines_[s]) * rowBytes_ - offset;
    const int64_t to = std::min<int64_t>(int64_t(image->height) * rowBytes_ - offset, size);
    if (from >= 0 && from < to) std::memset(image->data + from, 0, static_cast<size_t>(to - from));
  }
  QdIm_UnmappingViewImage(image);
  return true;
}

int32_t Sheet::Read(QdIoLink* link, int32_t* pages) {
  *pages = -1;
  HQDDV device = c_->device;
  std::atomic<int32_t>* endFlag = c_->read.endFlag.load();
  QdDv_PutHistory(0, "ControlLibrary - Recv Image Start", device);
  int64_t total = 0;
  char sheetStatus = 0;
  bool terminated = false;
  uint32_t timeout = 25000;
  for (int buffer = 0;; buffer ^= 1) {
    uint8_t* block = b_->receive[buffer].data();
    size_t done = 0;
    int err = 0;
    const QdIoResult r = link->Read(block, kTransfer, timeout, &done, &err);
    timeout = 10000;
    if (r == QdIoResult::Timeout) {
      QdDv_CheckStatus(QDIO_STS_WAIT_TIMEOUT, device, "ControlLibrary - ReadPage - Timeout");
      WriteErrorLog(c_->logModule, "ReadPage - ReadFile:Status=0x%08x:GetLastError=0x%08x", QDIO_STS_WAIT_TIMEOUT, err);
      Rk5_SetError(QDIO_STS_WAIT_TIMEOUT, c_);
      link->Cancel();
      Fail(QDIO_STS_WAIT_TIMEOUT);
      break;
    }
    if (r != QdIoResult::Ok) {
      link->Cancel();
      QdDv_PutHistory(QDDV_STS_EXECUTE_ERR, "ControlLibrary - ReadPage - GetOverlappedResult Error", device);
      WriteErrorLog(c_->logModule, "ReadPage - ReadFile:Status=0x%08x:GetLastError=0x%08x", RK5_STS_READ_FAILED, err);
      Rk5_SetError(RK5_STS_READ_FAILED, c_);
      Fail(RK5_STS_READ_FAILED);
      break;
    }
    total += static_cast<int64_t>(done);
    const bool last = done < kTransfer;
    if (last) {
      char note[80];
      std::snprintf(note, sizeof note, "ControlLibrary - Recv Image End  (%dbyte)", static_cast<int>(total));
      QdDv_PutHistory(0, note, device);
      const int32_t lines = static_cast<int32_t>(total / n_ / planes_ / sides_);
      const int32_t status = QdCd_ReqScan_RecvTerminate(device, n_, lines, &sheetStatus);
      terminated = true;
      if (status != 0) {
        WriteErrorLog(c_->logModule, "ReadPage - QdCd_ReqScan_RecvTerminate:Status=0x%08x:GetLastError=0x%08x",
                      status, errno);
        Rk5_SetError(status, c_);
        Fail(status);
      }
    }
    totalPerSide_ = total / sides_;
    // A sheet whose image cannot take its lines is still read to its end,
    // its data dropped, so that the scanner's stream stays whole: what it
    // sends next is the next sheet, which the run's end can still take.
    if (autoSize_ && !broken_ && !Grow()) broken_ = true;
    const int64_t scaled = total * mode_.vNum / mode_.vDen * mode_.hNum / mode_.hDen;
    Rk5_PostReadProgress(c_, 0x400000 + sheet_, static_cast<int32_t>(std::min<int64_t>(scaled, INT32_MAX)));
    if (!broken_) Assemble(block, done);
    if (last) break;
  }
  // More sheets follow the one read (the stream stands between two sheets).
  c_->read.moreSheets = terminated && (sheetStatus == '1' || sheetStatus == '2') ? 1 : 0;
  // A read that brought no sheet ('4') has no image to finish.
  if (terminated && !broken_ && sheetStatus != '4') {
    bool finished = true;
    for (int s = 0; s < sides_ && finished; ++s) finished = Finish(s);
    // A sheet read whole is in a file before anything else is done with
    // it, so that no end of the program loses it.
    if (finished && !status_ && (sheetStatus == '0' || sheetStatus == '1' || sheetStatus == '2'))
      for (int s = 0; s < sides_; ++s) Rk5_WriteSheetFile(c_, sheet_, s + 1, image_[s]);
  }
  if (terminated) {
    switch (sheetStatus) {
      case '0':
      case '1':
      case '2':
        *endFlag = sheetStatus == '0' ? 1 : 0;
        *pages = (p_.nDuplex == 1 && p_.bPageJoin == 0) ? 2 : 1;
        break;
      case '3':
        *endFlag = 1;
        *pages = -1;
        break;
      case '4':  // no sheet: what the scanner still sends is dropped
        *endFlag = 1;
        *pages = 0;
        QdDv_DammyRecv(device);
        // Lines came first: a sheet left the feeder and was ejected unread
        // (a cancel met it in the paper path).
        if (total > 0) c_->read.ejectedSheet = sheet_;
        break;
      default:
        WriteErrorLog(c_->logModule, "ReadPage - QdCd_ReqScan_RecvTerminate:Status=0x%08x:cSPC=%x",
                      RK5_STS_BAD_END_OF_PAGE, static_cast<unsigned char>(sheetStatus));
        Rk5_SetError(RK5_STS_BAD_END_OF_PAGE, c_);
        Fail(RK5_STS_BAD_END_OF_PAGE);
        *endFlag = 1;
        *pages = -1;
        break;
    }
  }
  if (status_) {
    // The sheet left the feeder (its scan request was taken, or the
    // scanner said it follows) and was not read: named at the run's end
    // unless its image was lost instead.
    if (c_->read.lostSheet != sheet_) c_->read.unreadSheet = sheet_;
    const int level = GetStatusLevel(status_);
    if (level == STATUS_LEVEL_WARNING) QdDv_ReqClearError(device);
    if (level >= STATUS_LEVEL_WARNING) WriteErrorLog(c_->logModule, "ReadPage - ReadFile:0x%08x", status_);
    *pages = -1;
  }
  // The end of a sheet; a read that brought none ends without the text
  // bit, so that nobody reports it as a sheet scanned.
  Rk5_PostReadProgress(c_, (terminated && sheetStatus == '4' && !status_ ? 0x200000 : 0xA00000) + sheet_, -1);
  return status_ ? 1 : 0;
}

}  // namespace

int32_t ReadPage_Alloc(RK5_SCAN_CONTEXT* context, Rk5ReadBuffers* buffers) {
  ReadPage_Free(buffers);
  const RK5_SCAN_PARAM& p = *context->read.param;
  const Rk5DeviceMode& mode = Rk5_DeviceMode(p);
  const int32_t outPixels = Rk5_DevicePixels(mode.codeX) * mode.hNum / mode.hDen;
  const int32_t bits = OutputBytesPerPixel(p) * 8;
  const size_t rowBytes = static_cast<size_t>(QdIm_RowBytes(outPixels, bits));
  try {
    for (auto& r : buffers->receive) r.assign(kTransfer, 0);
    for (int s = 0; s < (p.nDuplex == 1 ? 2 : 1); ++s) {
      buffers->lines[s].assign(rowBytes * mode.linesPerBlock, 0);
      buffers->view[s].assign(kViewBuffer, 0);
    }
  } catch (const std::bad_alloc&) {
    ReadPage_Free(buffers);
    WriteErrorLog(context->logModule, "ReadPage_Alloc - Memory:0x%08x", RK5_STS_NO_MEMORY);
    Rk5_SetError(RK5_STS_NO_MEMORY, context);
    return 1;
  }
  buffers->allocated = true;
  return 0;
}

void ReadPage_Free(Rk5ReadBuffers* buffers) {
  for (int i = 0; i < 2; ++i) {
    std::vector<uint8_t>().swap(buffers->receive[i]);
    std::vector<uint16_t>().swap(buffers->lines[i]);
    std::vector<uint8_t>().swap(buffers->view[i]);
  }
  buffers->allocated = false;
}

int32_t ReadPage(QdIoLink* link, int32_t sheetNumber, RK5_SCAN_CONTEXT* context, const QD_DV_SHADE* front,
                 const QD_DV_SHADE* back, const uint8_t* toneTable, Rk5ReadBuffers* buffers, int32_t* pages) {
  *pages = -1;
  if (!link || !context->read.images || !context->read.images[0] || !context->read.endFlag) return 1;
  if (!buffers->allocated && ReadPage_Alloc(context, buffers) != 0) {
    context->read.lostSheet = sheetNumber;  // it was fed, and there is nothing to take it
    return 1;
  }
  const RK5_SCAN_PARAM& p = *context->read.param;
  if (p.nDuplex == 1 && !context->read.images[1]) return 1;
  Sheet sheet(context, buffers, front, back, toneTable, sheetNumber);
  return sheet.Read(link, pages);
}
