// Port table, open with device locks, transfers with time-outs, close.
#include "device/qd_comm_io.h"
#include "device/qd_comm_io_testing.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "device/error_log.h"
#include "device/qd_io_lock.h"
#include "device/qd_log.h"
#include "platform/folders.h"
#include "platform/sync.h"

namespace {

// Opens scanner ports, moves data through them and closes them, with a locked table deciding which
// handles are valid. An open tries candidate devices through TryDevice, which takes two device
// locks before the handles, and enters the record in the table only when all of that has
// succeeded. Transfers and the close look the handle up with QdCommIo_FindPort before they touch
// the record. A failed transfer marks the port broken, after which only a close is useful; the
// close undoes the open and frees the record. The used count must equal the number of occupied
// slots, so both change under the mutex.
struct PortTable {
  std::mutex mutex;
  QD_IO_PORT* slots[QDIO_PORT_MAX] = {};
  int used = 0;
};
PortTable g_table;
QD_IO_PORT g_reserved;  // the entry of a reserved slot

// Indexed by device type 0 to 5; the text also serves as the name of the model lock, so two
// devices of one type share that lock.
const char* const kModelNames[6] = {"QM-A100,QM-A200", "QM-B10C/VB,QM-B20C/VB", "QC-830",
                                    "QV-70",           "QMK-4",                 "RW-31S/VL"};
constexpr int kDevicesPerType = 16;
constexpr char kDisconnect[] = "Disconnect";
constexpr char kUnsafeFolder[] = "private runtime folder unsafe (not a folder of this user alone)";

void LogStatus(const char* operation, int32_t status, uint32_t sysError) {
  WriteErrorLog(QdLog_Module(), "%-32s:Status=0x%08x:GetLastError=0x%08x", operation,
                static_cast<uint32_t>(status), sysError);
}

bool TakeSlot(QD_IO_PORT* record) {
  std::lock_guard<std::mutex> lock(g_table.mutex);
  // The test and the store happen under one lock, so two threads cannot take the same slot.
  if (g_table.used >= QDIO_PORT_MAX) return false;
  for (QD_IO_PORT*& slot : g_table.slots) {
    if (!slot) {
      slot = record;
      ++g_table.used;
      return true;
    }
  }
  return false;
}

bool HasFreeSlot() {
  std::lock_guard<std::mutex> lock(g_table.mutex);
  // The answer can be outdated as soon as the lock is released. It only spares a pointless search;
  // TakeSlot makes the binding decision.
  return g_table.used < QDIO_PORT_MAX;
}

void FreeSlot(QD_IO_PORT* record) {
  std::lock_guard<std::mutex> lock(g_table.mutex);
  for (QD_IO_PORT*& slot : g_table.slots) {
    // Clears the first match only, which is enough for a real record because it is entered once.
    // An address not in the table changes nothing.
    if (slot == record) {
      slot = nullptr;
      --g_table.used;
      return;
    }
  }
}

void ReleaseLocks(QD_IO_PORT* record) {
  delete record->pathMutex;
  delete record->modelMutex;
  // Nulling the pointers lets the same record be used for the next candidate device without
  // deleting a lock twice.
  record->pathMutex = record->modelMutex = nullptr;
}

// Opens the handles of a found device; the errno of the failure, or 0.
int OpenHandles(QD_IO_PORT* record) {
  int err = 0;
  if (record->deviceType != 4) {
    std::unique_ptr<QdIoLink> link = QdIo_OpenPath(record->devicePath, -1, &err);
    // The caller reads 0 as success, so a failure without an errno must still give a nonzero
    // value.
    if (!link) return err ? err : EIO;
    // Both directions share one link here, so CloseHandles has to delete it only once.
    record->writeHandle = record->readHandle = link.release();
    return 0;
  }
  std::unique_ptr<QdIoLink> parts[3];
  for (int i = 0; i < 3; ++i) {
    parts[i] = QdIo_OpenPath(record->devicePath, i, &err);
    if (!parts[i]) return err ? err : EIO;  // the opened parts close with the array
  }
  // Ownership moves to the record only when all three parts are open, so a failure midway leaves
  // no handle in it.
  record->writeHandle = parts[0].release();
  record->readHandle = parts[1].release();
  record->thirdHandle = parts[2].release();
  return 0;
}

// Next lets the search go on with another candidate; the other three results end it.
enum class Found { Opened, Next, InUse, Failed };

// Tries candidate n of the record's type. The locks come before the handles, so a device held
// elsewhere is not opened at all. The record keeps locks and handles only when the result is
// Opened; every other result leaves it ready for another try or for deletion.
Found TryDevice(QD_IO_PORT* record, int n) {
  std::string path;
  if (!QdIo_FindDevicePath(record->deviceType, n, &path)) return Found::Next;
  std::snprintf(record->devicePath, sizeof record->devicePath, "%s", path.c_str());
  record->pathMutex = QdIoLock::Acquire(record->devicePath);
  // The model lock is tried only after the path lock succeeded, so errno below still belongs to
  // the first lock that failed.
  record->modelMutex = record->pathMutex ? QdIoLock::Acquire(QdCommIo_ModelName(record->deviceType)) : nullptr;
  if (!record->pathMutex || !record->modelMutex) {
    // Saved first, because deleting the locks may change errno.
    int err = errno;
    ReleaseLocks(record);
    if (err == EWOULDBLOCK) return Found::InUse;
    record->lastError = static_cast<uint32_t>(err);  // a lock that cannot be made is no device in use
    errno = err;
    return Found::Failed;
  }
  int err = OpenHandles(record);
  if (err == 0) return Found::Opened;
  record->lastError = static_cast<uint32_t>(err);
  ReleaseLocks(record);
  errno = err;
  if (err == EAGAIN) return Found::InUse;  // the device does not take a connection now
  // A path that has gone between the lookup and the open counts as no device, and the search
  // continues.
  return err == ENOENT ? Found::Next : Found::Failed;
}

// Closes the handles; false when any close failed (errno in *err).
bool CloseHandles(QD_IO_PORT* record, int* err) {
  bool ok = true;
  QdIoLink* write = record->writeHandle;
  QdIoLink* read = record->readHandle;
  QdIoLink* third = record->thirdHandle;
  // The fields are cleared before the closing starts, so the record no longer refers to links that
  // are about to be deleted.
  record->writeHandle = record->readHandle = record->thirdHandle = nullptr;
  auto closeOne = [&](QdIoLink* link) {
    int e = 0;
    if (!link->Close(&e)) {
      // A failure does not stop the remaining closes; if several fail, the last errno is the one
      // reported.
      ok = false;
      *err = e;
    }
    delete link;
  };
  // The write link is used without a null check, so callers must pass a record that has been
  // opened.
  closeOne(write);
  // Except for type 4 this is the same object as the write link, and closing it again would delete
  // it twice.
  if (read && read != write) closeOne(read);
  if (third && third != read) closeOne(third);
  return ok;
}

}  // namespace

