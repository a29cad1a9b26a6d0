// The device slot, the status names and the status checks.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "device/error_log.h"
#include "device/qd_dv_device.h"
#include "device/qd_log.h"

namespace {

struct NameRow {
  int32_t status;
  const char* name;
};
// QdDv_GetStatusName takes the first matching row, so order matters where a value appears twice:
// 0x20311016 is always named QDDV_STS_PARAM_ERR_CIS_LIGHT.
const NameRow kNames[] = {
    {0x00000000, "QDDV_STS_SUCCESS"},
    {0x20310001, "QDDV_STS_EXECUTE_ERR"},
    {0x20310006, "QDDV_STS_CREATE_EVENT_ERR"},
    {0x2031000F, "QDDV_STS_WAIT_TIMEOUT"},
    {0x20311001, "QDDV_STS_HANDLE_ERR"},
    {0x20311002, "QDDV_STS_MEM_ALLOC_ERR"},
    {0x20311010, "QDDV_STS_PARAM_ERR"},
    {0x20311011, "QDDV_STS_PARAM_ERR_SCANNINGSIDE"},
    {0x20311012, "QDDV_STS_PARAM_ERR_SCAN_CTRL"},
    {0x20311014, "QDDV_STS_PARAM_ERR_FORMLENGTH_MAX"},
    {0x20311015, "QDDV_STS_PARAM_ERR_FORMLENGTH_MIN"},
    {0x20311016, "QDDV_STS_PARAM_ERR_CIS_LIGHT"},
    {0x20311016, "QDDV_STS_PARAM_ERR_CIS_LIGHT_F"},
    {0x20311017, "QDDV_STS_PARAM_ERR_CIS_LIGHT_B"},
    {0x20311018, "QDDV_STS_PARAM_ERR_RESOLUTION"},
    {0x20311021, "QDDV_STS_CIS_BASE_DATA_ERR"},
    {0x20311100, "QDDV_STS_NO_DATA"},
    {0x20311102, "QDDV_STS_ROTATION_ERR"},
    {0x20311201, "QDDV_STS_FILE_SAVE_ERR"},
    {0x20311301, "QDDV_STS_DV_IMAGE_ERR"},
    {0x20311311, "QDDV_STS_NO_IMAGE"},
    {0x20311312, "QDDV_STS_OVER_LENGTH_IMAGE"},
    {0x20311313, "QDDV_STS_DIFF_IMAGE_WIDTH"},
    {0x20311314, "QDDV_STS_DIFF_IMAGE_HEIGHT"},
    {0x20312101, "QDDV_STS_RECVED_NAK_CMD"},
    {0x20312102, "QDDV_STS_RECVED_NAK_PRM"},
    {0x20312103, "QDDV_STS_RECVED_NAK_NON"},
    {0x2031210F, "QDDV_STS_RECVED_NAK_UNKNOWN"},
    {0x20312200, "QDDV_STS_RECV_ACK_TIMEOUT"},
    {0x20312201, "QDDV_STS_RECV_RES_TIMEOUT"},
    {0x20312210, "QDDV_STS_DIFF_ACK_CMD"},
    {0x20312211, "QDDV_STS_DIFF_RES_CMD"},
    {0x20312220, "QDDV_STS_SHORT_RESPONSE_ERR"},
    {0x20312222, "QDDV_STS_RESPONSE_FORMAT_ERR"},
    {0x20312223, "QDDV_STS_DIFF_PRM"},
    {0x20210001, "QDIO_STS_EXECUTE_ERR"},
    {0x20210002, "QDIO_STS_NONE_DEVICE"},
    {0x20210003, "QDIO_STS_HANDLE_ERR"},
    {0x20210004, "QDIO_STS_PARAM_ERR"},
    {0x20210005, "QDIO_STS_MEM_ALLOC_ERR"},
    {0x20210006, "QDIO_STS_CREATE_EVENT_ERR"},
    {0x2021000E, "QDIO_STS_USED_DEVICE"},
    {0x2021000F, "QDIO_STS_WAIT_TIMEOUT"},
};
// Adding or removing a row means changing this count as well.
static_assert(sizeof kNames / sizeof kNames[0] == 43);

// Guards the slot pointer and the count, not the contents of the device. Calls that use one device
// at the same time are not serialised by it.
std::mutex g_slotMutex;
QD_DV_DEVICE* g_device = nullptr;
int g_deviceCount = 0;

void LogNamed(const char* operation, int32_t status) {
  // errno is taken before the name is built, because the allocation could change it. The interface
  // functions that zero errno on entry rely on this to log a value from their own call.
  const int savedErrno = errno;
  std::string name = QdDv_GetStatusName(status);
  WriteErrorLog(QdLog_Module(), "%-32s:Status=0x%08x(%s): GetLastError=0x%08x", operation,
                static_cast<uint32_t>(status), name.c_str(), static_cast<uint32_t>(savedErrno));
}

// Statuses outside the device, transport and library classes pass through unlogged. For the others
// the history goes out before the error line, so the log shows the exchange first and its failure
// after. The status is returned unchanged, so callers can return this call directly.
int32_t Check(int32_t status, HQDDV device, const char* operation) {
  uint32_t cls = QdStatusClass(status);
  if (cls != QD_CLASS_DEVICE && cls != QD_CLASS_TRANSPORT && cls != QD_CLASS_LIBRARY) return status;
  if (device && QdDv_IsOpenDevice(device)) QdCd_DumpHistory(device);
  LogNamed(operation, status);
  return status;
}

}  // namespace

