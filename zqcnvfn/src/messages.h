// The driver's failure messages and the helper that throws them. The texts
// are kept in UTF-8 here and carried in code page 932, as the exception's
// narrow constructor expects.
#pragma once
#include <string>

#include "platform/codepage.h"
#include "zqcnvfn/zqcnvfn.h"

namespace zqcnv {

inline constexpr const char* kMsgNotOpen = "初期化されていません。";
inline constexpr const char* kMsgPassword = "パスワード文字不正です。";
inline constexpr const char* kMsgEngine = "OCRエンジンのハンドルが不正です。";
inline constexpr const char* kMsgDepth = "48ビット画像はコンバートできません。";
inline constexpr const char* kMsgNoSlot = "コンバート識別番号が取得できません。";
inline constexpr const char* kMsgTempFolder = "TEMPフォルダパスの取得に失敗しました。";
inline constexpr const char* kMsgConvert = "コンバートエラー";
inline constexpr const char* kMsgForeign = "ハードウェア例外が発生しました。";

[[noreturn]] inline void Throw(int code, const char* utf8Message) {
  throw TYRCnvException(code, platform::Utf8ToCp932(utf8Message).c_str());
}

}  // namespace zqcnv
