// The calibration commands: registers, shading blocks, sheet transport and
// the line capture.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "calibration/qd_dv_calib.h"
#include "device/qd_cd_commands.h"
#include "device/qd_dv_internal.h"
#include "device/qd_dv_shade_rule.h"

namespace {

// Turns calibration requests into scanner commands on the device's channel and checks what comes
// back. The single-register functions put one-digit fields into a command text, and the bulk ones
// run them over the register cache kept in the device. Shading goes out plane by plane in 468-byte
// blocks. A captured line arrives in three parts that must be read in order: a command reply, raw
// bytes straight from the port and a closing reply. The shaded capture builds on the raw one and
// corrects its bytes in place with the cached references.
constexpr size_t kShadeBlock = 468;

// The width in %01d is only a minimum, so 10 would print two characters and shift the fields
// behind it; the register and shading commands check their fields here first.
bool Digit(int v) { return v >= 0 && v <= 9; }
int32_t Pixels(int resolution) { return resolution == 0 ? QD_DV_SHADE_PIXELS_600 : QD_DV_SHADE_PIXELS_300; }
// The cache runs resolution, face, register: resolution 1, face 0, register 3 is index 12 + 0 + 3
// = 15. The command texts use the order face, register, resolution instead.
int32_t& Register(HQDDV device, int r, int f, int reg) { return device->calibration[r * 12 + f * 6 + reg]; }

// Runs fn(r, f, reg) over all 24 registers; a status other than 0 or a
// device status ends the loop. The registers count as valid after a
// complete run.
template <class Fn>
int32_t EachRegister(HQDDV device, Fn&& fn) {
  int32_t status = 0;
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f)
      for (int reg = 0; reg < 6; ++reg) {
        status = fn(r, f, reg);
        if (!QdIsSuccessOrDevice(status)) return status;
      }
  device->registersValid = true;
  return status;
}

}  // namespace

int32_t QdCalib_ReadRegister(HQDDV device, int face, int reg, int resolution, int32_t* value) {
  if (!Digit(face) || !Digit(reg) || !Digit(resolution)) return QDDV_STS_PARAM_ERR;
  QD_CD_CHANNEL& ch = device->channel;
  int32_t status = QdCd_Command(&ch, 1000, "HRr,%01d,%01d,%01d", face, reg, resolution);
  if (status != 0) return status;
  // The value is four digits at bytes 5 to 8, so a shorter answer is refused before the copy. The
  // fifth byte of text stays zero and ends the string for sscanf.
  if (ch.responseLength < 9) return QDDV_STS_SHORT_RESPONSE_ERR;
  char text[5] = {};
  std::memcpy(text, ch.response + 5, 4);
  int v = 0;
  if (std::sscanf(text, "%04d", &v) != 1) return QDDV_STS_RESPONSE_FORMAT_ERR;
  *value = v;
  return 0;
}

int32_t QdCalib_WriteRegister(HQDDV device, int face, int reg, int resolution, int32_t value) {
  // Up to 9999 the value fills exactly four digits; 250 goes out as 0250.
  if (!Digit(face) || !Digit(reg) || !Digit(resolution) || value < 0 || value > 9999) return QDDV_STS_PARAM_ERR;
  QD_CD_CHANNEL& ch = device->channel;
  int32_t status = QdCd_Command(&ch, 1000, "HRw,%01d,%01d,%01d,0,%04d", face, reg, resolution, value);
  if (status != 0) return status;
  if (ch.responseLength < 9) return QDDV_STS_SHORT_RESPONSE_ERR;
  char text[5] = {};
  std::memcpy(text, ch.response + 5, 4);
  // The answer has to repeat the value that was sent. The start value -1 can't match a permitted
  // one.
  int v = -1;
  if (std::sscanf(text, "%04d", &v) != 1 || v != value) return QDDV_STS_DIFF_PRM;
  return 0;
}

int32_t QdCalib_StoreRegister(HQDDV device, int face, int reg, int resolution) {
  if (!Digit(face) || !Digit(reg) || !Digit(resolution)) return QDDV_STS_PARAM_ERR;
  return QdCd_Command(&device->channel, 1000, "HRs,%01d,%01d,%01d", face, reg, resolution);
}