HQDDV QdDv_NewDevice() {
  std::lock_guard<std::mutex> lock(g_slotMutex);
  // A taken slot and a failed allocation both give null, so the caller cannot tell them apart. The
  // lock is held to the end, so two threads cannot both find the slot empty.
  if (g_device) return nullptr;
  QD_DV_DEVICE* device = new (std::nothrow) QD_DV_DEVICE;
  if (!device) return nullptr;
  QdCd_CreateChannel(&device->channel);
  std::memset(&device->info, 0, sizeof device->info);
  // The device is published only once its channel and info are set up.
  g_device = device;
  ++g_deviceCount;
  return device;
}

void QdDv_DeleteDevice(HQDDV device) {
  {
    std::lock_guard<std::mutex> lock(g_slotMutex);
    // A second delete of the same handle no longer matches the slot and returns before anything is
    // freed.
    if (!device || device != g_device) return;
    g_device = nullptr;
    --g_deviceCount;
  }
  // The slot was emptied first, so QdDv_IsOpenDevice already refuses this handle while the channel
  // is torn down outside the lock.
  QdCd_DestroyChannel(&device->channel);
  delete device;
}

bool QdDv_IsOpenDevice(HQDDV device) {
  std::lock_guard<std::mutex> lock(g_slotMutex);
  // Only the pointer value is compared and nothing is read through it, so a handle that has been
  // closed can be tested.
  return device && device == g_device;
}

std::string QdDv_GetStatusName(int32_t status, bool* found) {
  if (found) *found = true;
  if (QdStatusClass(status) == QD_CLASS_DEVICE) {
    std::string name = "DeviceError[00]";
    // The two low bytes of a device status are characters that replace the zeros at positions 12
    // and 13. A status ending in 0x4531 becomes "DeviceError[E1]".
    name[12] = static_cast<char>((status >> 8) & 0xFF);
    name[13] = static_cast<char>(status & 0xFF);
    return name;
  }
  for (const NameRow& row : kNames)
    if (row.status == status) return row.name;
  // An unknown status gives an empty name, and LogNamed then prints empty brackets after the
  // number.
  if (found) *found = false;
  return {};
}

int32_t QdDv_CheckStatus(int32_t status, HQDDV device, const char* operation) {
  // A scanner that is absent or in use is returned without a log entry, so repeated open attempts
  // do not fill the log.
  if (status == 0 || status == QDIO_STS_NONE_DEVICE || status == QDIO_STS_USED_DEVICE) return status;
  return Check(status, device, operation);
}

int32_t QdCd_CheckStatus(int32_t status, HQDDV device, const char* operation) {
  // Unlike in QdDv_CheckStatus, a device in use is logged here.
  if (status == 0 || status == QDIO_STS_NONE_DEVICE) return status;
  return Check(status, device, operation);
}

// Used when the handle check failed, so there is no device whose history could be dumped or whose
// lastStatus could be set.
int32_t QdDv_HandleError(const char* operation) {
  LogNamed(operation, QDDV_STS_HANDLE_ERR);
  return QDDV_STS_HANDLE_ERR;
}

void QdCd_DumpHistory(HQDDV device) {
  QD_CD_CHANNEL& ch = device->channel;
  HMODULE module = QdLog_Module();
  // Writing the log files may change errno, and Check calls LogNamed right after this, which
  // reports it.
  const int savedErrno = errno;
  if (ch.verText[0]) WriteErrorLogFile(module, ("[          ];" + std::string(ch.verText)).c_str());
  if (ch.confText[0]) WriteErrorLogFile(module, ("[          ];" + std::string(ch.confText)).c_str());
  for (const std::string& line : QdCd_TakeHistoryLines(&ch.history)) WriteErrorLogFile(module, line.c_str());
  errno = savedErrno;
}
