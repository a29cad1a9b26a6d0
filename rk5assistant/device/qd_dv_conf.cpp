// Validation and names of the scan configuration.
#include "device/qd_dv_conf.h"

#include <cstddef>

#include "device/qd_status.h"

namespace {
// Checks a scan configuration rule by rule, returning the status of the first one broken, and
// turns its codes into names for printing. The checks use LengthOk and LightOk; the name functions
// share Pick, which guards the table index.
bool LengthOk(int32_t v) { return v == 0 || (v >= 910 && v <= 4350); }
bool LightOk(int32_t v) { return v >= 0 && v <= 4; }
template <size_t N>
const char* Pick(const char* const (&names)[N], int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < N ? names[i] : "?";
}
}  // namespace

int32_t QdDv_ValidateConf(const tag_QD_DV_RW31_CONF& c) {
  if (c.nScanningSide < 0 || c.nScanningSide > 2) return QDDV_STS_PARAM_ERR_SCANNINGSIDE;
  if (c.nScanCtrl != 0 && c.nScanCtrl != 1) return QDDV_STS_PARAM_ERR_SCAN_CTRL;
  // Side 0 uses both faces. The light of an unused face is not checked, so side 1 accepts any back
  // light.
  const bool front = c.nScanningSide != 2, back = c.nScanningSide != 1;
  if (front && !LightOk(c.nFrontLight)) return QDDV_STS_PARAM_ERR_CIS_LIGHT;
  if (back && !LightOk(c.nBackLight)) return QDDV_STS_PARAM_ERR_CIS_LIGHT_B;
  // Two-sided scans need colour on both faces or on neither: front 0 with back 1 fails, front 1
  // with back 3 passes.
  if (c.nScanningSide == 0 && ((c.nFrontLight == 0) != (c.nBackLight == 0))) return QDDV_STS_PARAM_ERR_CIS_LIGHT_B;
  if (!LengthOk(c.nMinLength)) return QDDV_STS_PARAM_ERR_FORMLENGTH_MIN;
  // Zero means no limit, so the order is compared only when both are set: 2000 with 0 passes, 2000
  // with 1000 fails.
  if (!LengthOk(c.nMaxLength) || (c.nMinLength != 0 && c.nMaxLength != 0 && c.nMinLength > c.nMaxLength))
    return QDDV_STS_PARAM_ERR_FORMLENGTH_MAX;
  if (c.nResolutionX < 0 || c.nResolutionX > 4 || c.nResolutionY < 0 || c.nResolutionY > 5)
    return QDDV_STS_PARAM_ERR_RESOLUTION;
  return 0;
}

const char* QdDv_SideName(int32_t side) {
  static const char* const kNames[] = {"Both", "Front", "Back"};
  return Pick(kNames, side);
}
const char* QdDv_CtrlName(int32_t ctrl) {
  static const char* const kNames[] = {"One", "Batch"};
  return Pick(kNames, ctrl);
}
const char* QdDv_LightName(int32_t light) {
  static const char* const kNames[] = {"Color", "GrayScale", "Red", "Green", "Blue"};
  return Pick(kNames, light);
}
const char* QdDv_DpiName(int32_t code) {
  static const char* const kNames[] = {"600", "300", "200", "150", "100", "400"};
  return Pick(kNames, code);
}
