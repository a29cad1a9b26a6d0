// The scan configuration of the scanner's module and its validation.
#pragma once
#include <cstdint>

struct tag_QD_DV_RW31_CONF {
  int32_t nScanningSide;  // 0 "Both", 1 "Front", 2 "Back"
  int32_t nScanCtrl;      // 0 "One", 1 "Batch"
  int32_t nMinLength;     // 0 (none) or 910 to 4350
  int32_t nMaxLength;     // 0 (none) or 910 to 4350
  int32_t nFrontLight;    // 0 "Color", 1 "GrayScale", 2 "Red", 3 "Green", 4 "Blue"
  int32_t nBackLight;     // as the front light
  int32_t nResolutionX;   // 0 600, 1 300, 2 200, 3 150, 4 100 dpi
  int32_t nResolutionY;   // as X, and 5 400 dpi
};
static_assert(sizeof(tag_QD_DV_RW31_CONF) == 32);

// Holds the configuration record of the device object; reset when made.
class CQdDvRw31Conf {
 public:
  CQdDvRw31Conf() { Reset(); }
  virtual ~CQdDvRw31Conf() = default;
  void Reset() { m_conf = {0, 0, 0, 0, 0, 0, 2, 2}; }
  tag_QD_DV_RW31_CONF m_conf;
};

// 0 when the record is valid, else the status of the first rule it breaks.
int32_t QdDv_ValidateConf(const tag_QD_DV_RW31_CONF& conf);
// The names the configuration line prints ("?" outside the tables).
const char* QdDv_SideName(int32_t side);
const char* QdDv_CtrlName(int32_t ctrl);
const char* QdDv_LightName(int32_t light);
const char* QdDv_DpiName(int32_t code);
