// The calibration build's additions to the device library: the calibration
// registers, writing shading data into the scanner, line captures, the
// sheet transport, a free-form command, the calibration data file and the
// calibration itself. Everything logs to the calibration tool's error log.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "device/qd_dv_device.h"

inline constexpr int32_t QDDV_STS_CALIB_CANCELLED = 0x2031F001;
// Calibration failures: the check's base plus the face.
inline constexpr int32_t QDDV_STS_CALIB_BG_OFF = 0x20313010;
inline constexpr int32_t QDDV_STS_CALIB_BG_ON = 0x20313012;
inline constexpr int32_t QDDV_STS_CALIB_BG_DIFF = 0x20313014;
inline constexpr int32_t QDDV_STS_CALIB_CIS_VAR_BLACK = 0x20313020;
inline constexpr int32_t QDDV_STS_CALIB_CIS_VAR_WHITE = 0x20313022;
inline constexpr int32_t QDDV_STS_CALIB_CIS_VAR_RED = 0x20313024;
inline constexpr int32_t QDDV_STS_CALIB_BLACK_UPPER = 0x20313030;
inline constexpr int32_t QDDV_STS_CALIB_WHITE_RANGE = 0x20313032;
inline constexpr int32_t QDDV_STS_CALIB_RED_RANGE = 0x20313034;
inline constexpr int32_t QDDV_STS_CALIB_PLATEN = 0x20313040;

// Light codes of a line capture.
inline constexpr int32_t QD_CALIB_LIGHT_GREY = 1;
inline constexpr int32_t QD_CALIB_LIGHT_RED = 2;
inline constexpr int32_t QD_CALIB_LIGHT_GREEN = 3;
inline constexpr int32_t QD_CALIB_LIGHT_BLUE = 4;
inline constexpr int32_t QD_CALIB_LIGHT_OFF = 5;
// The largest line the capture reads at once.
inline constexpr uint32_t QD_CALIB_LINE_READ_MAX = 45056;

// One light's on-time adjustment at one sensor resolution.
struct QD_DV_LED_ENTRY {
  int32_t nMinTime;
  int32_t nMaxTime;
  int32_t nStartTime;
  int32_t nStep[3];
  uint8_t nTarget[3];
};

// The calibration parameters (distances 0.1 mm, on-times 0.1 us, levels AD).
struct QD_DV_CALIB_PARAM {
  int32_t nSide;  // 0 both faces, 1 front only, 2 back only
  int32_t nStartMove;
  uint8_t bCheckBackground;
  uint8_t bCheckPlaten;
  int32_t nValidFirst;
  int32_t nValidLast;
  int32_t nBgSamples;
  int32_t nBgVarLimit;
  int32_t nBgVarCount;
  int32_t nBgDiffLimit;
  int32_t nBgDiffCount;
  int32_t nLedSamples;
  int32_t nLedPoints;
  int32_t nLedMove;
  QD_DV_LED_ENTRY led[2][4];  // [sensor resolution][red, green, blue, grey]
  int32_t nCisSamples;
  int32_t nCisPoints;
  int32_t nCisMove;
  int32_t nCisVarLimit;
  int32_t nCisVarCount;
  int32_t nBlackUpper;
  int32_t nBlackCount;
  int32_t nRangeLimit;
  int32_t nRangeCount;
  int32_t nPlatenSamples;
  int32_t nPlatenLevel;
  int32_t nPlatenRun;
  int32_t nPlatenCount;
};

// The progress receiver: the position 0 to 100 and the step whose message
// to show; answers true when the user asked to stop.
using QdDvCalibProgress = std::function<bool(int position, int step)>;

// Built-in parameters; a missing pointer answers QDDV_STS_PARAM_ERR.
int32_t QdDv_GetDefaultCalibrationParam(QD_DV_CALIB_PARAM* param);
// True when every field lies in its range.
bool QdDv_IsValidCalibrationParam(const QD_DV_CALIB_PARAM& param);
// The parameter listing, at most 4098 bytes.
std::string QdDv_CalibrationParamText(const QD_DV_CALIB_PARAM& param);
// The message of a step of the procedure (0 to 12).
const char* QdDv_CalibrationStepText(int step);

// Device interface of this build.
int32_t QdDv_ReqInit(HQDDV device);
int32_t QdDv_GetCalibData(HQDDV device);
int32_t QdDv_SaveCalibData(HQDDV device, const std::string& path);
int32_t QdDv_ReqCalibration(HQDDV device, const QD_DV_CALIB_PARAM* param, const QdDvCalibProgress& progress);
// Sends a command text and reads one response into the caller's buffer.
int32_t QdCd_CmdAckRes(HQDDV device, const char* text, int32_t length, void* answer, uint32_t* answerLength);

// The commands; parameters outside their ranges answer QDDV_STS_PARAM_ERR
// before anything is sent. The channel's results, unlogged.
int32_t QdCalib_ReadRegister(HQDDV device, int face, int reg, int resolution, int32_t* value);
int32_t QdCalib_WriteRegister(HQDDV device, int face, int reg, int resolution, int32_t value);
int32_t QdCalib_StoreRegister(HQDDV device, int face, int reg, int resolution);
int32_t QdCalib_WriteShadeBlock(HQDDV device, int face, int kind, int resolution, int block, const uint8_t* data468);
int32_t QdCalib_SheetIn(HQDDV device);
int32_t QdCalib_SheetMove(HQDDV device, int32_t distance);
int32_t QdCalib_SheetOut(HQDDV device);
// All 24 registers in the order resolution, face, register.
int32_t QdCalib_ReadRegisters(HQDDV device);
int32_t QdCalib_WriteRegisters(HQDDV device);
int32_t QdCalib_StoreRegisters(HQDDV device);
// All shading lines of both faces and resolutions ("SSw").
int32_t QdCalib_WriteShading(HQDDV device);
// Captures one raw line: faceSelect 0 both, 1 front, 2 back. The buffer
// receives at most the expected size (n, 2n for both faces, 3 times for
// light 0); *sheet (optional) the sheet status character.
int32_t QdCalib_CaptureLine(HQDDV device, int faceSelect, int light, int resolution, uint8_t* buffer,
                            uint32_t capacity, char* sheet);
// Captures one line of one face and shades it with the device's raw shading;
// light 0 gives the red, green and blue channels one after the other.
int32_t QdCalib_CaptureShadedLine(HQDDV device, int face, int light, int resolution, uint8_t* buffer,
                                  uint32_t capacity);

// The calibration data file.
inline constexpr size_t QD_CALIB_FILE_SIZE = 112792;
inline constexpr char QD_CALIB_FILE_HEADER[] = "LumideskRD-K47:CalibrationData";
// The file's bytes from the device's information, registers and shading.
std::string QdCalib_FileBytes(HQDDV device);
// Reads a data file's bytes back into registers and raw shading records;
// false when the size or the header is not that of a data file.
bool QdCalib_ParseFile(const uint8_t* data, size_t size, QD_DV_INFO* info, int32_t registers[24],
                       QD_DV_RAW_SHADE shade[2][2]);
