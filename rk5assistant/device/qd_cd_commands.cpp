// Scan request, end of page, cancel and the counters.
#include "device/qd_cd_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The bytes 01 02 03 give 0x010203, which is 66051.
uint32_t Be24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }

// The common frame of the five commands: handle check, errno cleared, the
// status kept and checked.
template <class Work>
int32_t Run(HQDDV device, const char* name, Work&& work) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError(name);
  // A failed read logs errno, so a value left by earlier work must not show up there.
  errno = 0;
  int32_t status = work(device->channel);
  // The status is stored atomically because a cancel may finish on the same device while another
  // thread completes its own exchange.
  QdCd_KeepStatus(&device->lastCommandStatus, status);
  return QdCd_CheckStatus(status, device, name);
}

}  // namespace

int32_t QdCd_ReqScan(HQDDV device, uint8_t* byte) {
  return Run(device, "QdCd_ReqScan", [&](QD_CD_CHANNEL& ch) {
    int32_t status = QdCd_Command(&ch, 5000, "SF");
    if (status == 0 && ch.responseLength >= 6 && byte) *byte = ch.response[4];
    return status;
  });
}

int32_t QdCd_ReqScan_RecvTerminate(HQDDV device, int32_t expectedWidth, int32_t expectedLines, char* sheetStatus) {
  return Run(device, "QdCd_ReqScan_RecvTerminate", [&](QD_CD_CHANNEL& ch) {
    if (sheetStatus) *sheetStatus = 0;
    char reply[513];
    uint32_t length = 512;
    // Nothing is sent here: this response must echo the command still stored in the channel, "SF"
    // after QdCd_ReqScan.
    int32_t status = QdCd_RecvResponse(&ch, 10000, reply, &length);
    // The buffer has one byte more than the read may fill, so the terminator sscanf needs fits
    // even at 512 bytes.
    reply[length < 512 ? length : 512] = '\0';
    // The character is handed over before the status check, so the caller gets it even when the
    // result field reports an error.
    if (length > 4 && sheetStatus) *sheetStatus = reply[4];
    if (status != 0) return status;
    if (length < 16) return QDDV_STS_SHORT_RESPONSE_ERR;
    // This sheet status ends the check successfully without comparing width and lines.
    if (reply[4] == '4') return 0;
    int width = 0, lines = 0;
    // After "SF00" and the status character, "1728,02200" gives width 1728 and 2200 lines.
    if (std::sscanf(reply + 5, "%04d,%05d", &width, &lines) < 2) return QDDV_STS_RESPONSE_FORMAT_ERR;
    if (width != expectedWidth) return QDDV_STS_DIFF_IMAGE_WIDTH;
    // One extra line is accepted: with 2200 expected, 2200 and 2201 pass.
    if (expectedLines != -1 && lines != expectedLines && lines != expectedLines + 1) return QDDV_STS_DIFF_IMAGE_HEIGHT;
    return 0;
  });
}

int32_t QdCd_ReqScan_Cancel(HQDDV device) {
  return Run(device, "QdCd_ReqScan_Cancel", [&](QD_CD_CHANNEL& ch) {
    // Going around QdCd_SendCommand leaves the stored command untouched, so a pending scan
    // response can still be matched by its echo.
    QdCd_AddHistory(&ch.history, '<', 2, "CA");
    uint32_t length = 2;
    int32_t status = QdCommIo_SendData(ch.port, "CA", &length, static_cast<uint32_t>(ch.responseTimeout));
    QdCd_KeepStatus(&ch.lastTransportStatus, status);
    if (status != 0) QdCd_PrintHistory(&ch.history, ';', "Send Error");
    return status;
  });
}

int32_t QdCd_GetRasFeedCount(HQDDV device, uint32_t* feedCount) {
  return Run(device, "QdCd_GetRasFeedCount", [&](QD_CD_CHANNEL& ch) {
    if (!feedCount) return QDDV_STS_PARAM_ERR;
    int32_t status = QdCd_Command(&ch, 1000, "RIr,%02d", 6);
    if (!QdIsSuccessOrDevice(status)) return status;
    // The count fills bytes 5 to 7, so eight bytes are needed.
    if (ch.responseLength < 8) return QDDV_STS_SHORT_RESPONSE_ERR;
    *feedCount = Be24(ch.response + 5);
    return status;
  });
}

int32_t QdCd_GetRasMainteInfo(HQDDV device, QD_CD_MAINTE_INFO records[QD_CD_MAINTE_RECORDS]) {
  return Run(device, "QdCd_GetRasMainteInfo", [&](QD_CD_CHANNEL& ch) {
    if (!records) return QDDV_STS_PARAM_ERR;
    int32_t status = QdCd_Command(&ch, 1000, "RIr,%02d", 7);
    if (!QdIsSuccessOrDevice(status)) return status;
    if (static_cast<uint32_t>(ch.responseLength) < QD_CD_MAINTE_REPLY_MIN) return QDDV_STS_SHORT_RESPONSE_ERR;
    for (int i = 0; i < QD_CD_MAINTE_RECORDS; ++i) {
      // Records start seven bytes apart, six of data and a comma: record 0 at byte 5, record 1 at
      // byte 12 with its comma at byte 11.
      const uint8_t* p = ch.response + 5 + 7 * i;
      records[i] = {p[0], p[1], p[2], Be24(p + 3)};
      // The record is stored before its comma is checked, so after a format error the array is
      // partly filled and must not be used.
      if (i > 0 && ch.response[4 + 7 * i] != ',') return QDDV_STS_RESPONSE_FORMAT_ERR;
    }
    return status;
  });
}
