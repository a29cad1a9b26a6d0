/*
 * Checks three mappings from a status code: its symbolic name, its level from 0 to 3, and the
 * message text with its icon. The first two tests walk tables of codes and expected values; a
 * mismatch prints the code in hex and the loop goes on, since EXPECT checks do not stop a test.
 * The third compares texts literally, line breaks included, and reads the icon through an out
 * parameter.
 */
#include <gtest/gtest.h>

#include "device/qd_dv_device.h"
#include "device/qd_status.h"
#include "device/qd_im_image.h"
#include "device/status_level.h"

namespace {

TEST(StatusNames, EveryWordOfTheTable) {
  // The last two rows have names built from the code itself: the low two bytes are ASCII, so
  // 0x3132 gives "12" and 0x4142 gives "AB".
  struct {
    int32_t status;
    const char* name;
  } rows[] = {
      {0x00000000, "QDDV_STS_SUCCESS"}, {0x20310001, "QDDV_STS_EXECUTE_ERR"},
      {0x20310006, "QDDV_STS_CREATE_EVENT_ERR"}, {0x2031000F, "QDDV_STS_WAIT_TIMEOUT"},
      {0x20311001, "QDDV_STS_HANDLE_ERR"}, {0x20311002, "QDDV_STS_MEM_ALLOC_ERR"},
      {0x20311010, "QDDV_STS_PARAM_ERR"}, {0x20311011, "QDDV_STS_PARAM_ERR_SCANNINGSIDE"},
      {0x20311012, "QDDV_STS_PARAM_ERR_SCAN_CTRL"}, {0x20311014, "QDDV_STS_PARAM_ERR_FORMLENGTH_MAX"},
      {0x20311015, "QDDV_STS_PARAM_ERR_FORMLENGTH_MIN"}, {0x20311016, "QDDV_STS_PARAM_ERR_CIS_LIGHT"},
      {0x20311017, "QDDV_STS_PARAM_ERR_CIS_LIGHT_B"}, {0x20311018, "QDDV_STS_PARAM_ERR_RESOLUTION"},
      {0x20311021, "QDDV_STS_CIS_BASE_DATA_ERR"}, {0x20311100, "QDDV_STS_NO_DATA"},
      {0x20311102, "QDDV_STS_ROTATION_ERR"}, {0x20311201, "QDDV_STS_FILE_SAVE_ERR"},
      {0x20311301, "QDDV_STS_DV_IMAGE_ERR"}, {0x20311311, "QDDV_STS_NO_IMAGE"},
      {0x20311312, "QDDV_STS_OVER_LENGTH_IMAGE"}, {0x20311313, "QDDV_STS_DIFF_IMAGE_WIDTH"},
      {0x20311314, "QDDV_STS_DIFF_IMAGE_HEIGHT"}, {0x20312101, "QDDV_STS_RECVED_NAK_CMD"},
      {0x20312102, "QDDV_STS_RECVED_NAK_PRM"}, {0x20312103, "QDDV_STS_RECVED_NAK_NON"},
      {0x2031210F, "QDDV_STS_RECVED_NAK_UNKNOWN"}, {0x20312200, "QDDV_STS_RECV_ACK_TIMEOUT"},
      {0x20312201, "QDDV_STS_RECV_RES_TIMEOUT"}, {0x20312210, "QDDV_STS_DIFF_ACK_CMD"},
      {0x20312211, "QDDV_STS_DIFF_RES_CMD"}, {0x20312220, "QDDV_STS_SHORT_RESPONSE_ERR"},
      {0x20312222, "QDDV_STS_RESPONSE_FORMAT_ERR"}, {0x20312223, "QDDV_STS_DIFF_PRM"},
      {0x20210001, "QDIO_STS_EXECUTE_ERR"}, {0x20210002, "QDIO_STS_NONE_DEVICE"},
      {0x20210003, "QDIO_STS_HANDLE_ERR"}, {0x20210004, "QDIO_STS_PARAM_ERR"},
      {0x20210005, "QDIO_STS_MEM_ALLOC_ERR"}, {0x20210006, "QDIO_STS_CREATE_EVENT_ERR"},
      {0x2021000E, "QDIO_STS_USED_DEVICE"}, {0x2021000F, "QDIO_STS_WAIT_TIMEOUT"},
      {0x20013132, "DeviceError[12]"}, {0x20014142, "DeviceError[AB]"},
  };
  for (const auto& r : rows) {
    // Starts false in each round, so that a result left by the row before cannot pass for a hit.
    bool found = false;
    std::string name = QdDv_GetStatusName(r.status, &found);
    EXPECT_TRUE(found) << std::hex << r.status;
    EXPECT_EQ(name, r.name) << std::hex << r.status;
  }
  // Starts true, so that the check below proves the lookup wrote false for a code without a name.
  bool found = true;
  EXPECT_EQ(QdDv_GetStatusName(QDDV_STS_LONG_SHADING_DATA, &found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(QdDv_GetStatusName(0x20330300, &found), "");
}

TEST(StatusLevels, EveryClassHasItsLevel) {
  // A code from no listed group, such as 0x12345678, must come out as 3, not as 0.
  struct {
    int32_t status;
    int level;
  } cases[] = {
      {0, 0},           {0x20016500, 0},  {0x20016507, 0},  {0x20015100, 1}, {0x20015231, 1}, {0x20015300, 1},
      {0x20016100, 1},  {0x20016200, 1},  {0x20016300, 1},  {0x20016400, 1}, {0x20016600, 1}, {0x20016700, 1},
      {0x2031F001, 2},  {0x20014000, 3},  {0x20014A00, 3},  {0x20016000, 3}, {0x20210002, 3}, {0x2021000F, 3},
      {0x20311016, 3},  {0x20312223, 3},  {0x20330A00, 3},  {0x12345678, 3}, {0x20019900, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(GetStatusLevel(c.status), c.level) << std::hex << c.status;
}

TEST(ScanMessages, FixedTextsWithTheUnfoldedCode) {
  ScanMessageIcon icon = ScanMessageIcon::Information;
  // This text ends without the code line that the full texts below carry.
  EXPECT_EQ(GetScanErrorText(0x20016500, &icon),
            "前面カバーが開いています。\r\n原稿が挟まっていないことを確認し前面カバーを閉じてください。");
  EXPECT_EQ(icon, ScanMessageIcon::Error);
  EXPECT_EQ(GetScanErrorText(0x20016631), "原稿がありません。\r\n原稿を正しくセットしてください。\r\n\r\n  コード（0x20016631）");
  EXPECT_EQ(GetScanErrorText(0x20015200),
            "原稿がスキャナ内で詰まりました。\r\n前面カバーを開き原稿を取り除いてください。\r\n\r\n  コード（0x20015200）");
  EXPECT_EQ(GetScanErrorText(0x20400015, &icon), "OCRライブラリーエラーが発生しました。\r\n\r\n  コード（0x20400015）");
  EXPECT_EQ(icon, ScanMessageIcon::Warning);
  // The icon still holds Warning from the call above, so Information here shows that this call set
  // it.
  GetScanErrorText(0x20330B00, &icon);
  EXPECT_EQ(icon, ScanMessageIcon::Information);
  // rfind with position 0 tests for a prefix: the result is 0 when the text starts with the
  // sentence, whatever follows it.
  EXPECT_EQ(GetScanErrorText(0x20210002).rfind("スキャナが接続されていません。", 0), 0u);
  // A full disk and a file past the size limit are told as such, not as
  // memory that is short.
  EXPECT_EQ(GetScanErrorText(QDIM_STS_DISK_FULL).rfind("ディスクの空き容量が不足しています。", 0), 0u);
  EXPECT_EQ(GetScanErrorText(QDIM_STS_FILE_TOO_LARGE).rfind("ファイルの大きさが、このパソコンで許された上限を超えました。", 0), 0u);
  // Seven hex digits come out padded to eight: 0x7654321 is shown as 0x07654321.
  EXPECT_EQ(GetScanErrorText(0x7654321),
            "異常が発生しました。\r\nスキャナの電源を入れ直し、アプリケーションを再起動してください。\r\n\r\n  コード（0x07654321）");
}

}  // namespace
