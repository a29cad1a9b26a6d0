// Steps shared by the device interface's functions.
#pragma once
#include "device/qd_dv_device.h"

inline constexpr char QD_DV_MODULE_NAME[] = "QdDvRw31";
inline constexpr char QD_DV_MODULE_VERSION[] = "1.0.2.3";

// Clears the block and writes the module name and version.
void QdDv_ResetInfo(QD_DV_INFO* info);
// Reads the seven information answers; 0 or a device status on success.
int32_t QdDv_ReadInfo(HQDDV device);
// Reads the 20 shading reference lines.
int32_t QdDv_ReadShading(HQDDV device);
// Computes the shade records of the faces the configuration uses.
int32_t QdDv_ComputeShading(HQDDV device);
// Frees the raw shading and the shade records.
void QdDv_FreeShading(HQDDV device);
