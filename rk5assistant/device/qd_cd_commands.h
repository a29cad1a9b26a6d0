// The scan-level device commands that the scan engine and the user
// interface call. Each checks that its handle is the open device, keeps the
// result as the device's last command status and logs a failure with the
// communication history.
#pragma once
#include <cstdint>

#include "device/qd_dv_device.h"

// One of the 20 maintenance records ("RIr,07").
struct QD_CD_MAINTE_INFO {
  uint8_t value1;
  uint8_t value2;
  uint8_t value3;
  uint32_t count;  // 24-bit big-endian in the response
};
inline constexpr int QD_CD_MAINTE_RECORDS = 20;
// The reply must hold 144 bytes: the last record's count ends at byte 143.
inline constexpr uint32_t QD_CD_MAINTE_REPLY_MIN = 144;

// "SF": starts one sheet; *byte (optional) receives byte 4 of a full reply.
int32_t QdCd_ReqScan(HQDDV device, uint8_t* byte);
// Reads the end-of-page response of the sheet being scanned and checks its
// line width and line count (-1: any count). *sheetStatus (optional)
// receives the sheet status character.
int32_t QdCd_ReqScan_RecvTerminate(HQDDV device, int32_t expectedWidth, int32_t expectedLines, char* sheetStatus);
// "CA": sent alone, nothing is read.
int32_t QdCd_ReqScan_Cancel(HQDDV device);
// "RIr,06": the total number of fed sheets.
int32_t QdCd_GetRasFeedCount(HQDDV device, uint32_t* feedCount);
// "RIr,07": the 20 maintenance records.
int32_t QdCd_GetRasMainteInfo(HQDDV device, QD_CD_MAINTE_INFO records[QD_CD_MAINTE_RECORDS]);