int32_t QdCalib_WriteShadeBlock(HQDDV device, int face, int kind, int resolution, int block, const uint8_t* data) {
  if (!Digit(face) || !Digit(kind) || !Digit(resolution) || block < 0 || block > 99) return QDDV_STS_PARAM_ERR;
  QD_CD_CHANNEL& ch = device->channel;
  // The block is binary and may hold zero bytes, so it can't pass through a text format. The
  // 13-character head is printed, then 468 bytes are copied over its terminator, 481 bytes in all.
  // The source must have a whole block readable.
  char text[32 + kShadeBlock];
  int n = std::snprintf(text, 32, "SSw,%01d,%01d,%01d,%02d,", face, kind, resolution, block);
  std::memcpy(text + n, data, kShadeBlock);
  int32_t status = QdCd_SendCommand(&ch, text, n + static_cast<int32_t>(kShadeBlock));
  if (status != 0) return status;
  uint32_t got = sizeof ch.response;
  status = QdCd_RecvResponse(&ch, 2000, ch.response, &got);
  ch.responseLength = static_cast<int32_t>(got);
  return status;
}

int32_t QdCalib_SheetIn(HQDDV device) { return QdCd_Command(&device->channel, 6000, "CS0"); }
int32_t QdCalib_SheetMove(HQDDV device, int32_t distance) {
  if (distance < 0 || distance > 999) return QDDV_STS_PARAM_ERR;
  return QdCd_Command(&device->channel, 19000, "CS1,%04d", distance);
}
int32_t QdCalib_SheetOut(HQDDV device) { return QdCd_Command(&device->channel, 5000, "CS2"); }

int32_t QdCalib_ReadRegisters(HQDDV device) {
  return EachRegister(device, [&](int r, int f, int reg) {
    int32_t v = 0;
    int32_t status = QdCalib_ReadRegister(device, f, reg, r, &v);
    if (status == 0) Register(device, r, f, reg) = v;
    return status;
  });
}

// Sends the cache as it stands, so it must have been filled first.
int32_t QdCalib_WriteRegisters(HQDDV device) {
  return EachRegister(device, [&](int r, int f, int reg) {
    return QdCalib_WriteRegister(device, f, reg, r, Register(device, r, f, reg));
  });
}

int32_t QdCalib_StoreRegisters(HQDDV device) {
  return EachRegister(device, [&](int r, int f, int reg) { return QdCalib_StoreRegister(device, f, reg, r); });
}

int32_t QdCalib_WriteShading(HQDDV device) {
  int32_t result = 0;
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 2; ++f) {
      const QD_DV_RAW_SHADE& raw = device->rawShade[r][f];
      // The record needs the full width and all five planes, because the loops below take pointers
      // into it.
      if (raw.nCount != Pixels(r) || raw.buffer.size() < static_cast<size_t>(raw.nCount) * 5)
        return QDDV_STS_CIS_BASE_DATA_ERR;
      for (int kind = 0; kind < 5; ++kind)
        for (int block = 0; block * kShadeBlock < static_cast<size_t>(raw.nCount); ++block) {
          // Every call sends a full 468 bytes, so the line width has to be a multiple of that;
          // otherwise the last block would read into the next plane.
          int32_t status = QdCalib_WriteShadeBlock(device, f, kind, r, block, raw.pData[kind] + block * kShadeBlock);
          if (!QdIsSuccessOrDevice(status)) return status;
          // A device status doesn't stop the transfer; the latest one is kept and returned after
          // the final block.
          if (status) result = status;
        }
    }
  device->shadeRead = true;
  return result;
}

