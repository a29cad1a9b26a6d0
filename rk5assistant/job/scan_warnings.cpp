// The warnings before a scan.
#include "job/scan_warnings.h"

#include <cerrno>

#include "app/message_service.h"
#include "app/settings_guard.h"
#include "platform/profile.h"
#include "settings/paper_size.h"
#include "settings/profile_info.h"
#include "settings/settings_text.h"

namespace {

// Asks up to two questions before a scan and lets it start only on answer 1. CheckScanWarnings
// asks about resolution first and goes on to edge detection only after a 1. A question that is
// switched off, not due or without boxes answers 1 unasked; OK with the box checked stores its
// switch, which ResetWarningMessage clears.
constexpr const char* kSection = "WarningMessage";

// A missing key reads as 0, so a new settings file shows the warnings.
bool SwitchedOff(const std::string& file, const char* key) { return ReadProfileInt(file, kSection, key, 0) != 0; }

// A switch the settings file did not take is said so, with the file and why.
void SwitchOff(const std::string& file, const char* key) {
  if (platform::WriteProfileString(file, kSection, key, "1")) return;
  // Taken before the message is built, since those calls may change errno.
  const int error = errno;
  ShowMessageBox(MB_OK | MB_ICONERROR, nullptr, nullptr, nullptr,
                 "「今後、このダイアログボックスを表示しない」を設定ファイルに保存できませんでした。次のスキャンでも表示されます。" +
                     SettingsNotStoredLines(file, error),
                 kAssistantCaption);
}

}  // namespace

int CheckResolution600Warning(const std::string& settingsFile, WarningBoxes* boxes, int resolution) {
  if (SwitchedOff(settingsFile, "Resolution600") || resolution != 0 || !boxes) return 1;
  bool checked = false;
  const int answer = boxes->ShowConsumptionBox(
      "解像度について",
      "解像度を600dpiに設定しスキャンした場合、\nパソコンのスペックによって、処理が遅くなる場合があります。\n"
      "そのまま処理を継続してよろしいですか。",
      WARNING_STYLE_INFO_OK_CANCEL, &checked);
  // A failed save leaves the answer at IDOK, so the scan still goes ahead.
  if (answer == IDOK && checked) SwitchOff(settingsFile, "Resolution600");
  return answer;
}

int CheckEdgeSpecificationsWarning(const ProfileInfo* profile, const std::string& settingsFile, WarningBoxes* boxes) {
  if (SwitchedOff(settingsFile, "EdgeSpecifications") || !profile || !boxes) return 1;
  // One matching setting is enough: SlantAdjust 1 with FrameCut 0 and a fixed paper size still
  // asks.
  if (profile->SlantAdjust != 1 && profile->FrameCut != 1 && profile->PaperName != PaperAutoSizeName()) return 1;
  bool checked = false;
  const int answer = boxes->ShowEdgeWarning(&checked);
  if (answer == IDOK && checked) SwitchOff(settingsFile, "EdgeSpecifications");
  return answer;
}

int CheckScanWarnings(const std::string& settingsFile, WarningBoxes* boxes, const ProfileInfo* profile) {
  if (!profile) return 1;
  const int resolution = CheckResolution600Warning(settingsFile, boxes, profile->Resolution);
  if (resolution != 1) return resolution;
  return CheckEdgeSpecificationsWarning(profile, settingsFile, boxes);
}

bool ResetWarningMessage(const std::string& settingsFile) {
  platform::ProfileBatch reset(settingsFile);  // one write of the four
  // A MeinteCount of 0 matches neither a real maintenance count nor the -1 used for none, so the
  // consumables reminder returns too. The single results are not looked at; Commit decides.
  for (const char* key : {"MeinteDay", "MeinteCount", "Resolution600", "EdgeSpecifications"})
    platform::WriteProfileString(settingsFile, kSection, key, "0");
  if (reset.Commit()) return true;
  const int error = errno;
  ShowMessageBox(MB_OK | MB_ICONERROR, nullptr, nullptr, nullptr,
                 "警告画面の再表示を設定ファイルに保存できませんでした。" + SettingsNotStoredLines(settingsFile, error),
                 kAssistantCaption);
  return false;
}
