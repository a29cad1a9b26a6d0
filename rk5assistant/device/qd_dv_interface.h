// The device interface: the entry layer through which the scan engine, the
// status timer and the about box reach the scanner. One device is open per
// process; every function but the opens checks its handle against it.
#pragma once
#include <cstdint>

#include "device/qd_dv_device.h"

// Opens the scanner (device type 5), waiting up to 1000 ms while it is in
// use; *device is null on failure.
int32_t QdDv_OpenSingle(HQDDV* device);
// As QdDv_OpenSingle with one attempt.
int32_t QdDv_OpenSingleRetry(HQDDV* device);
// Closes the port and destroys the device object, even when the close failed.
int32_t QdDv_Close(HQDDV device);
int32_t QdDv_DammyRecv(HQDDV device);
// Reads the information once per open; copies the block when out is given.
int32_t QdDv_GetInfo(HQDDV device, QD_DV_INFO* out);
// Validates and stores the configuration.
int32_t QdDv_SetConf(HQDDV device, const tag_QD_DV_RW31_CONF* conf);
int32_t QdDv_GetShadePointers(HQDDV device, QD_DV_SHADE** front, QD_DV_SHADE** back);
int32_t QdDv_ReqClearError(HQDDV device);
int32_t QdDv_ReqGetStatus(HQDDV device, uint8_t* statusByte);
int32_t QdDv_ReqGetSensor(HQDDV device, int32_t* sensor);
// Sends the stored configuration and prepares the shading tables.
int32_t QdDv_ReqSetConf(HQDDV device);
// Computes the shading tables again for the stored configuration.
int32_t QdDv_ReqCalcShade(HQDDV device);
// The read handle of the device's port, null when there is none.
QdIoLink* QdDv_GetRecvHandle(HQDDV device);
// Reports a failing status with the text as operation name, or adds the text
// as a note "-<text>" to the history for status 0.
void QdDv_PutHistory(int32_t status, const char* text, HQDDV device);

// Sensor bits of QdDv_ReqGetSensor.
inline constexpr int32_t QD_DV_SENSOR_DOCUMENT = 0x01;
inline constexpr int32_t QD_DV_SENSOR_SWITCH = 0x10;