int32_t QdCalib_CaptureLine(HQDDV device, int faceSelect, int light, int resolution, uint8_t* buffer,
                            uint32_t capacity, char* sheet) {
  if (faceSelect < 0 || faceSelect > 2 || light < 0 || light > 5 || (resolution != 0 && resolution != 1))
    return QDDV_STS_PARAM_ERR;
  QD_CD_CHANNEL& ch = device->channel;
  int32_t status = QdCd_Command(&ch, 5000, "HA%01d,%01d,%01d,%01d", faceSelect, light, resolution, 1);
  if (status == 0 && ch.responseLength > 5 && sheet) *sheet = static_cast<char>(ch.response[4]);
  if (status != 0) return status;
  const int32_t n = Pixels(resolution);
  // Both faces double the size and light 0 triples it, so the two together give 6n bytes.
  const uint32_t expected = static_cast<uint32_t>(n) * (faceSelect == 0 ? 2 : 1) * (light == 0 ? 3 : 1);
  // Reading with the full buffer size, not the expected one, lets a line that is too long be
  // recognised.
  std::vector<uint8_t> line(QD_CALIB_LINE_READ_MAX);
  uint32_t got = QD_CALIB_LINE_READ_MAX;
  status = QdCommIo_RecvData(ch.port, line.data(), &got, 5000);
  ch.lastTransportStatus = status;
  QdCd_AddHistory(&ch.history, '>', static_cast<int32_t>(got), line.data());
  if (status != 0) {
    QdCd_PrintHistory(&ch.history, ';', "Recv Error");
    return status;
  }
  std::memcpy(buffer, line.data(), std::min({got, expected, capacity}));
  // A wrong size is only noted here. Returning now would leave the closing reply in the channel
  // for the next command to find.
  const int32_t sizeStatus = got > expected ? QDDV_STS_LONG_SHADING_DATA
                             : got < expected ? QDDV_STS_SHORT_RESPONSE_ERR
                                              : 0;
  char reply[513];
  // One less than the array, which leaves room for the terminator set before sscanf.
  uint32_t length = 512;
  status = QdCd_RecvResponse(&ch, 10000, reply, &length);
  if (status == 0) {
    int width = 0, lines = 0;
    reply[length] = '\0';
    if (length < 16) status = QDDV_STS_SHORT_RESPONSE_ERR;
    else if (std::sscanf(reply + 5, "%04d,%05d", &width, &lines) < 2) status = QDDV_STS_RESPONSE_FORMAT_ERR;
    else if (width != n) status = QDDV_STS_DIFF_IMAGE_WIDTH;
    else if (lines != 1 && lines != 2) status = QDDV_STS_DIFF_IMAGE_HEIGHT;
  }
  return sizeStatus ? sizeStatus : status;
}

int32_t QdCalib_CaptureShadedLine(HQDDV device, int face, int light, int resolution, uint8_t* buffer,
                                  uint32_t capacity) {
  if ((face != 0 && face != 1) || light < 0 || light > 5) return QDDV_STS_PARAM_ERR;
  if (!device->shadeRead) {
    int32_t status = QdDv_ReadShading(device);
    if (!QdIsSuccessOrDevice(status)) return status;
  }
  // CaptureLine counts faces from 1, hence face + 1. It also rejects a resolution other than 0 or
  // 1, so it has to run before the resolution indexes the references.
  int32_t status = QdCalib_CaptureLine(device, face + 1, light, resolution, buffer, capacity, nullptr);
  if (status != 0) return status;
  // A colour line holds the red, green and blue channels, n bytes each;
  // every channel takes its own gain.
  const QD_DV_RAW_SHADE& raw = device->rawShade[resolution][face];
  const int32_t n = Pixels(resolution);
  if (raw.nCount < n || raw.buffer.size() < static_cast<size_t>(raw.nCount) * 5) return QDDV_STS_CIS_BASE_DATA_ERR;
  const int channels = light == 0 ? 3 : 1;
  int kinds[3];
  // A line with the light off borrows the references of light 1, grey. All three entries of kinds
  // are read below, even for a single channel.
  QdDv_ShadeKinds(light == 5 ? 1 : light, kinds);
  for (int32_t p = 0; p < n; ++p) {
    const int white[3] = {raw.pData[kinds[0]][p], raw.pData[kinds[1]][p], raw.pData[kinds[2]][p]};
    int16_t gain[3];
    uint8_t offset = 0;
    if (!QdDv_ShadePixel(white, raw.pData[4][p], gain, &offset)) return QDDV_STS_CIS_BASE_DATA_ERR;
    for (int ch = 0; ch < channels; ++ch) {
      const size_t at = static_cast<size_t>(ch) * n + p;
      if (at >= capacity) break;
      uint8_t& b = buffer[at];
      // The gain is fixed point with 4096 as 1.0: byte 100, offset 20 and gain 6144 give 80 * 6144
      // >> 12 = 120. Bytes below the offset become 0 and large results stop at 255.
      b = b < offset ? 0 : static_cast<uint8_t>(std::min(255, ((b - offset) * gain[ch]) >> 12));
    }
  }
  return 0;
}
