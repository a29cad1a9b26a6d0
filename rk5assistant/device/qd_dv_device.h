// The device object: the one open scanner of the process with its command
// channel, information block, configuration and shading data. It lives in
// the process's device slot from QdDv_NewDevice (done by the open) to
// QdDv_DeleteDevice (done by the close); a device handle is its address.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/qd_cd_channel.h"
#include "device/qd_dv_conf.h"

// The device information block; copied whole by callers and stored byte for
// byte in the calibration data file.
struct QD_DV_INFO {
  char szModuleName[16];     // "QdDvRw31"
  char szModuleVersion[16];  // "1.0.2.3"
  char szId[36];             // answer of "ID"
  char reserved68;
  char szModelName[16];      // answer of "MN", at most 16 bytes
  char szSerialNo[9];        // answer of "SN"
  char reserved94;
  char szFirmVersion[4];     // answer of "FV0", first field
  char reserved99;
  char szFirmSub[4];         // answer of "FV0", second field
  char reserved104;
  char szHardVersion[3];     // answer of "HV"
  char reserved108[4];
  int32_t nDeviceInfo;       // answer of "DI", 0 to 15
  char reserved116[63];
  char szFpgaVersion[4];     // answer of "FV1", first field
  char reserved183;
  char szFpgaSub[4];         // answer of "FV1", second field
  char reserved188[12];
};
static_assert(sizeof(QD_DV_INFO) == 200);
static_assert(offsetof(QD_DV_INFO, szModelName) == 69 && offsetof(QD_DV_INFO, szSerialNo) == 85);
static_assert(offsetof(QD_DV_INFO, szHardVersion) == 105 && offsetof(QD_DV_INFO, nDeviceInfo) == 112);
static_assert(offsetof(QD_DV_INFO, szFpgaVersion) == 179 && offsetof(QD_DV_INFO, szFpgaSub) == 184);

inline constexpr int32_t QD_DV_SHADE_PIXELS_600 = 7488;  // sensor resolution 0
inline constexpr int32_t QD_DV_SHADE_PIXELS_300 = 3744;  // sensor resolution 1

// The shading reference lines of one face at one sensor resolution: kinds
// 0 red, 1 green, 2 blue, 3 grey white reference, 4 black reference.
struct QD_DV_RAW_SHADE {
  int32_t nCount = 0;
  std::vector<uint8_t> buffer;  // 5 × nCount bytes
  uint8_t* pData[5] = {};
};

// The per-pixel shading of one face that the read thread applies: gains in
// units of 1/4096 and the black offset; offset 0xFF marks an unusable pixel.
struct QD_DV_SHADE {
  int32_t nCount = 0;
  std::vector<uint8_t> buffer;  // 7 × nCount bytes
  int32_t nChannels = 3;
  int16_t* pGain[3] = {};       // at 0, 2m and 4m bytes
  uint8_t* pOffset = nullptr;   // at 6m bytes
};

struct QD_DV_DEVICE {
  QD_CD_CHANNEL channel;
  int32_t lastCommandStatus = 0;
  QD_DV_INFO info;
  CQdDvRw31Conf conf;
  int32_t calibration[24] = {};
  QD_DV_RAW_SHADE rawShade[2][2];  // [sensor resolution][face]
  QD_DV_SHADE shade[2];            // front, back
  bool infoRead = false;
  bool confSent = false;
  bool registersValid = false;
  bool shadeRead = false;
  bool shadeComputed = false;
  int32_t lastStatus = 0;
};
using HQDDV = QD_DV_DEVICE*;

// The device slot.
HQDDV QdDv_NewDevice();
void QdDv_DeleteDevice(HQDDV device);
// True when the handle is the device in the slot.
bool QdDv_IsOpenDevice(HQDDV device);

// The name of a status word: "DeviceError[xy]" for a device status, else the
// first row of the name table, else "" (found false).
std::string QdDv_GetStatusName(int32_t status, bool* found = nullptr);
// Logs a failing status of the device, transport and library classes with
// its name, after the device's history. QdDv_CheckStatus passes 0, no
// device and device in use; QdCd_CheckStatus passes only 0 and no device.
int32_t QdDv_CheckStatus(int32_t status, HQDDV device, const char* operation);
int32_t QdCd_CheckStatus(int32_t status, HQDDV device, const char* operation);
// The log line of a call with a handle that is not the open device;
// returns QDDV_STS_HANDLE_ERR.
int32_t QdDv_HandleError(const char* operation);
// Writes the version and configuration texts and the history into the
// error log and empties the ring.
void QdCd_DumpHistory(HQDDV device);