const char* QdCommIo_ModelName(int32_t deviceType) {
  return deviceType >= 0 && deviceType <= 5 ? kModelNames[deviceType] : "";
}

QD_IO_PORT* QdCommIo_FindPort(HQDIO port) {
  if (!port) return nullptr;
  std::lock_guard<std::mutex> lock(g_table.mutex);
  for (QD_IO_PORT* slot : g_table.slots)
    if (slot == port && slot != &g_reserved) return slot;
  return nullptr;
}

int QdCommIo_TestReserveSlots(int count) {
  int taken = 0;
  while (taken < count && TakeSlot(&g_reserved)) ++taken;
  return taken;
}

void QdCommIo_TestReleaseSlots() {
  std::lock_guard<std::mutex> lock(g_table.mutex);
  for (QD_IO_PORT*& slot : g_table.slots) {
    // One reserved address may fill many slots, so the whole table is walked, unlike in FreeSlot.
    if (slot == &g_reserved) {
      slot = nullptr;
      --g_table.used;
    }
  }
}

// deviceType is read as the request and written only on success: a search that starts with -1 and
// finds a QV-70 leaves 3 there.
int32_t QdCommIo_OpenDevice(HQDIO* port, int32_t* deviceType) {
  if (!port || !deviceType || *deviceType < QDIO_DEVICE_PIPE || *deviceType > 5) {
    LogStatus("QdCommIo_OpenDevice", QDIO_STS_PARAM_ERR, static_cast<uint32_t>(errno));
    return QDIO_STS_PARAM_ERR;
  }
  // The device locks and the simulator socket live in the private runtime
  // folder. When it cannot be had (without XDG_RUNTIME_DIR another user may
  // have made it first), say so: that is not a device in use.
  if (platform::GetRuntimeFolder().empty()) {
    WriteErrorLog(QdLog_Module(), "%-32s:Status=0x%08x:GetLastError=0x%08x:%s", "QdCommIo_OpenDevice",
                  static_cast<uint32_t>(QDIO_STS_EXECUTE_ERR), static_cast<uint32_t>(EACCES), kUnsafeFolder);
    errno = EACCES;
    return QDIO_STS_EXECUTE_ERR;
  }
  QD_IO_PORT* record = HasFreeSlot() ? new (std::nothrow) QD_IO_PORT : nullptr;
  if (!record) {
    LogStatus("QdCommIo_OpenDevice", QDIO_STS_MEM_ALLOC_ERR, static_cast<uint32_t>(errno));
    return QDIO_STS_MEM_ALLOC_ERR;
  }
  const bool search = *deviceType == QDIO_DEVICE_SEARCH;
  for (int32_t type = search ? 0 : *deviceType; type <= 5; ++type) {
    // Must be set before TryDevice, which picks the path, the model lock and the number of handles
    // by it.
    record->deviceType = type;
    for (int n = 0; n < kDevicesPerType; ++n) {
      switch (TryDevice(record, n)) {
        case Found::Next: continue;
        // A busy device ends the whole search, even when later types have not been tried;
        // QdCommIo_OpenDeviceWait retries on this status.
        case Found::InUse: delete record; return QDIO_STS_USED_DEVICE;
        case Found::Failed: {
          // Copied out because the record is gone by the time the line is logged.
          uint32_t err = record->lastError;
          delete record;
          LogStatus("QdCommIo_OpenDevice", QDIO_STS_EXECUTE_ERR, err);
          return QDIO_STS_EXECUTE_ERR;
        }
        case Found::Opened:
          if (!TakeSlot(record)) {  // another thread took the last slot meanwhile
            int e = 0;
            CloseHandles(record, &e);
            ReleaseLocks(record);
            delete record;
            LogStatus("QdCommIo_OpenDevice", QDIO_STS_MEM_ALLOC_ERR, 0);
            return QDIO_STS_MEM_ALLOC_ERR;
          }
          *port = record;
          *deviceType = type;
          return QDIO_STS_SUCCESS;
      }
    }
    // A fixed type gets a single round. Without this a request for -2 would run on into the real
    // models.
    if (!search) break;
  }
  delete record;
  return QDIO_STS_NONE_DEVICE;
}

