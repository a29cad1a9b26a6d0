// The progress window's reducer.
#include "ui/progress_model.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/codepage.h"
#include "scan/rk5_scan_context.h"

namespace {
// The pattern may use one or two doubles, as printf ignores a surplus argument; a longer result is
// cut at 127 bytes.
std::string Format(const char* pattern, double a, double b = 0) {
  char text[128];
  std::snprintf(text, sizeof(text), pattern, a, b);
  return text;
}
std::string Sheet(int sheet, const char* rest) { return std::to_string(sheet) + rest; }
bool Has(intptr_t w, intptr_t bit) { return (w & bit) != 0; }
}  // namespace

// With automatic size or maximum length the slot size is replaced by an estimate that falls with
// the square of the resolution. Colour at 300 dpi: r = 2, 251658240 / 4 = 62914560 bytes; other
// modes take a third, 20971520. Two-sided scans double either figure, so firstSlotBytes must stand
// for one side.
int64_t ProgressReadBytes(const RK5_SCAN_PARAM& param, int64_t firstSlotBytes) {
  int64_t bytes = firstSlotBytes;
  if (param.bAutoSize || param.bMaxLength) {
    const float dpi = param.fResolution > 0 ? param.fResolution : 600.0f;
    const float r = 600.0f / dpi;
    const float full = 251658240.0f / (r * r);
    bytes = static_cast<int64_t>(param.nColorMode == 2 ? full : full / 3.0f);
  }
  if (param.nDuplex == 1) bytes *= 2;
  return bytes;
}

void CProgressModel::OnScanStart(const RK5_SCAN_PARAM* param, int64_t firstSlotBytes) {
  if (!param) return;
  int64_t range = ProgressReadBytes(*param, firstSlotBytes);
  // The 7 percent is added in 64 bits, before the limit to int. Two-sided colour at 1200 dpi gives
  // 2013265920 + 140928614, which is above INT_MAX and is cut to it. The lower limit of 1 keeps
  // the bar's range from being empty.
  range += range * 7 / 100;
  readRange_ = static_cast<int>(range > INT_MAX ? INT_MAX : (range < 1 ? 1 : range));
  readPos_ = 0;
  processPos_ = 0;
  logVisible_ = param->nResultDisp != 0;
  const std::string paper =
      platform::Cp932ToUtf8(std::string_view(param->szPaperName, strnlen(param->szPaperName, sizeof(param->szPaperName))));
  texts_[PROGRESS_ITEM_PAPER] =
      !paper.empty() ? paper : Format("カスタム(%.1fx%.1f)mm", param->dPaperWidth, param->dPaperHeight);
  texts_[PROGRESS_ITEM_RESOLUTION] = std::to_string(static_cast<int>(param->fResolution)) + "dpi";
  // bPageJoin counts only when nDuplex is 1; a one-sided scan ignores it.
  texts_[PROGRESS_ITEM_SCAN_TYPE] = param->nDuplex != 1 ? "片面" : (param->bPageJoin ? "両面合成" : "両面");
  static const char* const kModes[] = {"白黒2値", "グレースケール", "フルカラー", "自動判別"};
  // A mode outside 0 to 3 shows an empty text instead of indexing past the table.
  texts_[PROGRESS_ITEM_MODE] = param->nColorMode >= 0 && param->nColorMode <= 3 ? kModes[param->nColorMode] : "";
}

void CProgressModel::OnReadProgress(intptr_t w, intptr_t position) {
  // -1 means a full bar; other negative positions become 0, and the next line holds the rest to
  // the range set at the scan's start.
  readPos_ = position == -1 ? readRange_ : static_cast<int>(position < 0 ? 0 : position);
  if (readPos_ > readRange_) readPos_ = readRange_;
  const int sheet = static_cast<int>(w & 0xFFF);
  if (!Has(w, PROGRESS_TEXT)) {
    // A read that brought no sheet: the one it began is not shown as read.
    if (Has(w, PROGRESS_DONE) && sheet != 0) texts_[PROGRESS_ITEM_READ_TEXT] = lastSheetText_;
    return;
  }
  if (Has(w, PROGRESS_DONE)) {
    readPos_ = readRange_;
    // A sheet whose reading met an error is not shown as read.
    texts_[PROGRESS_ITEM_READ_TEXT] = Sheet(sheet, errorsInSheet_ == 0 ? "枚目 スキャン完了" : "枚目 スキャン失敗");
    // Kept for a later DONE without TEXT: if sheet 3 was announced but never came, the line goes
    // back to the result of sheet 2.
    lastSheetText_ = texts_[PROGRESS_ITEM_READ_TEXT];
  } else if (Has(w, PROGRESS_RUNNING)) {
    // Cleared as each sheet starts, so that an error in one sheet does not mark the next one as
    // failed.
    errorsInSheet_ = 0;
    texts_[PROGRESS_ITEM_READ_TEXT] = Sheet(sheet, "枚目 スキャン中...");
  }
}

