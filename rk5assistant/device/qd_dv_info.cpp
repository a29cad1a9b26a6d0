// Reading the device information block.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/qd_dv_interface.h"
#include "device/qd_dv_internal.h"

namespace {

// Copies response bytes [from, from + size) into a field.
void Take(const QD_CD_CHANNEL& ch, size_t from, size_t size, char* field) {
  // Does no length check, so Ask must have ensured that the response reaches from + size. A field
  // filled completely has no terminator.
  std::memcpy(field, ch.response + from, size);
}

// Sends one information command; checks the minimum length (strictly above
// it when above is set). 0 or a device status when the data may be taken.
int32_t Ask(QD_CD_CHANNEL* ch, int32_t minLength, bool above, const char* command) {
  int32_t status = QdCd_Command(ch, 1000, "%s", command);
  if (!QdIsSuccessOrDevice(status)) return status;
  // With above set and 40 as the limit, at least 41 bytes are needed: 5 before the data and the 36
  // of szId.
  if (above ? ch->responseLength <= minLength : ch->responseLength < minLength) return QDDV_STS_SHORT_RESPONSE_ERR;
  return status;
}

}  // namespace

void QdDv_ResetInfo(QD_DV_INFO* info) {
  std::memset(info, 0, sizeof *info);
  std::memcpy(info->szModuleName, QD_DV_MODULE_NAME, sizeof QD_DV_MODULE_NAME);
  std::memcpy(info->szModuleVersion, QD_DV_MODULE_VERSION, sizeof QD_DV_MODULE_VERSION);
}

int32_t QdDv_ReadInfo(HQDDV device) {
  QD_DV_INFO& info = device->info;
  QD_CD_CHANNEL& ch = device->channel;
  QdDv_ResetInfo(&info);
  device->infoRead = false;
  int32_t result = 0;
  auto keep = [&](int32_t status) {
    // Remembers the latest nonzero status. A device status does not stop the reading, and a later
    // success does not erase it.
    if (status != 0) result = status;
    return QdIsSuccessOrDevice(status);
  };

  if (!keep(Ask(&ch, 40, true, "ID"))) return result;
  Take(ch, 5, sizeof info.szId, info.szId);
  if (!keep(Ask(&ch, 6, false, "MN"))) return result;
  // The minimum of 6 keeps this subtraction at 1 or more. A response of 20 bytes gives 15
  // characters; longer names are cut at 16.
  size_t model = static_cast<size_t>(ch.responseLength) - 5;
  Take(ch, 5, model < sizeof info.szModelName ? model : sizeof info.szModelName, info.szModelName);
  if (!keep(Ask(&ch, 14, false, "SN"))) return result;
  Take(ch, 5, sizeof info.szSerialNo, info.szSerialNo);
  if (!keep(Ask(&ch, 14, false, "FV0"))) return result;
  Take(ch, 5, 4, info.szFirmVersion);
  // The second field starts at byte 10: the first takes bytes 5 to 8, and byte 9 is skipped.
  Take(ch, 10, 4, info.szFirmSub);
  if (!keep(Ask(&ch, 8, false, "HV"))) return result;
  Take(ch, 5, 3, info.szHardVersion);
  if (!keep(Ask(&ch, 6, false, "DI"))) return result;
  int di = 0;
  // A terminated copy of one character keeps sscanf from reading on into the rest of the response.
  char digit[2] = {static_cast<char>(ch.response[5]), 0};
  if (std::sscanf(digit, "%01d", &di) != 1) return QDDV_STS_RESPONSE_FORMAT_ERR;
  info.nDeviceInfo = di & 0x0F;
  if (!keep(Ask(&ch, 14, false, "FV1"))) return result;
  Take(ch, 5, 4, info.szFpgaVersion);
  Take(ch, 10, 4, info.szFpgaSub);

  // Set only after every answer was taken, so a read that broke off is repeated by the next
  // QdDv_GetInfo.
  device->infoRead = true;
  // The precisions bound the fields, which may lack a terminator.
  QdCd_SetVerText(&ch, "Ver(%s, S/N:%.9s, F/V:%.4s, F/S:%.4s, H/V:%.3s, FP/V:%.4s)", QD_DV_MODULE_VERSION,
                  info.szSerialNo, info.szFirmVersion, info.szFirmSub, info.szHardVersion, info.szFpgaVersion);
  return result;
}

int32_t QdDv_GetInfo(HQDDV device, QD_DV_INFO* out) {
  if (!QdDv_IsOpenDevice(device)) return QdDv_HandleError("QdDv_GetInfo");
  errno = 0;
  int32_t status = device->infoRead ? 0 : QdDv_ReadInfo(device);
  // A device status still delivers the block; any other failure leaves out untouched.
  if (out && QdIsSuccessOrDevice(status)) *out = device->info;
  device->lastStatus = status;
  return QdDv_CheckStatus(status, device, "QdDv_GetInfo");
}
