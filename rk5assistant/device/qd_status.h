// Status words of the device library. 0 is success; the high 16 bits give
// the class: 0x2001 device (the scanner's result field), 0x2021 transport,
// 0x2031 device library, 0x2033 scan engine.
#pragma once
#include <cstdint>

// Transport (QdCommIo_*).
inline constexpr int32_t QDIO_STS_SUCCESS = 0;
inline constexpr int32_t QDIO_STS_EXECUTE_ERR = 0x20210001;
// An open that finds no device gives this, and so does a transfer on a port that an earlier failed
// transfer broke; such a port has to be closed and opened again.
inline constexpr int32_t QDIO_STS_NONE_DEVICE = 0x20210002;
inline constexpr int32_t QDIO_STS_HANDLE_ERR = 0x20210003;
inline constexpr int32_t QDIO_STS_PARAM_ERR = 0x20210004;
inline constexpr int32_t QDIO_STS_MEM_ALLOC_ERR = 0x20210005;
inline constexpr int32_t QDIO_STS_CREATE_EVENT_ERR = 0x20210006;
// The device, or another one of the same model, is already held by this process or a different
// one. QdCommIo_OpenDeviceWait keeps retrying on this status until its wait has passed.
inline constexpr int32_t QDIO_STS_USED_DEVICE = 0x2021000E;
// A different word from QDDV_STS_WAIT_TIMEOUT (0x2031000F). A command that gets no acknowledgement
// or no response ends with this transport word, so a check for a time-out must compare with the
// right one.
inline constexpr int32_t QDIO_STS_WAIT_TIMEOUT = 0x2021000F;

// Device library (QdCd_*, QdDv_*).
inline constexpr int32_t QDDV_STS_SUCCESS = 0;
inline constexpr int32_t QDDV_STS_EXECUTE_ERR = 0x20310001;
inline constexpr int32_t QDDV_STS_CREATE_EVENT_ERR = 0x20310006;
inline constexpr int32_t QDDV_STS_WAIT_TIMEOUT = 0x2031000F;
inline constexpr int32_t QDDV_STS_HANDLE_ERR = 0x20311001;
inline constexpr int32_t QDDV_STS_MEM_ALLOC_ERR = 0x20311002;
inline constexpr int32_t QDDV_STS_PARAM_ERR = 0x20311010;
inline constexpr int32_t QDDV_STS_PARAM_ERR_SCANNINGSIDE = 0x20311011;
inline constexpr int32_t QDDV_STS_PARAM_ERR_SCAN_CTRL = 0x20311012;
inline constexpr int32_t QDDV_STS_PARAM_ERR_FORMLENGTH_MAX = 0x20311014;
inline constexpr int32_t QDDV_STS_PARAM_ERR_FORMLENGTH_MIN = 0x20311015;
inline constexpr int32_t QDDV_STS_PARAM_ERR_CIS_LIGHT = 0x20311016;
// Same value as QDDV_STS_PARAM_ERR_CIS_LIGHT, so the two cannot both be case labels in one switch,
// and a lookup by value cannot tell them apart.
inline constexpr int32_t QDDV_STS_PARAM_ERR_CIS_LIGHT_F = 0x20311016;
inline constexpr int32_t QDDV_STS_PARAM_ERR_CIS_LIGHT_B = 0x20311017;
inline constexpr int32_t QDDV_STS_PARAM_ERR_RESOLUTION = 0x20311018;
inline constexpr int32_t QDDV_STS_CIS_BASE_DATA_ERR = 0x20311021;
inline constexpr int32_t QDDV_STS_NO_DATA = 0x20311100;
inline constexpr int32_t QDDV_STS_ROTATION_ERR = 0x20311102;
inline constexpr int32_t QDDV_STS_FILE_SAVE_ERR = 0x20311201;
inline constexpr int32_t QDDV_STS_DV_IMAGE_ERR = 0x20311301;
inline constexpr int32_t QDDV_STS_NO_IMAGE = 0x20311311;
inline constexpr int32_t QDDV_STS_OVER_LENGTH_IMAGE = 0x20311312;
inline constexpr int32_t QDDV_STS_DIFF_IMAGE_WIDTH = 0x20311313;
inline constexpr int32_t QDDV_STS_DIFF_IMAGE_HEIGHT = 0x20311314;
inline constexpr int32_t QDDV_STS_RECVED_NAK_CMD = 0x20312101;
inline constexpr int32_t QDDV_STS_RECVED_NAK_PRM = 0x20312102;
inline constexpr int32_t QDDV_STS_RECVED_NAK_NON = 0x20312103;
// For a NAK whose reason the three words above do not cover, such as reason 9.
inline constexpr int32_t QDDV_STS_RECVED_NAK_UNKNOWN = 0x2031210F;
inline constexpr int32_t QDDV_STS_RECV_ACK_TIMEOUT = 0x20312200;
inline constexpr int32_t QDDV_STS_RECV_RES_TIMEOUT = 0x20312201;
inline constexpr int32_t QDDV_STS_DIFF_ACK_CMD = 0x20312210;
inline constexpr int32_t QDDV_STS_DIFF_RES_CMD = 0x20312211;
inline constexpr int32_t QDDV_STS_SHORT_RESPONSE_ERR = 0x20312220;
inline constexpr int32_t QDDV_STS_LONG_SHADING_DATA = 0x20312221;  // no name of its own
inline constexpr int32_t QDDV_STS_RESPONSE_FORMAT_ERR = 0x20312222;
inline constexpr int32_t QDDV_STS_DIFF_PRM = 0x20312223;

// The class of a status word (its high 16 bits).
inline constexpr uint32_t QdStatusClass(int32_t status) { return static_cast<uint32_t>(status) >> 16; }
inline constexpr uint32_t QD_CLASS_DEVICE = 0x2001;
inline constexpr uint32_t QD_CLASS_TRANSPORT = 0x2021;
inline constexpr uint32_t QD_CLASS_LIBRARY = 0x2031;
inline constexpr uint32_t QD_CLASS_ENGINE = 0x2033;
// True for 0 and for a status that the scanner reported in its result field.
inline constexpr bool QdIsSuccessOrDevice(int32_t status) {
  // 0x20013132 passes because its class is 0x2001, while 0x20210002 does not. A caller that needs
  // plain success must still compare with 0.
  return status == 0 || QdStatusClass(status) == QD_CLASS_DEVICE;
}
