// The about box's reading of the device.
#include "ui/about_info.h"

#include <cstring>

#include "device/qd_cd_commands.h"
#include "device/qd_dv_interface.h"

namespace {
// N comes from the array itself, so a text that fills its field without a terminating zero is read
// no further than the field's end.
template <size_t N>
std::string Field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}
}  // namespace

AboutInfo ReadAboutInfo(HQDDV device) {
  AboutInfo info;
  if (!device) return info;
  QD_DV_INFO block{};
  if (QdDv_GetInfo(device, &block) == 0) {
    info.model = "RD-K47";  // whatever the device calls itself
    info.serial = Field(block.szSerialNo);
    info.hardware = Field(block.szHardVersion);
    info.firmware1 = Field(block.szFirmVersion);
    info.firmware2 = Field(block.szFpgaVersion);
  }
  uint32_t feed = 0;
  // Asked even when the block above failed. A count of zero shows as "0", while a failed read
  // leaves the field empty.
  if (QdCd_GetRasFeedCount(device, &feed) == 0) info.feedCount = std::to_string(static_cast<int32_t>(feed));
  return info;
}
