// The device interface functions of the calibration build and the
// calibration data file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "calibration/qd_dv_calib.h"
#include "device/qd_dv_internal.h"
#include "platform/files.h"

namespace {

// Wraps the calibration commands for callers that hold a device handle, and converts the device's
// cached data to and from the fixed-layout data file. The wrappers check the handle, run the
// commands, record the status in the device and pass it through the logging check. Reading and
// saving fetch only what the device doesn't hold yet. The file builder and the parser share the
// offsets below, so a change to one side must be made on the other.
constexpr size_t kHeaderSize = 64;
// The 24 registers of 4 bytes fill 264 to 359 and the four 28-byte shading heads fill 360 to 471.
// The device information has the 200 bytes from 64 to 263.
constexpr size_t kRegistersAt = 264;
constexpr size_t kShadeHeadersAt = 360;
constexpr size_t kShadeLinesAt = 472;

int32_t Pixels(int r) { return r == 0 ? QD_DV_SHADE_PIXELS_600 : QD_DV_SHADE_PIXELS_300; }

// Writes the low byte first on any host: 600, or 0x258, becomes 58 02 00 00.
void PutLe32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
int32_t GetLe32(const uint8_t* p) {
  // The bytes are widened to unsigned before the shift, because 128 or more moved up by 24 bits
  // doesn't fit a signed int.
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
// Adds up the records in front of the wanted one, five planes each. For resolution 1, face 1 that
// is two 600 dpi records and one 300 dpi record.
size_t LinesAt(int r, int f) {
  size_t at = kShadeLinesAt;
  for (int i = 0; i < r * 2 + f; ++i) at += static_cast<size_t>(Pixels(i / 2)) * 5;
  return at;
}

}  // namespace

int32_t QdCd_CmdAckRes(HQDDV device, const char* text, int32_t length, void* answer, uint32_t* answerLength) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdCd_CmdAckRes");
  errno = 0;
  int32_t status = QdCd_SendCommand(&device->channel, text, length);
  // answerLength gives the buffer size on entry and receives the length read.
  if (status == 0) status = QdCd_RecvResponse(&device->channel, 16000, answer, answerLength);
  device->lastCommandStatus = status;
  return QdCd_CheckStatus(status, device, "QdCd_CmdAckRes");
}

int32_t QdDv_ReqInit(HQDDV device) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_ReqInit");
  errno = 0;
  // The cached information, configuration and shading are dropped before the reset is sent, so
  // they are gone even when the command fails.
  QdDv_ResetInfo(&device->info);
  device->conf.Reset();
  device->infoRead = device->confSent = false;
  QdDv_FreeShading(device);
  int32_t status = QdCommIo_RecvDammy(&device->channel);
  if (status == 0) status = QdCd_Command(&device->channel, 5000, "SR");
  device->lastStatus = status;
  return QdDv_CheckStatus(status, device, "QdDv_ReqInit");
}

int32_t QdDv_GetCalibData(HQDDV device) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_GetCalibData");
  errno = 0;
  int32_t status = device->registersValid ? 0 : QdCalib_ReadRegisters(device);
  if (QdIsSuccessOrDevice(status) && !device->shadeRead) status = QdDv_ReadShading(device);
  // A device status counts as success here, just as it let the reads go on.
  if (QdStatusClass(status) == QD_CLASS_DEVICE) status = 0;
  device->lastStatus = status;
  return QdDv_CheckStatus(status, device, "QdDv_GetCalibData");
}

std::string QdCalib_FileBytes(HQDDV device) {
  std::string bytes(QD_CALIB_FILE_SIZE, '\0');
  uint8_t* b = reinterpret_cast<uint8_t*>(bytes.data());
  // The terminator isn't copied because the buffer is already zero; the parser compares it as part
  // of the header.
  std::memcpy(b, QD_CALIB_FILE_HEADER, sizeof QD_CALIB_FILE_HEADER - 1);
  std::memcpy(b + kHeaderSize, &device->info, sizeof device->info);
  for (int i = 0; i < 24; ++i) PutLe32(b + kRegistersAt + 4 * i, device->calibration[i]);
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      const QD_DV_RAW_SHADE& raw = device->rawShade[r][f];
      PutLe32(b + kShadeHeadersAt + 28 * (r * 2 + f), Pixels(r));
      // A record that isn't complete leaves its area zero, while its head still states the width,
      // so the layout stays fixed.
      if (raw.nCount == Pixels(r) && raw.buffer.size() >= static_cast<size_t>(raw.nCount) * 5)
        std::memcpy(b + LinesAt(r, f), raw.buffer.data(), static_cast<size_t>(raw.nCount) * 5);
    }
  return bytes;
}

bool QdCalib_ParseFile(const uint8_t* data, size_t size, QD_DV_INFO* info, int32_t registers[24],
                       QD_DV_RAW_SHADE shade[2][2]) {
  if (size != QD_CALIB_FILE_SIZE) return false;
  if (std::memcmp(data, QD_CALIB_FILE_HEADER, sizeof QD_CALIB_FILE_HEADER) != 0) return false;
  // The widths are checked before anything is stored, so a refused file leaves the caller's data
  // untouched. The exact size check above keeps the fixed offsets inside the data.
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f)
      if (GetLe32(data + kShadeHeadersAt + 28 * (r * 2 + f)) != Pixels(r)) return false;
  if (info) std::memcpy(info, data + kHeaderSize, sizeof *info);
  for (int i = 0; i < 24; ++i) registers[i] = GetLe32(data + kRegistersAt + 4 * i);
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      QD_DV_RAW_SHADE& raw = shade[r][f];
      const int32_t n = Pixels(r);
      raw.buffer.assign(data + LinesAt(r, f), data + LinesAt(r, f) + static_cast<size_t>(n) * 5);
      raw.nCount = n;
      // The plane pointers lead into the buffer and must be set after assign, which may move it.
      for (int k = 0; k < 5; ++k) raw.pData[k] = raw.buffer.data() + static_cast<size_t>(k) * n;
    }
  return true;
}

int32_t QdDv_SaveCalibData(HQDDV device, const std::string& path) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_SaveCalibData");
  errno = 0;
  int32_t status = device->infoRead ? 0 : QdDv_ReadInfo(device);
  if (QdIsSuccessOrDevice(status)) {
    status = device->registersValid ? 0 : QdCalib_ReadRegisters(device);
    if (QdIsSuccessOrDevice(status) && !device->shadeRead) status = QdDv_ReadShading(device);
    if (QdStatusClass(status) == QD_CLASS_DEVICE) status = 0;
  }
  // Written beside the file and renamed over it at the end: a failure keeps
  // the file that was there; a replaced file keeps its mode, a link stays one.
  if (QdIsSuccessOrDevice(status) && !platform::WriteFileAtomic(path, QdCalib_FileBytes(device))) status = QDDV_STS_FILE_SAVE_ERR;
  device->lastStatus = status;
  return QdDv_CheckStatus(status, device, "QdDv_SaveCalibData");
}
