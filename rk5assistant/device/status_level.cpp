// Status levels and the fixed scan error messages.
#include "device/status_level.h"

#include <cstdio>
#include <cstring>

namespace {

// Expects a word that FoldStatus has already folded. The device cases end in a zero byte, so an
// unfolded 0x20016201 would miss 0x20016200 and come out as an error.
int LevelOfListed(uint32_t code) {
  switch (code) {
    case 0:
    // The level is none although kMessages holds an error text and icon for the same code, so the
    // level cannot be derived from the icon.
    case 0x20016500:  // front cover open
      return STATUS_LEVEL_NONE;
    case 0x20015100: case 0x20015200: case 0x20015300: case 0x20016100: case 0x20016200:
    case 0x20016300: case 0x20016400: case 0x20016600: case 0x20016700:
      return STATUS_LEVEL_WARNING;
    // The value of RK5_STS_CANCELLED. Words of class 0x2031 are not folded, so only this exact
    // word counts as cancelled.
    case 0x2031F001:
      return STATUS_LEVEL_CANCELLED;
    default:
      return STATUS_LEVEL_ERROR;  // the listed errors and every other word
  }
}

struct MessageRow {
  // Both ends are inclusive. A row for a single code repeats it, while the OCR library row spans
  // 0x20400011 to 0x2040001F.
  uint32_t first, last;  // the folded codes the row covers
  ScanMessageIcon icon;
  const char* text;
};

// Used when no row matches. The %08x is a marker that GetScanErrorText replaces itself; the text
// is never handed to printf.
const char kGeneral[] =
    "異常が発生しました。\r\nスキャナの電源を入れ直し、アプリケーションを再起動してください。\r\n\r\n  コード（0x%08x）";

// Searched from the top, and the first matching row wins, so an overlapping row placed earlier
// would hide a later one. Device codes must be entered with a zero low byte or they never match.
const MessageRow kMessages[] = {
    {0x20210002, 0x20210002, ScanMessageIcon::Error,
     "スキャナが接続されていません。\r\nスキャナの電源がONであることと、ＵＳＢケーブルが接続されていることを確認してください。"},
    {0x2021000E, 0x2021000E, ScanMessageIcon::Error,
     "スキャナは使用中です。\r\n他のアプリケーションで使用していないか確認してください。"},
    {0x20015100, 0x20015100, ScanMessageIcon::Error,
     "原稿がスキャナ内で詰まりました。\r\n前面カバーを開き原稿を取り除いてください。\r\n\r\n  コード（0x%08x）"},
    {0x20015200, 0x20015200, ScanMessageIcon::Error,
     "原稿がスキャナ内で詰まりました。\r\n前面カバーを開き原稿を取り除いてください。\r\n\r\n  コード（0x%08x）"},
    {0x20015300, 0x20015300, ScanMessageIcon::Error,
     "原稿の長さが指定されたサイズと異なります。\r\n前面カバーを開き原稿を取り除いてください。"},
    {0x20016100, 0x20016100, ScanMessageIcon::Error,
     "原稿を搬送できませんでした。\r\n原稿を正しくセットしてください。\r\n\r\n  コード（0x%08x）"},
    {0x20016200, 0x20016200, ScanMessageIcon::Error,
     "原稿が引き抜かれました。\r\n原稿を正しくセットし、読み取り中に引き抜かないでください。\r\n\r\n  コード（0x%08x）"},
    {0x20016300, 0x20016300, ScanMessageIcon::Error,
     "原稿が短すぎます。\r\n前面カバーを開き原稿を抜き取ってから、正しいサイズの原稿をセットてください。\r\n\r\n  コード（0x%08x）"},
    {0x20016400, 0x20016400, ScanMessageIcon::Error,
     "キャリブレーションシートではありません。\r\nキャリブレーションシートを使用してください。\r\n\r\n  コード（0x%08x）"},
    {0x20016500, 0x20016500, ScanMessageIcon::Error,
     "前面カバーが開いています。\r\n原稿が挟まっていないことを確認し前面カバーを閉じてください。"},
    {0x20016600, 0x20016600, ScanMessageIcon::Error,
     "原稿がありません。\r\n原稿を正しくセットしてください。\r\n\r\n  コード（0x%08x）"},
    {0x20016700, 0x20016700, ScanMessageIcon::Error,
     "原稿がスキャナ内部に残っています。\r\n前面カバーを開き原稿を取り除いてください。\r\n\r\n  コード（0x%08x）"},
    {0x20320300, 0x20320300, ScanMessageIcon::Error,
     "パソコンのメモリが不足しています。\r\n解像度を下げるか、パソコンのメモリを増設してください。"},
    {0x20330300, 0x20330300, ScanMessageIcon::Error,
     "パソコンのメモリが不足しています。\r\n解像度を下げるか、パソコンのメモリを増設してください。"},
    {0x20320500, 0x20320500, ScanMessageIcon::Error, "ファイル保存に失敗しました。"},
    {0x20320800, 0x20320800, ScanMessageIcon::Error,
     "ディスクの空き容量が不足しています。\r\n不要なファイルを削除して空き容量を増やしてから、もう一度スキャンしてください。\r\n\r\n  コード（0x%08x）"},
    {0x20320900, 0x20320900, ScanMessageIcon::Error,
     "ファイルの大きさが、このパソコンで許された上限を超えました。\r\n解像度を下げるか、ファイルの大きさの上限（ulimit -f）を見直してください。\r\n\r\n  コード（0x%08x）"},
    {0x20330A00, 0x20330A00, ScanMessageIcon::Warning,
     "スキャンできる上限枚数を超えました。\r\nこれ以上スキャンする場合は再度実行してください。"},
    {0x20330B00, 0x20330B00, ScanMessageIcon::Information,
     "アプリケーション連携を設定している場合は、「原稿を追加して連続スキャン」は行えません。"},
    {0x20400011, 0x2040001F, ScanMessageIcon::Warning,
     "OCRライブラリーエラーが発生しました。\r\n\r\n  コード（0x%08x）"},
    {0x20400020, 0x20400020, ScanMessageIcon::Warning,
     "OCRエンジンを読み込めませんでした。\r\n画像の向きを自動判別せずに、読み取ったままの向きで保存します。"},
};

}  // namespace

