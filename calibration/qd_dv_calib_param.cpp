// The calibration parameters: built-in defaults, ranges, step texts and the
// parameter listing.
#include <cstdarg>
#include <cstdio>

#include "calibration/qd_dv_calib.h"
#include "device/qd_dv_device.h"
#include "platform/codepage.h"

namespace {

// Supplies the parameter set that drives the calibration, checks one given by a caller and prints
// one as a listing. The range check tests each number with both bounds included, and the procedure
// relies on it for nonzero sample counts and bounded on-times. The step texts are indexed by the
// procedure's own step numbers. The listing is gathered line by line in code page 932 under a byte
// limit and converted to UTF-8 at the end.
bool In(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The set is built on the first call and shared afterwards; callers receive a copy of it.
const QD_DV_CALIB_PARAM& Defaults() {
  static const QD_DV_CALIB_PARAM p = [] {
    QD_DV_CALIB_PARAM d{};
    d.nSide = 0;
    d.nStartMove = 600;
    d.bCheckBackground = 1;
    d.bCheckPlaten = 0;
    // The valid range is given in 600 dpi pixels; the procedure halves it for 300 dpi, to 72 and
    // 3672.
    d.nValidFirst = 144;
    d.nValidLast = 7344;
    d.nBgSamples = 5;
    d.nBgVarLimit = 20;
    d.nBgVarCount = 20;
    d.nBgDiffLimit = 40;
    d.nBgDiffCount = 20;
    d.nLedSamples = 3;
    d.nLedPoints = 2;
    d.nLedMove = 50;
    for (int c = 0; c < 4; ++c) {
      // The three steps narrow the on-time in turn: down by 100 us until the peak is below level
      // 239, up by 20 us until it is above, then down by 5 us until it is below again.
      d.led[0][c] = {1000, 7500, 7500, {-1000, 200, -50}, {239, 239, 239}};
      d.led[1][c] = {500, 3750, 3750, {-500, 100, -20}, {239, 239, 239}};
    }
    d.nCisSamples = 3;
    d.nCisPoints = 7;
    d.nCisMove = 20;
    d.nCisVarLimit = 40;
    d.nCisVarCount = 40;
    d.nBlackUpper = 40;
    d.nBlackCount = 20;
    d.nRangeLimit = 60;
    d.nRangeCount = 20;
    d.nPlatenSamples = 5;
    d.nPlatenLevel = 70;
    d.nPlatenRun = 6;
    // With 0, a single bright window is enough to fail the platen check.
    d.nPlatenCount = 0;
    return d;
  }();
  return p;
}

// The listing is built in code page 932, so that "%-32s" pads a label to 32
// columns of a fixed-pitch face and the 4098-byte limit counts as it
// always did; it is handed out as UTF-8.
std::string Sj(const char* text) { return platform::Utf8ToCp932(text); }

// Appends a formatted line when it fits into the listing's 4098 bytes. The
// format is UTF-8 and is converted like the texts it receives.
void Line(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string* text, const char* format, ...) {
  char line[256];
  // Converting the whole format can't create a stray conversion, since no second byte of a code
  // page 932 character has the value of a percent sign.
  const std::string sjis = platform::Utf8ToCp932(format);
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, sjis.c_str(), args);
  va_end(args);
  if (n < 0) return;
  // The length is measured on the buffer because n may exceed it when a line was cut at 255 bytes.
  // A line that doesn't fit is left out whole, but a shorter one after it may still be added.
  if (text->size() + std::string(line).size() < 4098) *text += line;
}

}  // namespace

int32_t QdDv_GetDefaultCalibrationParam(QD_DV_CALIB_PARAM* param) {
  // There is no device to name at this point, so the error is reported with a null one.
  if (!param) return QdDv_CheckStatus(QDDV_STS_PARAM_ERR, nullptr, "QdDv_GetDefaultCalibrationParam");
  *param = Defaults();
  return 0;
}

