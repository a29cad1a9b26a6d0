// The device transport: finds a scanner of a device type, opens it for this
// process alone and moves bytes to and from it with time-outs. Up to 16
// ports are open at a time; a port handle is the address of a record in the
// process-wide port table and is valid from a successful open to its close.
#pragma once
#include <atomic>
#include <cstdint>

#include "device/qd_io_link.h"
#include "device/qd_status.h"

class QdIoLock;

// Device types: 0 to 5 the scanner models, -1 "search types 0 to 5", -2 the
// simulated scanner reached through the socket that the settings name.
inline constexpr int32_t QDIO_DEVICE_SEARCH = -1;
inline constexpr int32_t QDIO_DEVICE_PIPE = -2;
inline constexpr int QDIO_PORT_MAX = 16;

// One open device. Allocated by the transport, freed by its close.
struct QD_IO_PORT {
  QdIoLink* writeHandle = nullptr;  // null when closed
  QdIoLink* readHandle = nullptr;   // the write handle except for type 4
  QdIoLink* thirdHandle = nullptr;  // type 4 only; held open, never used here
  int32_t deviceType = 0;
  char devicePath[256] = {};
  // A cancel is sent while a read waits on the same port: what a transfer
  // leaves in the record is atomic.
  std::atomic<int32_t> lastStatus{0};
  std::atomic<uint32_t> lastError{0};  // errno of the last failing call
  std::atomic<bool> broken{false};     // a transfer failed: only close remains
  QdIoLock* pathMutex = nullptr;
  QdIoLock* modelMutex = nullptr;
};
using HQDIO = QD_IO_PORT*;

// A device that does not take a connection now is in use; a private
// runtime folder that is not this user's alone fails the open with
// QDIO_STS_EXECUTE_ERR (EACCES) and a log line.
int32_t QdCommIo_OpenDevice(HQDIO* port, int32_t* deviceType);
// Retries every 20 ms while the device is in use, until waitMs have passed.
int32_t QdCommIo_OpenDeviceWait(HQDIO* port, int32_t* deviceType, uint32_t waitMs);
int32_t QdCommIo_CloseDevice(HQDIO port);
int32_t QdCommIo_SendData(HQDIO port, const void* data, uint32_t* length, uint32_t timeoutMs);
// Clears the buffer over *length first, so bytes past the count read are 0.
int32_t QdCommIo_RecvData(HQDIO port, void* buffer, uint32_t* length, uint32_t timeoutMs);

// The port record of a handle when it is in the port table, else null.
QD_IO_PORT* QdCommIo_FindPort(HQDIO port);
// The name of a device type's model, used in its second lock ("" for -2).
const char* QdCommIo_ModelName(int32_t deviceType);
