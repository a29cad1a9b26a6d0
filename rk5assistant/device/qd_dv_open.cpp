// Open, close, status, sensors and the small device interface functions.
#include <cerrno>

#include "device/error_log.h"
#include "device/qd_dv_interface.h"
#include "device/qd_dv_internal.h"
#include "device/qd_log.h"

namespace {

// Both openers come through here. *device is nulled before any other step can fail, so a caller
// that passed a valid pointer gets either a usable handle or null, whatever the status.
int32_t Open(HQDDV* device, uint32_t waitMs, const char* name) {
  errno = 0;
  if (!device) return QdDv_CheckStatus(QDDV_STS_PARAM_ERR, nullptr, name);
  *device = nullptr;
  // The device is created before the port is touched. QdDv_NewDevice holds one slot, so opening
  // while another device is open returns null and is reported as QDDV_STS_MEM_ALLOC_ERR.
  HQDDV dev = QdDv_NewDevice();
  if (!dev) return QdDv_CheckStatus(QDDV_STS_MEM_ALLOC_ERR, nullptr, name);
  int32_t type = 5;
  HQDIO port = nullptr;
  int32_t status = QdCommIo_OpenDeviceWait(&port, &type, waitMs);
  dev->channel.lastTransportStatus = status;
  if (status == 0) {
    dev->channel.port = port;
    QdDv_ResetInfo(&dev->info);
    dev->conf.Reset();
    dev->lastStatus = 0;
    // With infoRead false, the first QdDv_SetConf on this handle reads the information answers.
    dev->infoRead = dev->confSent = false;
    QdDv_FreeShading(dev);
    *device = dev;
  } else {
    dev->lastStatus = status;
    // This gives the slot back. If it stayed taken, each later open would fail.
    QdDv_DeleteDevice(dev);
  }
  return QdDv_CheckStatus(status, nullptr, name);
}

}  // namespace

int32_t QdDv_OpenSingle(HQDDV* device) { return Open(device, 1000, "QdDv_OpenSingle"); }
int32_t QdDv_OpenSingleRetry(HQDDV* device) { return Open(device, 0, "QdDv_OpenSingleRetry"); }

int32_t QdDv_Close(HQDDV device) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_Close");
  errno = 0;
  int32_t status = 0;
  if (device->channel.port) {
    status = QdCommIo_CloseDevice(device->channel.port);
    device->channel.port = nullptr;
  }
  // The device is freed even when closing the port failed, so the handle is dead after this call,
  // and the status is checked with a null device.
  QdDv_DeleteDevice(device);
  return QdDv_CheckStatus(status, nullptr, "QdDv_Close");
}

int32_t QdDv_DammyRecv(HQDDV device) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_DammyRecv");
  errno = 0;
  int32_t status = QdCommIo_RecvDammy(&device->channel);
  device->lastStatus = status;
  return QdDv_CheckStatus(status, device, "QdDv_DammyRecv");
}

int32_t QdDv_GetShadePointers(HQDDV device, QD_DV_SHADE** front, QD_DV_SHADE** back) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_GetShadePointers");
  errno = 0;
  // The records belong to the device. QdDv_ComputeShading resizes their buffers, so pGain and
  // pOffset must be read again after it, and the pointers end with QdDv_Close.
  if (front) *front = &device->shade[0];
  if (back) *back = &device->shade[1];
  device->lastStatus = 0;
  return 0;
}

int32_t QdDv_ReqClearError(HQDDV device) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_ReqClearError");
  errno = 0;
  int32_t status = QdCd_Command(&device->channel, 1000, "CE");
  device->lastStatus = status;
  QdCd_KeepStatus(&device->lastCommandStatus, status);
  return QdDv_CheckStatus(status, device, "QdDv_ReqClearError");
}

int32_t QdDv_ReqGetStatus(HQDDV device, uint8_t* statusByte) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_ReqGetStatus");
  int32_t status = QDDV_STS_PARAM_ERR;
  if (statusByte) {
    status = QdCd_Command(&device->channel, 1000, "ST");
    // A device status still comes with a reply, so it is read like a success. A reply under 5
    // bytes leaves *statusByte as the caller set it.
    if (QdIsSuccessOrDevice(status) && device->channel.responseLength >= 5) *statusByte = device->channel.response[4];
  }
  device->lastStatus = status;
  QdCd_KeepStatus(&device->lastCommandStatus, status);
  return status;
}

int32_t QdDv_ReqGetSensor(HQDDV device, int32_t* sensor) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_ReqGetSensor");
  int32_t status = QDDV_STS_PARAM_ERR;
  if (sensor) {
    *sensor = 0;
    status = QdCd_Command(&device->channel, 1000, "DS%01d", 0);
    if (QdIsSuccessOrDevice(status)) {
      // The value is byte 5, so 6 bytes are needed. A shorter reply replaces even a device status,
      // and *sensor stays 0.
      if (device->channel.responseLength < 6) status = QDDV_STS_SHORT_RESPONSE_ERR;
      else *sensor = device->channel.response[5];
    }
  }
  device->lastStatus = status;
  return status;
}

QdIoLink* QdDv_GetRecvHandle(HQDDV device) {
  if (!QdDv_IsOpenDevice(device)) return nullptr;
  QD_IO_PORT* port = QdCommIo_FindPort(device->channel.port);
  return port ? port->readHandle : nullptr;
}

void QdDv_PutHistory(int32_t status, const char* text, HQDDV device) {
  if (!QdDv_IsOpenDevice(device) || !text) return;
  // A nonzero status uses the text as the operation name in the error log. A zero status only adds
  // a line to the history.
  if (status != 0) QdDv_CheckStatus(status, device, text);
  else QdCd_PrintHistory(&device->channel.history, ';', "-%s", text);
}