bool QdDv_IsValidCalibrationParam(const QD_DV_CALIB_PARAM& p) {
  constexpr int32_t kPix = QD_DV_SHADE_PIXELS_600;
  // The two tests on the valid range together demand 0 <= first <= last <= the 600 dpi width.
  // Sample counts start at 1 because averages divide by them. nRangeLimit starts at 1 so that a
  // white reference equal to black counts as too low and reaches the correction in StepCisCheck.
  bool ok = In(p.nSide, 0, 2) && In(p.nStartMove, 20, 2000) && In(p.nValidFirst, 0, p.nValidLast) &&
            In(p.nValidLast, p.nValidFirst, kPix) && In(p.nBgSamples, 1, 50) && In(p.nBgVarLimit, 0, 255) &&
            In(p.nBgVarCount, 0, kPix) && In(p.nBgDiffLimit, 0, 255) && In(p.nBgDiffCount, 0, kPix) &&
            In(p.nLedSamples, 1, 50) && In(p.nLedPoints, 1, 20) && In(p.nLedMove, 20, 1000) &&
            In(p.nCisSamples, 1, 50) && In(p.nCisPoints, 1, 20) && In(p.nCisMove, 20, 1000) &&
            In(p.nCisVarLimit, 0, 255) && In(p.nCisVarCount, 0, kPix) && In(p.nBlackUpper, 0, 255) &&
            In(p.nBlackCount, 0, kPix) && In(p.nRangeLimit, 1, 255) && In(p.nRangeCount, 0, kPix) &&
            In(p.nPlatenSamples, 1, 50) && In(p.nPlatenLevel, 0, 255) && In(p.nPlatenRun, 1, 256) &&
            In(p.nPlatenCount, 0, kPix);
  for (int r = 0; r < 2; ++r)
    for (const QD_DV_LED_ENTRY& e : p.led[r]) {
      // The upper bound at 300 dpi is half that at 600 dpi, 375 us against 750 us.
      const int32_t top = r == 0 ? 7500 : 3750;
      ok = ok && In(e.nMinTime, 1, top) && In(e.nMaxTime, 1, top) && In(e.nStartTime, 1, top);
      // A step of 0 is accepted; the adjustment then measures once and goes on.
      for (int32_t s : e.nStep) ok = ok && In(s, -1000, 1000);
    }
  return ok;
}

const char* QdDv_CalibrationStepText(int step) {
  // The order must follow the cases of RunStep, because the progress receiver gets that step
  // number. Other numbers give an empty text.
  static const char* const kTexts[13] = {"開始処理", "各種情報取得", "シートの搬送", "背景チェック", "シートの搬送",
                                         "光源点灯時間調整", "光源点灯時間調整決定", "CIS基準値取得",
                                         "CIS基準値チェック", "光源点灯時間/基準値の保存", "シートの排紙",
                                         "背景チェック", "終了"};
  return step >= 0 && step < 13 ? kTexts[step] : "";
}