int32_t FoldStatus(int32_t status) {
  uint32_t s = static_cast<uint32_t>(status);
  // Clears the low byte of a device word only: 0x20015112 becomes 0x20015100, while 0x2021000E
  // stays whole because its low byte tells the transport errors apart.
  return (s >> 16) == 0x2001 ? static_cast<int32_t>(s & 0xFFFFFF00u) : status;
}

int GetStatusLevel(int32_t status) { return LevelOfListed(static_cast<uint32_t>(FoldStatus(status))); }

// The row is chosen by the folded word but the text shows the full one. For 0x20015112 the row
// 0x20015100 is found and the message ends with 0x20015112, which keeps the detail byte visible.
std::string GetScanErrorText(int32_t status, ScanMessageIcon* icon) {
  const uint32_t folded = static_cast<uint32_t>(FoldStatus(status));
  const char* text = kGeneral;
  ScanMessageIcon chosen = ScanMessageIcon::Error;
  for (const MessageRow& row : kMessages) {
    if (folded >= row.first && folded <= row.last) {
      text = row.text;
      chosen = row.icon;
      break;
    }
  }
  if (icon) *icon = chosen;
  std::string out;
  for (const char* p = text; *p; ++p) {
    // The comparison stops at the terminating zero, so it does not read past the end of a text
    // shorter than the marker.
    if (std::strncmp(p, "%08x", 4) == 0) {
      char code[16];
      std::snprintf(code, sizeof code, "%08x", static_cast<uint32_t>(status));
      out += code;
      // Together with the loop's own step this skips the four characters of the marker.
      p += 3;
    } else {
      out += *p;
    }
  }
  return out;
}
