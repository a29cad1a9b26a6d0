// The calibration data file as QdCalib_ParseFile reads it back, and the
// shading rule over the references it yields. The input is read as it is
// and, zero-filled to the file's size, once more, so that short inputs
// reach the records behind the header.
#include <cstdint>
#include <vector>

#include "calibration/qd_dv_calib.h"
#include "device/qd_dv_shade_rule.h"

namespace {

void Parse(const uint8_t* data, size_t size) {
  QD_DV_INFO info;
  int32_t registers[24];
  QD_DV_RAW_SHADE shade[2][2];
  if (!QdCalib_ParseFile(data, size, &info, registers, shade)) return;
  for (auto& byResolution : shade)
    for (QD_DV_RAW_SHADE& raw : byResolution)
      for (int32_t x = 0; x < raw.nCount; ++x) {
        const int white[3] = {raw.pData[0][x], raw.pData[1][x], raw.pData[2][x]};
        int16_t gain[3];
        uint8_t offset = 0;
        QdDv_ShadePixel(white, raw.pData[4][x], gain, &offset);
      }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Parse(data, size);
  if (size < QD_CALIB_FILE_SIZE) {
    std::vector<uint8_t> padded(data, data + size);
    padded.resize(QD_CALIB_FILE_SIZE, 0);
    Parse(padded.data(), padded.size());
  }
  return 0;
}