std::string QdDv_CalibrationParamText(const QD_DV_CALIB_PARAM& p) {
  std::string t;  // code page 932, as its widths and limits count
  // A leading # marks a choice that differs from the built-in default, here and in the two
  // switches below; an unknown side gets !! instead.
  const char* side = p.nSide == 0 ? "両面" : p.nSide == 1 ? "#表面のみ" : p.nSide == 2 ? "#裏面のみ" : "!!不明";
  Line(&t, "基本動作\r\n");
  // The strings made by Sj live until the call ends, so their pointers stay valid while the line
  // is formatted.
  Line(&t, "  %-32s:%s\r\n", Sj("対象面").c_str(), Sj(side).c_str());
  // Distances and on-times are held in tenths, so 600 prints as 60.0.
  Line(&t, "  %-32s:%5.1f[mm]\r\n", Sj("開始時の移動量").c_str(), p.nStartMove / 10.0);
  Line(&t, "  %-32s:%s\r\n", Sj("背景チェック").c_str(), Sj(p.bCheckBackground ? "有効" : "#無効").c_str());
  Line(&t, "  %-32s:%s\r\n", Sj("プラテンチェック").c_str(), Sj(p.bCheckPlaten ? "#有効" : "無効").c_str());
  Line(&t, "\r\n");
  Line(&t, "１ラインの有効画素\r\n");
  Line(&t, "  %-32s:%5d ～ %5d[dot]\r\n", Sj("有効画素").c_str(), p.nValidFirst, p.nValidLast);
  Line(&t, "\r\n");
  // The limits are listed only when the background check is switched on.
  if (p.bCheckBackground) {
    Line(&t, "背景チェック\r\n");
    Line(&t, "  %-32s:%5d[回]\r\n", Sj("サンプリング回数").c_str(), p.nBgSamples);
    Line(&t, "  %-32s:%5d[AD]\r\n", Sj("ばらつき制限値").c_str(), p.nBgVarLimit);
    Line(&t, "  %-32s:%5d[dot]\r\n", Sj("ばらつきオーバ数の制限数").c_str(), p.nBgVarCount);
    Line(&t, "  %-32s:%5d[AD]\r\n", Sj("差の制限値").c_str(), p.nBgDiffLimit);
    Line(&t, "  %-32s:%5d[Dot]\r\n", Sj("差の制限値オーバ数の制限数").c_str(), p.nBgDiffCount);
    Line(&t, "\r\n");
  }
  Line(&t, "光源点灯時間調整\r\n");
  Line(&t, "  %-32s:%5d[回]\r\n", Sj("サンプリング回数").c_str(), p.nLedSamples);
  Line(&t, "  %-32s:%5d[箇所]\r\n", Sj("サンプリングポイント").c_str(), p.nLedPoints);
  Line(&t, "  %-32s:%5.1f[mm]\r\n", Sj("移動量").c_str(), p.nLedMove / 10.0);
  Line(&t, "\r\n");
  // The names follow the second index of led: red, green, blue, grey.
  static const char* const kLight[4] = {"Red", "Green", "Blue", "GrayScale"};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) {
      const QD_DV_LED_ENTRY& e = p.led[r][c];
      Line(&t, "  %s - %s\r\n", r == 0 ? "600dpi" : "300dpi", kLight[c]);
      Line(&t, "    %-32s:%5.1f[us] / %5.1f[us] / %5.1f[us]\r\n", Sj("点灯時間(最小/最大/開始)").c_str(),
           e.nMinTime / 10.0, e.nMaxTime / 10.0, e.nStartTime / 10.0);
      Line(&t, "    %-32s:%+6.1f → %+6.1f → %+6.1f[us]\r\n", Sj("調整の加減ステップ").c_str(), e.nStep[0] / 10.0,
           e.nStep[1] / 10.0, e.nStep[2] / 10.0);
      Line(&t, "    %-32s:%6d → %6d → %6d[AD]\r\n", Sj("目標出力レベル").c_str(), e.nTarget[0],
           e.nTarget[1], e.nTarget[2]);
    }
  Line(&t, "\r\n");
  Line(&t, "CIS基準値チェック\r\n");
  Line(&t, "  %-32s:%5d[回]\r\n", Sj("サンプリング回数").c_str(), p.nCisSamples);
  Line(&t, "  %-32s:%5d[箇所]\r\n", Sj("サンプリングポイント").c_str(), p.nCisPoints);
  Line(&t, "  %-32s:%5.1f[mm]\r\n", Sj("移動量").c_str(), p.nCisMove / 10.0);
  Line(&t, "  %-32s:%5d[AD]\r\n", Sj("ばらつき制限値").c_str(), p.nCisVarLimit);
  Line(&t, "  %-32s:%5d[dot]\r\n", Sj("ばらつきオーバ数の制限数").c_str(), p.nCisVarCount);
  Line(&t, "  %-32s:%5d[AD]\r\n", Sj("黒基準上限値").c_str(), p.nBlackUpper);
  Line(&t, "  %-32s:%5d[dot]\r\n", Sj("黒基準上限値オーバ数の制限数").c_str(), p.nBlackCount);
  Line(&t, "  %-32s:%5d[AD]\r\n", Sj("ﾀﾞｲﾅﾐｯｸﾚﾝｼﾞ制限値").c_str(), p.nRangeLimit);
  Line(&t, "  %-32s:%5d[dot]\r\n", Sj("ﾀﾞｲﾅﾐｯｸﾚﾝｼﾞｱﾝﾀﾞｰ数の制限数").c_str(), p.nRangeCount);
  // The limit was counted before this conversion. A kanji takes two bytes in code page 932 and
  // three in UTF-8, so the returned string is longer.
  return platform::Cp932ToUtf8(t);
}
