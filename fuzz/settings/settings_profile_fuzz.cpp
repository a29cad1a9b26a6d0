// The profile file (a user-editable INI) as the scanner utility reads it:
// the paper-size store and the profile store load it, and every job slot's
// current profile is turned into its scan parameter block and its summary
// texts, then the stores write back and cancel.
//
// Input: the file's bytes. An input that never mentions "CurrentNum" (or
// "PaperSizeNum") gets a section with the count 1 in front, so that it reads
// its own sections instead of writing the defaults, which takes some
// hundred file rewrites; the seed without current profiles keeps that path
// covered.
#include <cstdint>
#include <string>

#include "../common/fuzz_file.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "settings/scan_param.h"
#include "settings/setting_texts.h"

namespace {

void Summarise(ProfileInfo profile) {
  std::string all = GetScanTypeText(profile) + GetScanModeText(profile) + GetResolutionText(profile) +
                    GetRotationText(profile) + GetTransferModeText(profile) + GetSlantAdjustText(profile) +
                    GetColorShiftCorrectText(profile) + GetRemoveMoireText(profile) + GetFrameCutText(profile) +
                    GetBlankSkipText(profile) + GetBlankSkipValueText(profile) + GetSlipCheckText(profile) +
                    GetPageJoinTypeText(profile) + GetResultDispText(profile) + GetScanContinueText(profile) +
                    GetScanContinueLaunchText(profile) + GetColorDensityText(profile) + GetColorRatioText(profile) +
                    GetBwThresholdText(profile) + GetBrightnessText(profile) + GetContrastText(profile) +
                    GetDropOutColorText(profile) + GetGammaText(profile) + GetGammaGreenText(profile) +
                    GetGammaBlueText(profile) + GetCutOutFrontText(profile) + GetCutOutBackText(profile) +
                    GetCutOutFrontUnitText(profile) + GetCutOutBackUnitText(profile) + GetCutOutUnitText(profile);
  if (all.size() > 100000) __builtin_trap();  // texts are short whatever the values
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzFolder::Get().Named("Rk5AssistantProfile.ini");
  platform::ProfileTakenUp(file);  // each input is read as at a start, whatever an earlier one left
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (lower.find("currentnum") == std::string::npos) text = "[ProfileListInfo]\r\nCurrentNum=1\r\n" + text;
  if (lower.find("papersizenum") == std::string::npos) text = "[PaperListInfo]\r\nPaperSizeNum=1\r\n" + text;
  if (!platform::WriteFileAtomic(file, text)) return 0;

  CPaperSizeManager papers(file);
  CProfileManager profiles(file);
  for (ProfileInfo* profile : profiles.CurrentArray) {
    if (!profile) continue;
    PaperSizeInfo fallback;
    const PaperSizeInfo* paper = papers.FindPaperSize(profile->PaperName);
    RK5_SCAN_PARAM param;
    MakeScanParam(paper ? paper : &fallback, profile, &param);
    Summarise(*profile);
  }
  for (PaperSizeInfo* paper : papers.PaperList) papers.GetNameFromText(paper->DisplayText);
  profiles.Save(0);
  profiles.Cancel();
  papers.Save(0);
  papers.Cancel();
  return 0;
}
