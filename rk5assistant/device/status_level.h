// How a status word of a scan run reaches the user: its level (may the run
// go on) and its fixed message.
#pragma once
#include <cstdint>
#include <string>

inline constexpr int STATUS_LEVEL_NONE = 0;       // no error
inline constexpr int STATUS_LEVEL_WARNING = 1;    // the caller continues
inline constexpr int STATUS_LEVEL_CANCELLED = 2;
inline constexpr int STATUS_LEVEL_ERROR = 3;

inline constexpr int32_t RK5_STS_CANCELLED = static_cast<int32_t>(0x2031F001);

// A device status 0x2001XXYY folded to 0x2001XX00; other words unchanged.
int32_t FoldStatus(int32_t status);
// The level of a status word (3 for a word the table does not list).
int GetStatusLevel(int32_t status);

enum class ScanMessageIcon { Error, Warning, Information };
// The message caption of every scan error.
inline constexpr char SCAN_MESSAGE_CAPTION[] = "Lumidesk W RD-K47";
// The fixed message of a status word (UTF-8), formatted with the unfolded
// word where the text shows the code; *icon (optional) receives its icon.
std::string GetScanErrorText(int32_t status, ScanMessageIcon* icon = nullptr);