int32_t QdCommIo_OpenDeviceWait(HQDIO* port, int32_t* deviceType, uint32_t waitMs) {
  const DWORD start = platform::GetTickCount();
  const int32_t requested = deviceType ? *deviceType : 0;
  for (;;) {
    if (deviceType) *deviceType = requested;
    int32_t status = QdCommIo_OpenDevice(port, deviceType);
    if (status != QDIO_STS_USED_DEVICE) return status;
    platform::Sleep(20);
    // The time is checked after an attempt and a sleep, so even waitMs 0 makes one attempt. With
    // 50 and quick opens, attempts come at about 0, 20 and 40 ms, and the check at 60 gives up.
    if (platform::GetTickCount() - start >= waitMs) return status;
  }
}

int32_t QdCommIo_CloseDevice(HQDIO port) {
  QD_IO_PORT* record = QdCommIo_FindPort(port);
  if (!record) {
    LogStatus("QdCommIo_CloseDevice", QDIO_STS_HANDLE_ERR, static_cast<uint32_t>(errno));
    return QDIO_STS_HANDLE_ERR;
  }
  if (!record->writeHandle) return QDIO_STS_NONE_DEVICE;
  if (record->deviceType == QDIO_DEVICE_PIPE) {
    uint32_t length = sizeof kDisconnect - 1;
    // Has to go out while the handles are open. The result is ignored, since the port closes
    // either way; on a broken port nothing is sent.
    QdCommIo_SendData(record, kDisconnect, &length, 1000);
  }
  int err = 0;
  bool closed = CloseHandles(record, &err);
  // A failed close still gives the slot and the device back: the handles are
  // gone either way, and keeping the locks would bar the device for good.
  ReleaseLocks(record);
  // The slot is emptied before the record is deleted, so a lookup cannot return a freed address.
  FreeSlot(record);
  delete record;
  if (!closed) {
    errno = err;
    LogStatus("QdCommIo_CloseDevice", QDIO_STS_EXECUTE_ERR, static_cast<uint32_t>(err));
    return QDIO_STS_EXECUTE_ERR;
  }
  return QDIO_STS_SUCCESS;
}

