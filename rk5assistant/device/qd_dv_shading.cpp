// Shading reference data and the per-pixel gain and offset tables.
#include <cerrno>
#include <cstring>
#include <new>

#include "device/qd_dv_interface.h"
#include "device/qd_dv_internal.h"
#include "device/qd_dv_shade_rule.h"

namespace {

constexpr size_t kShadeReply = 8192;
constexpr double kGainScale = 1277133.75;
constexpr double kOffsetFactor = -0.02554216794669628;

// Five lines of n bytes share one buffer, line k starting at k * n. The pointers are set after
// assign, which may move the buffer.
bool SizeRaw(QD_DV_RAW_SHADE* raw, int32_t n) {
  try {
    raw->buffer.assign(static_cast<size_t>(n) * 5, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  raw->nCount = n;
  for (int k = 0; k < 5; ++k) raw->pData[k] = raw->buffer.data() + static_cast<size_t>(k) * n;
  return true;
}

void FreeShade(QD_DV_SHADE* shade) {
  shade->buffer.clear();
  shade->buffer.shrink_to_fit();
  shade->nCount = 0;
  shade->pGain[0] = shade->pGain[1] = shade->pGain[2] = nullptr;
  shade->pOffset = nullptr;
}

// Each pixel takes 7 bytes: three 16-bit gains and one offset, stored as columns. For m = 1000 the
// gains start at 0, 2000 and 4000 and the offsets at 6000. Putting the gains first keeps them on
// even offsets for odd m too.
bool SizeShade(QD_DV_SHADE* shade, int32_t m) {
  // Emptying the record first means a failed allocation leaves null pointers and a count of 0, not
  // the old table.
  FreeShade(shade);
  try {
    shade->buffer.assign(static_cast<size_t>(m) * 7, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint8_t* base = shade->buffer.data();
  shade->nCount = m;
  for (int c = 0; c < 3; ++c) shade->pGain[c] = reinterpret_cast<int16_t*>(base + static_cast<size_t>(2 * c) * m);
  shade->pOffset = base + static_cast<size_t>(6) * m;
  return true;
}

// One "SV" exchange into its part of the raw record.
int32_t ReadLine(QD_CD_CHANNEL* ch, int face, int kind, int resolution, QD_DV_RAW_SHADE* raw) {
  int32_t status = QdCd_CommandAck(ch, "SV%01d,%01d,%01d", face, kind, resolution);
  if (status != 0) return status;
  std::vector<uint8_t> reply(kShadeReply);
  uint32_t length = kShadeReply;
  status = QdCd_RecvResponse(ch, 2000, reply.data(), &length);
  if (!QdIsSuccessOrDevice(status)) return status;
  // The first 5 bytes are not pixel data. The test keeps the unsigned subtraction from wrapping on
  // a tiny reply, which then counts as 0 bytes and fails as short.
  const size_t data = length > 5 ? length - 5 : 0;
  // The data must match the line length exactly. A longer copy would run into the next kind's
  // line, or past the buffer for the last kind.
  if (data < static_cast<size_t>(raw->nCount)) return QDDV_STS_SHORT_RESPONSE_ERR;
  if (data > static_cast<size_t>(raw->nCount)) return QDDV_STS_LONG_SHADING_DATA;
  std::memcpy(raw->pData[kind], reply.data() + 5, data);
  return status;
}

}  // namespace

void QdDv_FreeShading(HQDDV device) {
  for (auto& byResolution : device->rawShade) {
    for (QD_DV_RAW_SHADE& raw : byResolution) {
      raw.buffer.clear();
      raw.buffer.shrink_to_fit();
      raw.nCount = 0;
      for (uint8_t*& p : raw.pData) p = nullptr;
    }
  }
  FreeShade(&device->shade[0]);
  FreeShade(&device->shade[1]);
  device->shadeRead = false;
  device->shadeComputed = false;
}

int32_t QdDv_ReadShading(HQDDV device) {
  // Both flags drop first, so a failure part way leaves the shading marked as unread and the next
  // use reads all lines again.
  device->shadeRead = false;
  device->shadeComputed = false;
  int32_t result = 0;
  for (int r = 0; r < 2; ++r) {
    for (int face = 0; face < 2; ++face) {
      QD_DV_RAW_SHADE* raw = &device->rawShade[r][face];
      if (!SizeRaw(raw, r == 0 ? QD_DV_SHADE_PIXELS_600 : QD_DV_SHADE_PIXELS_300)) return QDDV_STS_MEM_ALLOC_ERR;
      for (int kind = 0; kind < 5; ++kind) {
        int32_t status = ReadLine(&device->channel, face, kind, r, raw);
        if (!QdIsSuccessOrDevice(status)) return status;
        // A device status does not stop the reading. The last one seen is returned although the
        // shading counts as read.
        if (status) result = status;
      }
    }
  }
  // These records were derived from the previous lines.
  FreeShade(&device->shade[0]);
  FreeShade(&device->shade[1]);
  device->shadeRead = true;
  return result;
}

int32_t QdDv_ComputeShading(HQDDV device) {
  device->shadeComputed = false;
  int32_t result = 0;
  if (!device->shadeRead) {
    result = QdDv_ReadShading(device);
    if (!QdIsSuccessOrDevice(result)) return result;
  }
  const tag_QD_DV_RW31_CONF& c = device->conf.m_conf;
  const QdDvShadeSource source = QdDv_ShadeSource(c.nResolutionX);
  const int r = source.resolution;
  const int step = source.step;
  for (int face = 0; face < 2; ++face) {
    // Side 1 leaves out the back and side 2 the front; other values compute both. A face left out
    // keeps the record it had.
    if ((face == 0 && c.nScanningSide == 2) || (face == 1 && c.nScanningSide == 1)) continue;
    const QD_DV_RAW_SHADE& raw = device->rawShade[r][face];
    const int32_t n = raw.nCount;
    QD_DV_SHADE* shade = &device->shade[face];
    if (!SizeShade(shade, n / step)) return QDDV_STS_MEM_ALLOC_ERR;
    const int light = face == 0 ? c.nFrontLight : c.nBackLight;
    int kinds[3];
    QdDv_ShadeKinds(light, kinds);
    const uint8_t* src[3] = {raw.pData[kinds[0]], raw.pData[kinds[1]], raw.pData[kinds[2]]};
    // A single-kind light is marked as one channel, yet all three gain columns are filled, with
    // equal values.
    shade->nChannels = light == 0 ? 3 : 1;
    const uint8_t* black = raw.pData[4];
    for (int32_t j = 0; j < shade->nCount; ++j) {
      // Gain 4096 with offset 0 is neutral: QdDv_ShadeValue turns raw 100 into 100 * 4096 / 4096 =
      // 100.
      shade->pGain[0][j] = shade->pGain[1][j] = shade->pGain[2][j] = 4096;
      shade->pOffset[j] = 0;
    }
    bool failed = false;
    for (int32_t j = 0, p = 0; j < shade->nCount && p < n; ++j, p += step) {
      const int white[3] = {src[0][p], src[1][p], src[2][p]};
      int16_t gain[3];
      if (!QdDv_ShadePixel(white, black[p], gain, &shade->pOffset[j])) failed = true;
      for (int ch = 0; ch < 3; ++ch) shade->pGain[ch][j] = gain[ch];
    }
    // The face is finished before the error is returned, so its table is complete, but
    // shadeComputed stays false and the next configuration send computes again.
    if (failed) return QDDV_STS_CIS_BASE_DATA_ERR;
  }
  device->shadeComputed = true;
  return result;
}

QdDvShadeSource QdDv_ShadeSource(int32_t code) {
  // Codes 0 to 4 give 600-dpi step 1, 300-dpi step 1, 600-dpi step 3, 300-dpi step 2 and 300-dpi
  // step 3, in effect 600, 300, 200, 150 and 100 dpi.
  return {(code == 1 || code == 3 || code == 4) ? 1 : 0, (code == 2 || code == 4) ? 3 : (code == 3 ? 2 : 1)};
}

void QdDv_ShadeKinds(int32_t light, int kinds[3]) {
  // Light 0 gives kinds 0, 1, 2; light 1 gives grey for all three; lights 2, 3 and 4 give red,
  // green or blue three times.
  for (int ch = 0; ch < 3; ++ch) kinds[ch] = light == 0 ? ch : (light == 1 ? 3 : light - 2);
}

bool QdDv_ShadePixel(const int white[3], int black, int16_t gain[3], uint8_t* offset) {
  if (black == 0xFF) {
    // A zero gain makes QdDv_ShadeValue return 0 for this pixel, whatever the raw byte.
    gain[0] = gain[1] = gain[2] = 0;
    *offset = 0xFF;
    return true;
  }
  bool ok = true;
  int sum = 0;
  for (int ch = 0; ch < 3; ++ch) {
    int w = white[ch];
    if (w <= black) {
      ok = false;
      // Black is below 255 here, so white 255 keeps the difference at 1 or more and the division
      // defined.
      w = 255;
    }
    const int d = w - black;
    sum += d;
    // A gain above the 16-bit range (a difference below 39) is held at
    // the largest gain instead of wrapping round to a wrong one.
    const int32_t g = static_cast<int32_t>(kGainScale / d);
    gain[ch] = static_cast<int16_t>(g > 32767 ? 32767 : g);
  }
  // The offset is raised above black by about 2.55% of the mean difference. White 220 and black 20
  // give d = 200 per channel, gain 6385, t = -5 and offset 25; raw 100 then shades to 75 * 6385 /
  // 4096 = 116.
  const int t = static_cast<int>(static_cast<double>(sum / 3) * kOffsetFactor);
  *offset = static_cast<uint8_t>(black - t);
  return ok;
}

// Computes again even when shadeComputed is already set, and reads the reference lines first if
// they have not been read.
int32_t QdDv_ReqCalcShade(HQDDV device) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_ReqCalcShade");
  errno = 0;
  int32_t status = QdDv_ComputeShading(device);
  device->lastStatus = status;
  return QdDv_CheckStatus(status, device, "QdDv_ReqCalcShade");
}
