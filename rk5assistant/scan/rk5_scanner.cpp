// The engine's device functions: opening the scanner for a job and the
// status timer's polls.
#include "device/error_log.h"
#include "device/qd_dv_interface.h"
#include "device/status_level.h"
#include "scan/rk5_scan_context.h"

namespace {

// Asks a held device for its status; a fatal status closes it. False when it was closed.
bool CheckHeldDevice(RK5_SCAN_CONTEXT* context, bool report) {
  // Having no device is not a failure here: the callers go on to open one.
  if (!context->device) return true;
  uint8_t statusByte = 0;
  const int32_t status = QdDv_ReqGetStatus(context->device, &statusByte);
  // Only the error level costs the device its handle. At a lower level it stays open, and
  // CheckOpenedDevice judges it afterwards.
  if (GetStatusLevel(status) != STATUS_LEVEL_ERROR) return true;
  WriteErrorLog(context->logModule, "Rk5_OpenScanner - QdDv_ReqGetStatus:0x%08x", status);
  QdDv_Close(context->device);
  // The null handle is what makes the callers open the device again.
  context->device = nullptr;
  // Rk5_CheckScanner passes false, so a failure met while polling is logged but not passed to
  // Rk5_SetError.
  if (report) Rk5_SetError(status, context);
  return false;
}

// The status check after the open: a warning is cleared, level 2 or 3 fails.
bool CheckOpenedDevice(RK5_SCAN_CONTEXT* context, bool report) {
  uint8_t statusByte = 0;
  const int32_t status = QdDv_ReqGetStatus(context->device, &statusByte);
  const int level = GetStatusLevel(status);
  if (level == STATUS_LEVEL_NONE) return true;
  WriteErrorLog(context->logModule, "Rk5_OpenScanner - QdDv_ReqGetStatus:0x%08x", status);
  // A warning is cleared on the device and counts as success. After a worse level the device stays
  // open, and the next call meets it in CheckHeldDevice.
  if (level == STATUS_LEVEL_WARNING) {
    QdDv_ReqClearError(context->device);
    return true;
  }
  if (report) Rk5_SetError(status, context);
  return false;
}

}  // namespace

// When the held device had a fatal status, it is closed and reopened here, yet the call still
// returns 0 because that error was reported. The next call then starts with the fresh handle.
int32_t Rk5_OpenScanner(RK5_SCAN_CONTEXT* context) {
  if (!context) return 0;
  const bool held = CheckHeldDevice(context, true);
  if (!context->device) {
    const int32_t status = QdDv_OpenSingle(&context->device);
    if (GetStatusLevel(status) != STATUS_LEVEL_NONE) {
      WriteErrorLog(context->logModule, "Rk5_OpenScanner - QdDv_OpenSingle:0x%08x", status);
      Rk5_SetError(status, context);
      // The open can report a bad status and still have filled in a handle; closing it makes the
      // next call start from a new open.
      if (context->device) QdDv_Close(context->device);
      context->device = nullptr;
      return 0;
    }
  }
  if (!held) return 0;
  if (!CheckOpenedDevice(context, true)) return 0;
  const int32_t status = QdDv_GetInfo(context->device, &context->deviceInfo);
  if (GetStatusLevel(status) != STATUS_LEVEL_NONE) {
    WriteErrorLog(context->logModule, "Rk5_OpenScanner - QdDv_GetInfo:0x%08x", status);
    Rk5_SetError(status, context);
    return 0;
  }
  return 1;
}

// Returns 0 when a device that was open fails its status check, but 1 when none could be opened. A
// caller tells that second case from a working scanner by *openStatus, which stays 0 unless an
// open was tried.
int32_t Rk5_CheckScanner(RK5_SCAN_CONTEXT* context, int32_t* openStatus) {
  if (!context) return 0;
  if (openStatus) *openStatus = 0;
  if (!CheckHeldDevice(context, false)) return 0;
  if (!context->device) {
    const int32_t status = QdDv_OpenSingleRetry(&context->device);
    if (openStatus) *openStatus = status;
    if (GetStatusLevel(status) != STATUS_LEVEL_NONE) {
      WriteErrorLog(context->logModule, "Rk5_OpenScanner - QdDv_OpenSingle:0x%08x", status);
      if (context->device) QdDv_Close(context->device);
      context->device = nullptr;
      return 1;
    }
  }
  return CheckOpenedDevice(context, false) ? 1 : 0;
}

int32_t Rk5_CloseScanner(RK5_SCAN_CONTEXT* context) {
  if (!context || !context->device) return 0;
  const int32_t status = QdDv_Close(context->device);
  // The handle is forgotten whatever the close returned, so a second call finds no device and
  // returns 0.
  context->device = nullptr;
  return status == 0 ? 1 : 0;
}

int32_t Rk5_GetScanSwitchStatus(RK5_SCAN_CONTEXT* context) {
  if (!context || !context->device) return 0;
  int32_t sensor = 0;
  const int32_t status = QdDv_ReqGetSensor(context->device, &sensor);
  if (GetStatusLevel(status) != STATUS_LEVEL_NONE) {
    WriteErrorLog(context->logModule, "Rk5_GetScanSwitchStatus - QdDv_ReqGetSensor:0x%08x", status);
    return 0;
  }
  // The status must be exactly 0 for the sensor bits to count; another status that passed the
  // level test above still answers 0.
  return status == 0 && (sensor & QD_DV_SENSOR_SWITCH) ? 1 : 0;
}

int32_t Rk5_GetDocumentSetStatus(RK5_SCAN_CONTEXT* context, int32_t* set) {
  if (set) *set = 0;
  // Without a device the answer is "no document" with success. Only a failed sensor request
  // returns 0, so the return value and *set must be read separately.
  if (!context || !context->device) return 1;
  int32_t sensor = 0;
  const int32_t status = QdDv_ReqGetSensor(context->device, &sensor);
  if (GetStatusLevel(status) != STATUS_LEVEL_NONE) {
    WriteErrorLog(context->logModule, "Rk5_GetScanSwitchStatus - QdDv_ReqGetSensor:0x%08x", status);
    return 0;
  }
  if (set) *set = status == 0 && (sensor & QD_DV_SENSOR_DOCUMENT) ? 1 : 0;
  return 1;
}