namespace {

enum class Direction { Send, Receive };

// Shared body of send and receive. On entry *length is the size wanted, on return from an
// attempted transfer the count done; a send cut off by the time-out after 60 of 100 bytes returns
// the time-out status with 60.
int32_t Transfer(Direction dir, HQDIO port, void* data, uint32_t* length, uint32_t timeoutMs) {
  const char* name = dir == Direction::Send ? "QdCommIo_SendData" : "QdCommIo_RecvData";
  QD_IO_PORT* record = QdCommIo_FindPort(port);
  if (!record) {
    LogStatus(name, QDIO_STS_HANDLE_ERR, static_cast<uint32_t>(errno));
    return QDIO_STS_HANDLE_ERR;
  }
  if (!data || !length || *length == 0) {
    LogStatus(name, QDIO_STS_PARAM_ERR, static_cast<uint32_t>(errno));
    return QDIO_STS_PARAM_ERR;
  }
  if (record->broken || !record->writeHandle) {
    if (dir == Direction::Receive) *length = 0;
    return QDIO_STS_NONE_DEVICE;
  }
  if (dir == Direction::Receive) std::memset(data, 0, *length);
  size_t done = 0;
  int err = 0;
  QdIoResult r = dir == Direction::Send ? record->writeHandle->Write(data, *length, timeoutMs, &done, &err)
                                        : record->readHandle->Read(data, *length, timeoutMs, &done, &err);
  int32_t status = QDIO_STS_SUCCESS;
  QdIoLink* link = dir == Direction::Send ? record->writeHandle : record->readHandle;
  if (r == QdIoResult::Timeout) {
    // A time-out cancels the operation but leaves the port usable, unlike the failure below, which
    // marks it broken.
    link->Cancel();
    status = QDIO_STS_WAIT_TIMEOUT;
    err = err ? err : ETIMEDOUT;
  } else if (r == QdIoResult::Failed) {
    link->Cancel();
    record->broken = true;
    status = QDIO_STS_EXECUTE_ERR;
    // After a failed read no bytes count as received; a failed send still reports what the link
    // wrote.
    if (dir == Direction::Receive) done = 0;
  }
  *length = static_cast<uint32_t>(done);
  if (status != QDIO_STS_SUCCESS) {
    // Only failures are recorded, so a later success leaves the last error in place.
    record->lastStatus = status;
    record->lastError = static_cast<uint32_t>(err);
    errno = err;
  }
  return status;
}

}  // namespace

int32_t QdCommIo_SendData(HQDIO port, const void* data, uint32_t* length, uint32_t timeoutMs) {
  int32_t status = Transfer(Direction::Send, port, const_cast<void*>(data), length, timeoutMs);
  // Handle and parameter errors were already logged in Transfer, and a missing device is passed on
  // without a line. That leaves time-outs and failed writes to log here.
  if (status != QDIO_STS_SUCCESS && status != QDIO_STS_NONE_DEVICE && status != QDIO_STS_USED_DEVICE &&
      status != QDIO_STS_HANDLE_ERR && status != QDIO_STS_PARAM_ERR) {
    QD_IO_PORT* record = QdCommIo_FindPort(port);
    LogStatus("QdCommIo_SendData", status, record ? record->lastError.load() : 0);
  }
  return status;
}

int32_t QdCommIo_RecvData(HQDIO port, void* buffer, uint32_t* length, uint32_t timeoutMs) {
  // Time-outs and failures of a read are returned without a log line, so reporting them is left to
  // the caller.
  return Transfer(Direction::Receive, port, buffer, length, timeoutMs);
}