void CProgressModel::OnImageProgress(intptr_t w, intptr_t position, int sheet) {
  // The post names the sheet processed; without it, the sheet being read.
  if ((w & 0xFFF) != 0) sheet = static_cast<int>(w & 0xFFF);
  // Unlike the reading bar, this one has a fixed range of 0 to 100.
  processPos_ = position == -1 ? 100 : static_cast<int>(position < 0 ? 0 : (position > 100 ? 100 : position));
  if (!Has(w, PROGRESS_TEXT)) return;
  if (Has(w, PROGRESS_DONE)) {
    // FRONT is tested first and wins if both side bits are set; with neither, the text names no
    // side.
    texts_[PROGRESS_ITEM_PROCESS_TEXT] = Sheet(sheet, Has(w, PROGRESS_FRONT)  ? "枚目(表) 画像処理完了"
                                                      : Has(w, PROGRESS_BACK) ? "枚目(裏) 画像処理完了"
                                                                              : "枚目 画像処理完了");
  }
  // Tested after DONE, so a post with both bits ends on the running text. RUNNING without a side
  // leaves the text as it was.
  if (Has(w, PROGRESS_RUNNING) && Has(w, PROGRESS_FRONT))
    texts_[PROGRESS_ITEM_PROCESS_TEXT] = Sheet(sheet, "枚目(表) 画像処理中...");
  else if (Has(w, PROGRESS_RUNNING) && Has(w, PROGRESS_BACK))
    texts_[PROGRESS_ITEM_PROCESS_TEXT] = Sheet(sheet, "枚目(裏) 画像処理中...");
}

void CProgressModel::OnTransferCount(int count) {
  texts_[PROGRESS_ITEM_STATUS] = std::to_string(count) + " ページ転送完了";
}

void CProgressModel::OnLogText(const std::string& text) {
  // The break goes before a new entry, so the log never ends with one added here.
  if (!log_.empty()) log_ += "\r\n";
  log_ += text;
}

void CProgressModel::OnItemText(int item, const std::string& text) { texts_[item] = text; }

void CProgressModel::OnComplete() {
  button_ = "閉じる";
  completed_ = true;
  caption_ = "スキャン完了";
}

// The first press during a scan asks for the cancel and further ones do nothing. Completion is
// tested first, so the window can still be closed after a cancel. A press refused for a missing
// parameter block or an ending engine changes no state, and a later one can still count.
CProgressModel::ButtonAction CProgressModel::OnButton(bool hasParam, bool engineEnding) {
  if (completed_) {
    caption_ = "スキャンを終了しています";
    cancelPressed_ = true;
    return ButtonAction::Close;
  }
  if (cancelPressed_ || !hasParam || engineEnding) return ButtonAction::None;
  caption_ = "キャンセル中";
  cancelPressed_ = true;
  return ButtonAction::CancelScan;
}

std::string CProgressModel::Text(int item) const {
  auto it = texts_.find(item);
  // Looked up with find because operator[] would insert an entry, which a const method cannot do;
  // an item not yet set reads as empty.
  return it == texts_.end() ? std::string() : it->second;
}

// Updates the state and returns what is left for the caller to do: show the error, close the
// window, or nothing.
CProgressModel::Effect CProgressModel::Apply(const RK5_SCAN_CONTEXT* context, uint32_t message, intptr_t w,
                                             intptr_t l, const std::string& text) {
  switch (message) {
    case WM_SCAN_ERROR:
      OnError(static_cast<int32_t>(w));
      return Effect::ShowError;
    case WM_SCAN_START: {
      // What the engine held when it posted the start; nothing before it
      // held a parameter block and page slots.
      RK5_SCAN_PARAM param{};
      int64_t firstSlotBytes = 0;
      // If the engine has no start data to give, the range and texts of before stay.
      if (Rk5_GetScanStart(context, &param, &firstSlotBytes)) OnScanStart(&param, firstSlotBytes);
      break;
    }
    case WM_SCAN_READ_PROGRESS: OnReadProgress(w, l); break;
    case WM_SCAN_IMAGE_PROGRESS: OnImageProgress(w, l, context ? context->read.sheetNumber.load() : 0); break;
    case WM_SCAN_TRANSFER_COUNT: OnTransferCount(static_cast<int>(w)); break;
    case WM_SCAN_LOG_TEXT: OnLogText(text); break;
    case WM_SCAN_SET_ITEM_TEXT: OnItemText(static_cast<int>(w), text); break;
    case WM_SCAN_END: OnComplete(); break;
    case WM_SCAN_QUERY_FLAG:
      // l carries the address of the asker's int32_t, which must stay valid until this call
      // returns; a zero l is skipped. The flag is also 1 after the closing press of a completed
      // scan.
      if (l) *reinterpret_cast<int32_t*>(l) = cancelPressed_ ? 1 : 0;
      break;
    case RK5_WM_CLOSE: return Effect::Close;
    default: break;
  }
  return Effect::None;
}
