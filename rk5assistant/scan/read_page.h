// One sheet of the scanner's raw line stream turned into page images, and
// the device table behind it. Used by the read thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "device/qd_dv_conf.h"
#include "device/qd_dv_device.h"
#include "device/qd_io_link.h"
#include "scan/rk5_scan_context.h"

// One row of the device table: resolution codes, line format (0 direct,
// 5 resampled), horizontal and vertical ratios, output lines per block.
struct Rk5DeviceMode {
  int32_t codeX, codeY, format, hNum, hDen, vNum, vDen, linesPerBlock;
};
// The row for nResolution, nRemoveMoire and bColorShiftCorrect (each held
// to its range).
const Rk5DeviceMode& Rk5_DeviceMode(const RK5_SCAN_PARAM& param);
// Device pixels of a line for a horizontal resolution code.
int32_t Rk5_DevicePixels(int32_t codeX);

// Fills the scanner configuration for the parameters.
void MakeDeviceConf(tag_QD_DV_RW31_CONF* conf, const RK5_SCAN_PARAM* param);

// The buffers of a run's sheets: two receive buffers and, per side, a line
// buffer of 16-bit accumulators and a view buffer of 0x1100000 bytes.
struct Rk5ReadBuffers {
  std::vector<uint8_t> receive[2];
  std::vector<uint16_t> lines[2];
  std::vector<uint8_t> view[2];
  bool allocated = false;
};
// 0, or 1 after logging and reporting 0x20330300 (what was got is freed).
int32_t ReadPage_Alloc(RK5_SCAN_CONTEXT* context, Rk5ReadBuffers* buffers);
void ReadPage_Free(Rk5ReadBuffers* buffers);

// Reads one sheet into the hand-over's images: 0 on success, 1 on failure.
// *pages: 1 one side or a merged pair, 2 both sides apart, 0 no sheet,
// -1 failure.
int32_t ReadPage(QdIoLink* link, int32_t sheetNumber, RK5_SCAN_CONTEXT* context, const QD_DV_SHADE* front,
                 const QD_DV_SHADE* back, const uint8_t* toneTable, Rk5ReadBuffers* buffers, int32_t* pages);
