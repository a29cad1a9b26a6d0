// The headless program's progress window.
#include "job/console_progress.h"

namespace {
// Flags of the read progress: the text bit with the start or the done bit.
constexpr intptr_t kSheetStart = 0x800000 | 0x400000;
constexpr intptr_t kSheetDone = 0x800000 | 0x200000;
bool Has(intptr_t w, intptr_t flags) { return (w & flags) == flags; }
}  // namespace

void ConsoleProgress::Handle(uint32_t message, intptr_t w, intptr_t l) {
  switch (message) {
    case WM_SCAN_ERROR:
      ++errorsInSheet_;
      if (showError_) showError_(static_cast<int32_t>(w), this);
      break;
    case WM_SCAN_SET_ITEM_TEXT:
    case WM_SCAN_LOG_TEXT:
      if (l) print_(reinterpret_cast<const char*>(l));
      break;
    case WM_SCAN_READ_PROGRESS:
      if (Has(w, kSheetStart)) {
        errorsInSheet_ = 0;
      } else if (Has(w, kSheetDone)) {
        const std::string sheet = std::to_string(w & 0xFFF) + "枚目 ";
        print_(sheet + (errorsInSheet_ == 0 ? "スキャン完了" : "スキャン失敗"));
      }
      break;
    case WM_SCAN_QUERY_FLAG:
      // Nobody keeps the console's progress open: closed at once.
      if (l) *reinterpret_cast<int32_t*>(l) = 1;
      break;
    case WM_SCAN_TRANSFER_COUNT:
      print_(std::to_string(w) + " ページ転送完了");
      break;
    default:
      break;
  }
}
