// The calibration tool's two status tables: calibration failures first,
// then the other statuses by message number.
#include "calibration/calib_messages.h"

#include <cstdio>

namespace {

// Turns a status word into the text and level that the calibration tool shows. The lookup tries
// kFailures by exact value, then kRows, where a message number selects a text from kMessages. A
// status found in neither gets message 16 and level 3, so an unknown value counts as an error. The
// texts are printf formats, into which Format puts the status where they ask for it.
struct Failure {
  int32_t status;
  const char* text;
};
// These are macros because the compiler joins only adjacent string literals into one text; a
// variable could not be used this way.
#define BG "背景チェック\r\n  "
#define CIS "CIS基準値チェック\r\n  "
// Takes the one argument that Format passes, so a text may contain it only once.
#define CODE "\r\n\r\n  コード（0x%08x）"
// Codes come in pairs: the even one is the front side, the odd one the back. 0x20313020 and
// 0x20313021 are the same check on the two sides.
constexpr Failure kFailures[] = {
    {0x20313010, BG "表面の光源OFFのサンプリングバラツキ" CODE},
    {0x20313011, BG "裏面の光源OFFのサンプリングバラツキ" CODE},
    {0x20313012, BG "表面の光源ONのサンプリングバラツキ" CODE},
    {0x20313013, BG "裏面の光源ONのサンプリングバラツキ" CODE},
    {0x20313014, BG "表面の光源OFFとONの差が大きい" CODE},
    {0x20313015, BG "裏面の光源OFFとONの差が大きい" CODE},
    {0x20313020, CIS "表面-黒基準のサンプリングバラツキ" CODE},
    {0x20313021, CIS "裏面-黒基準のサンプリングバラツキ" CODE},
    {0x20313022, CIS "表面-白基準のサンプリングバラツキ" CODE},
    {0x20313023, CIS "裏面-白基準のサンプリングバラツキ" CODE},
    {0x20313024, CIS "表面-赤基準のサンプリングバラツキ" CODE},
    {0x20313025, CIS "裏面-赤基準のサンプリングバラツキ" CODE},
    {0x20313026, CIS "表面-緑基準のサンプリングバラツキ" CODE},
    {0x20313027, CIS "裏面-緑基準のサンプリングバラツキ" CODE},
    {0x20313028, CIS "表面-青基準のサンプリングバラツキ" CODE},
    {0x20313029, CIS "裏面-青基準のサンプリングバラツキ" CODE},
    {0x20313030, CIS "表面-黒基準が上限を超えている" CODE},
    {0x20313031, CIS "裏面-黒基準が上限を超えている" CODE},
    {0x20313032, CIS "表面-白基準のダイナミックレンジが不足している" CODE},
    {0x20313033, CIS "裏面-白基準のダイナミックレンジが不足している" CODE},
    {0x20313034, CIS "表面-赤基準のダイナミックレンジが不足している" CODE},
    {0x20313035, CIS "裏面-赤基準のダイナミックレンジが不足している" CODE},
    {0x20313036, CIS "表面-緑基準のダイナミックレンジが不足している" CODE},
    {0x20313037, CIS "裏面-緑基準のダイナミックレンジが不足している" CODE},
    {0x20313038, CIS "表面-青基準のダイナミックレンジが不足している" CODE},
    {0x20313039, CIS "裏面-青基準のダイナミックレンジが不足している" CODE},
};

// The status is unsigned here, unlike in Failure, since it is compared with a masked key. message
// is an index into kMessages, with 0 for no text.
struct Row {
  uint32_t status;
  int message;
  int level;
};
// Entries beginning 0x2001 must end in 00, because the lookup clears that byte and would never
// match another value. Text and level are independent: 0x2031F001 has level 2 and no text, while
// 0x20016500 has a text and level 0.
constexpr Row kRows[] = {
    {0, 0, 0},
    {0x20210002, 1, 3}, {0x2021000E, 2, 3},
    {0x20210001, 3, 3}, {0x20210005, 3, 3}, {0x20210006, 3, 3}, {0x20310001, 3, 3}, {0x20310006, 3, 3},
    {0x20311002, 3, 3},
    {0x20210003, 4, 3}, {0x20210004, 4, 3}, {0x2031000F, 4, 3}, {0x20311001, 4, 3}, {0x20311010, 4, 3},
    {0x20311011, 4, 3}, {0x20311012, 4, 3}, {0x20311014, 4, 3}, {0x20311015, 4, 3}, {0x20311016, 4, 3},
    {0x20311017, 4, 3}, {0x20311018, 4, 3}, {0x20311021, 4, 3}, {0x20311100, 4, 3}, {0x20311102, 4, 3},
    {0x20311201, 4, 3}, {0x20311211, 4, 3}, {0x20311231, 4, 3}, {0x20311301, 4, 3}, {0x20311311, 4, 3},
    {0x2021000F, 5, 3}, {0x20311312, 5, 3}, {0x20311313, 5, 3}, {0x20311314, 5, 3}, {0x20312101, 5, 3},
    {0x20312102, 5, 3}, {0x20312103, 5, 3}, {0x2031210F, 5, 3}, {0x20312200, 5, 3}, {0x20312201, 5, 3},
    {0x20312210, 5, 3}, {0x20312211, 5, 3}, {0x20312220, 5, 3}, {0x20312222, 5, 3}, {0x20312223, 5, 3},
    {0x2031F001, 0, 2},
    {0x20014000, 6, 3}, {0x20015000, 6, 3}, {0x20016000, 6, 3}, {0x20014300, 6, 3}, {0x20014400, 6, 3},
    {0x20014500, 6, 3}, {0x20014600, 6, 3}, {0x20014700, 6, 3}, {0x20014900, 6, 3}, {0x20014A00, 6, 3},
    {0x20015100, 7, 1}, {0x20015200, 7, 1}, {0x20015300, 8, 1}, {0x20016100, 9, 1}, {0x20016200, 10, 1},
    {0x20016300, 11, 1}, {0x20016400, 12, 1}, {0x20016500, 13, 0}, {0x20016600, 14, 1}, {0x20016700, 15, 1},
};

#define FAIL_RESTART "異常が発生しました。\r\nスキャナの電源を入れ直し、アプリケーションを再起動してください。" CODE
// The position is the message number used in kRows, so a new text belongs at the end, with the
// array size raised. Number 16 is also the fallback for unknown statuses.
const char* const kMessages[17] = {
    nullptr,
    "スキャナが接続されていません。\r\nスキャナの電源がONであることと、ＵＳＢケーブルが接続されていることを確認してください。",
    "スキャナは使用中です。\r\n他のアプリケーションで使用していないか確認してください。",
    FAIL_RESTART, FAIL_RESTART, FAIL_RESTART, FAIL_RESTART,
    "原稿がスキャナ内で詰まりました。\r\n前面カバーを開き原稿を取り除いてください。" CODE,
    "原稿の長さが指定されたサイズと異なります。\r\n前面カバーを開き原稿を取り除いてください。",
    "原稿を搬送できませんでした。\r\n原稿を正しくセットしてください。" CODE,
    "原稿が引き抜かれました。\r\n原稿を正しくセットし、読み取り中に引き抜かないでください。" CODE,
    "原稿が短すぎます。\r\n前面カバーを開き原稿を抜き取ってから、正しいサイズの原稿をセットてください。" CODE,
    "キャリブレーションシートではありません。\r\nキャリブレーションシートを使用してください。" CODE,
    "前面カバーが開いています。\r\n原稿が挟まっていないことを確認し前面カバーを閉じてください。",
    "原稿がありません。\r\n原稿を正しくセットしてください。" CODE,
    "原稿がスキャナ内部に残っています。\r\n前面カバーを開き原稿を取り除いてください。" CODE,
    FAIL_RESTART,
};

std::string Format(const char* text, int32_t status) {
  char buffer[1024];
  // A text without a placeholder simply ignores the argument. A literal percent sign in a table
  // would have to be doubled, and a result over 1023 bytes is cut.
  std::snprintf(buffer, sizeof buffer, text, static_cast<uint32_t>(status));
  return buffer;
}

}  // namespace

CalibMessage CalibStatusMessage(int32_t status) {
  for (const Failure& f : kFailures)
    if (f.status == status) return {3, "キャリブレーションに失敗しました。\r\n" + Format(f.text, status)};
  uint32_t key = static_cast<uint32_t>(status);
  // For example 0x20015207 is looked up as 0x20015200 and gives message 7, level 1. The box still
  // prints 0x20015207, as Format gets the unmasked status.
  if ((key >> 16) == 0x2001) key &= 0xFFFFFF00u;  // only the first result character counts
  int message = 16, level = 3;
  for (const Row& r : kRows)
    if (r.status == key) {
      message = r.message;
      level = r.level;
      break;
    }
  CalibMessage m;
  m.level = level;
  // Message 0 leaves the text empty, and the caller then shows no box but still gets the level.
  if (message != 0) m.text = Format(kMessages[message], status);
  return m;
}
