// Setting and sending the scan configuration.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "device/qd_dv_interface.h"
#include "device/qd_dv_internal.h"

namespace {

// Sends a configuration command whose reply echoes digits at the given
// positions (byte position, expected digit).
int32_t SendDigits(QD_CD_CHANNEL* ch, int32_t minLength, std::initializer_list<std::pair<int, int>> echoes,
                   const char* format, int a, int b = 0) {
  // A value above 9 would print as two characters under %01d and shift the later echo positions,
  // so values are refused before anything is sent.
  for (auto [pos, digit] : echoes)
    if (digit < 0 || digit > 9) return QDDV_STS_PARAM_ERR;
  // The arguments are checked apart from the echoes, because the face number of the "LCw" command
  // is sent but is not in the echo list.
  if (a < 0 || a > 9 || b < 0 || b > 9) return QDDV_STS_PARAM_ERR;
  int32_t status = QdCd_Command(ch, 1000, format, a, b);
  if (!QdIsSuccessOrDevice(status)) return status;
  // minLength must reach past the highest echo position: 6 for position 5, 8 for position 7.
  if (ch->responseLength < minLength) return QDDV_STS_SHORT_RESPONSE_ERR;
  for (auto [pos, digit] : echoes)
    if (ch->response[pos] != '0' + digit) return QDDV_STS_DIFF_PRM;
  // The status may be a device status rather than 0, and the caller gets it although the echo
  // matched.
  return status;
}

int32_t SendLengths(QD_CD_CHANNEL* ch, int maxLength, int minLength) {
  // Four digits is the width of each field. For example, 1200 and 70 go out as "FLw,1200,0070".
  if (maxLength < 0 || maxLength > 9999 || minLength < 0 || minLength > 9999) return QDDV_STS_PARAM_ERR;
  int32_t status = QdCd_Command(ch, 1000, "FLw,%04d,%04d", maxLength, minLength);
  if (!QdIsSuccessOrDevice(status)) return status;
  if (ch->responseLength < 14) return QDDV_STS_SHORT_RESPONSE_ERR;
  char text[16] = {};
  // The echo is 4 digits, a comma and 4 digits from byte 5, hence 9 bytes and a reply of at least
  // 14. The zeroed 16-byte buffer keeps the text terminated for sscanf.
  std::memcpy(text, ch->response + 5, 9);
  int gotMax = 0, gotMin = 0;
  if (std::sscanf(text, "%04d,%04d", &gotMax, &gotMin) != 2) return QDDV_STS_RESPONSE_FORMAT_ERR;
  if (gotMax != maxLength || gotMin != minLength) return QDDV_STS_DIFF_PRM;
  return status;
}

}  // namespace

int32_t QdDv_SetConf(HQDDV device, const tag_QD_DV_RW31_CONF* conf) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_SetConf");
  errno = 0;
  int32_t status = 0;
  if (!device->infoRead) status = QdDv_ReadInfo(device);
  if (QdIsSuccessOrDevice(status)) {
    int32_t invalid = conf ? QdDv_ValidateConf(*conf) : QDDV_STS_PARAM_ERR;
    if (invalid) {
      status = invalid;
    } else {
      device->conf.m_conf = *conf;
      device->confSent = false;
      // The gains depend on side, light and resolution, so they are stale now. The raw lines cover
      // each combination and stay valid, so shadeRead is left alone.
      device->shadeComputed = false;
    }
  }
  device->lastStatus = status;
  return QdDv_CheckStatus(status, device, "QdDv_SetConf");
}

int32_t QdDv_ReqSetConf(HQDDV device) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_ReqSetConf");
  errno = 0;
  const tag_QD_DV_RW31_CONF& c = device->conf.m_conf;
  QD_CD_CHANNEL* ch = &device->channel;
  // The text is set before the first command, so that a history dump after a failing step can show
  // the settings being sent.
  QdCd_SetConfText(ch, "Conf(Side:%s, Ctrl:%s, Max:%d, Min:%d, Color:%s/%s, DpiX:%s, DpiY:%s)",
                   QdDv_SideName(c.nScanningSide), QdDv_CtrlName(c.nScanCtrl), c.nMaxLength, c.nMinLength,
                   QdDv_LightName(c.nFrontLight), QdDv_LightName(c.nBackLight), QdDv_DpiName(c.nResolutionX),
                   QdDv_DpiName(c.nResolutionY));
  int32_t status = 0;
  // Each step stores its status and tells the chain whether to go on. The first hard error stops
  // the && chain and is the status returned; a device status lets it continue and is overwritten
  // by the next step.
  auto step = [&](int32_t s) {
    status = s;
    return QdIsSuccessOrDevice(s);
  };
  bool ok = step(SendDigits(ch, 6, {{5, c.nScanningSide}}, "BRw,%01d", c.nScanningSide)) &&
            step(SendDigits(ch, 6, {{5, c.nScanCtrl}}, "SCw,%01d", c.nScanCtrl)) &&
            step(SendLengths(ch, c.nMaxLength, c.nMinLength)) &&
            step(SendDigits(ch, 6, {{5, c.nFrontLight}}, "LCw,%01d,%01d", 0, c.nFrontLight)) &&
            step(SendDigits(ch, 6, {{5, c.nBackLight}}, "LCw,%01d,%01d", 1, c.nBackLight)) &&
            step(SendDigits(ch, 8, {{5, c.nResolutionX}, {7, c.nResolutionY}}, "REw,%01d,%01d", c.nResolutionX,
                            c.nResolutionY));
  if (ok) {
    device->confSent = true;
    // The reference lines are read once and reused by later configurations; the gains are computed
    // again only after QdDv_SetConf has cleared shadeComputed.
    if (!device->shadeRead) ok = step(QdDv_ReadShading(device));
    if (ok && !device->shadeComputed) step(QdDv_ComputeShading(device));
  }
  device->lastStatus = status;
  return QdDv_CheckStatus(status, device, "QdDv_ReqSetConf");
}
