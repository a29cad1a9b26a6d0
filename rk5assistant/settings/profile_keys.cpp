// The keys of a profile section: reading with defaults and range checks,
// writing in the fixed order, and the job defaults.
#include <climits>
#include <cstdio>

#include "platform/profile.h"
#include "settings/profile_manager.h"
#include "settings/settings_text.h"

namespace {

// Drives every persisted field from one table, kKeys, so that comparing, writing and reading loop
// over the same rows and treat each by its kind. A field added to the record is neither stored nor
// taken over by an edit until it has a row here. Reading maps missing or out-of-range values to
// usable ones, while the job defaults bypass the table and fill a record directly from
// kJobDefaults.
enum class KeyKind { Int, Text, Gamma };

// One persisted key. Integers outside lo..hi read as `invalid`.
struct ProfileKey {
  const char* key;
  KeyKind kind;
  // Just one of the three member pointers is set, the one matching kind; the others are null, so
  // kind must be tested before one is applied to a record.
  int ProfileInfo::*intField;
  std::string ProfileInfo::*textField;
  double ProfileInfo::*gammaField;
  // Used when the key is absent, and it may differ from a new record's value: ScanMode starts as 1
  // in ProfileInfo but reads as 0 from a section without that key.
  int readDefault;
  // Separate from readDefault because the two cases can differ: a missing ScanContinueLaunch reads
  // as 0, but a stored 5 reads as 1.
  int lo, hi, invalid;
};

constexpr ProfileKey Int(const char* key, int ProfileInfo::*field, int readDefault, int lo, int hi, int invalid) {
  return {key, KeyKind::Int, field, nullptr, nullptr, readDefault, lo, hi, invalid};
}
// The zeros are placeholders; the length limit for text is given in ReadProfileKeys.
constexpr ProfileKey Text(const char* key, std::string ProfileInfo::*field) {
  return {key, KeyKind::Text, nullptr, field, nullptr, 0, 0, 0, 0};
}
// The gamma range is checked in ReadProfileKeys, not taken from lo and hi.
constexpr ProfileKey GammaKey(const char* key, double ProfileInfo::*field) {
  return {key, KeyKind::Gamma, nullptr, nullptr, field, 0, 0, 0, 0};
}

// The keys in the order they are written.
const ProfileKey kKeys[] = {
    Text("Name", &ProfileInfo::Name),
    Int("Type", &ProfileInfo::Type, 1, 0, 2, 1),
    Int("ScanType", &ProfileInfo::ScanType, 0, 0, 2, 0),
    Text("PaperName", &ProfileInfo::PaperName),
    Int("ScanMode", &ProfileInfo::ScanMode, 0, 0, 3, 0),
    Int("Resolution", &ProfileInfo::Resolution, 1, 0, 4, 1),
    Int("Rotation", &ProfileInfo::Rotation, 0, 0, 4, 0),
    Int("TransferMode", &ProfileInfo::TransferMode, 1, 0, 2, 1),
    Int("SlantAdjust", &ProfileInfo::SlantAdjust, 0, 0, 1, 0),
    Int("ColorShiftCorrect", &ProfileInfo::ColorShiftCorrect, 0, 0, 1, 0),
    Int("RemoveMoire", &ProfileInfo::RemoveMoire, 0, 0, 2, 0),
    Int("FrameCut", &ProfileInfo::FrameCut, 0, 0, 1, 0),
    Int("BlankSkip", &ProfileInfo::BlankSkip, 0, 0, 1, 0),
    Int("BlankSkipValue", &ProfileInfo::BlankSkipValue, 1, 1, 20, 1),
    Int("SlipCheck", &ProfileInfo::SlipCheck, 0, 0, 1, 0),
    Int("PageJoinType", &ProfileInfo::PageJoinType, 1, 0, 1, 1),
    Int("ResultDisp", &ProfileInfo::ResultDisp, 0, 0, 1, 0),
    Int("ScanContinue", &ProfileInfo::ScanContinue, 0, 0, 1, 0),
    Int("ScanContinueLaunch", &ProfileInfo::ScanContinueLaunch, 0, 0, 1, 1),
    Int("ColorDensity", &ProfileInfo::ColorDensity, 4, 1, 7, 4),
    Int("ColorRatio", &ProfileInfo::ColorRatio, 2, 1, 7, 2),
    Int("BwThreshold", &ProfileInfo::BwThreshold, 128, 1, 255, 128),
    Int("Brightness", &ProfileInfo::Brightness, 0, -127, 127, 0),
    Int("Contrast", &ProfileInfo::Contrast, 0, -127, 127, 0),
    Int("DropOutColor", &ProfileInfo::DropOutColor, 0, 0, 3, 0),
    Int("Gamma", &ProfileInfo::Gamma, 0, 0, 2, 0),
    GammaKey("GammaMaster", &ProfileInfo::GammaMaster),
    GammaKey("GammaRed", &ProfileInfo::GammaRed),
    GammaKey("GammaGreen", &ProfileInfo::GammaGreen),
    GammaKey("GammaBlue", &ProfileInfo::GammaBlue),
    Int("CutOutUnit", &ProfileInfo::CutOutUnit, 0, 0, 1, 0),
    Int("CutOutFront", &ProfileInfo::CutOutFront, 0, 0, 1, 0),
    Int("CutOutBack", &ProfileInfo::CutOutBack, 0, 0, 1, 0),
    Int("CutOutFrontSx", &ProfileInfo::CutOutFrontSx, 0, 0, INT_MAX, 0),
    Int("CutOutFrontSy", &ProfileInfo::CutOutFrontSy, 0, 0, INT_MAX, 0),
    Int("CutOutFrontEx", &ProfileInfo::CutOutFrontEx, 0, 0, INT_MAX, 0),
    Int("CutOutFrontEy", &ProfileInfo::CutOutFrontEy, 0, 0, INT_MAX, 0),
    Int("CutOutBackSx", &ProfileInfo::CutOutBackSx, 0, 0, INT_MAX, 0),
    Int("CutOutBackSy", &ProfileInfo::CutOutBackSy, 0, 0, INT_MAX, 0),
    Int("CutOutBackEx", &ProfileInfo::CutOutBackEx, 0, 0, INT_MAX, 0),
    Int("CutOutBackEy", &ProfileInfo::CutOutBackEy, 0, 0, INT_MAX, 0),
};

// One row of the job defaults.
struct JobDefault {
  const char* name;
  const char* paperName;  // UTF-8
  // The rows below are filled by position, so a reordering here must be repeated in each of them.
  // DefaultJob1's 1, 1, 3, 4 means both sides, greyscale, 150 dpi, automatic rotation.
  int scanType, scanMode, resolution, rotation, transferMode, slantAdjust, pageJoinType, frameCut, blankSkip;
};

// The size is fixed by the count, so a row left out would still compile and leave a null name,
// which SetDefaultProfile must not assign to a string.
const JobDefault kJobDefaults[PROFILE_JOB_DEFAULT_COUNT] = {
    {"DefaultJob0", "A4ヨコ", 0, 1, 2, 4, 1, 1, 0, 1, 0},
    {"DefaultJob1", "A4ヨコ", 1, 1, 3, 4, 1, 1, 0, 1, 1},
    {"DefaultJob2", "A4ヨコ", 0, 2, 3, 4, 1, 1, 0, 1, 0},
    {"DefaultJob3", "A3タテ", 0, 1, 2, 4, 1, 1, 0, 1, 0},
    {"DefaultJob4", "A4ヨコ", 0, 1, 1, 4, 1, 1, 0, 1, 0},
    {"DefaultJob5", "自動サイズ検知", 1, 1, 3, 4, 1, 1, 0, 1, 1},
    {"DefaultJob6", "A4ヨコ", 1, 3, 3, 4, 1, 1, 0, 1, 1},
    {"DefaultJob7", "A4ヨコ", 0, 1, 1, 0, 1, 1, 0, 1, 1},
    {"DefaultJob8", "はがきタテ", 1, 2, 1, 0, 1, 1, 0, 1, 0},
    {"DefaultJob9", "自動サイズ検知", 2, 1, 2, 0, 1, 1, 0, 1, 0},
};

}  // namespace

// Merges an edit field by field, so changes made to onto in the meantime survive: if the edit
// moved Brightness from 0 to 10 while onto got Contrast 5, onto ends with both. Modified and Added
// have no rows and stay as they are, so marking onto for saving is left to the caller.
void TakeProfileChanges(const ProfileInfo& before, const ProfileInfo& edited, ProfileInfo* onto) {
  if (!onto) return;
  for (const ProfileKey& k : kKeys) {
    if (k.kind == KeyKind::Int && edited.*k.intField != before.*k.intField) onto->*k.intField = edited.*k.intField;
    if (k.kind == KeyKind::Text && edited.*k.textField != before.*k.textField)
      onto->*k.textField = edited.*k.textField;
    if (k.kind == KeyKind::Gamma && edited.*k.gammaField != before.*k.gammaField)
      onto->*k.gammaField = edited.*k.gammaField;
  }
  // SavedName has no row in the table, so it is carried along by hand, and only with a changed
  // name.
  if (edited.Name != before.Name) onto->SavedName = edited.SavedName;
}

int CProfileManager::WriteProfileKeys(const ProfileInfo& info, const std::string& section) {
  const char* file = FileName.c_str();
  platform::ProfileBatch batch(FileName);  // the section reaches the file whole, in one write
  for (const ProfileKey& k : kKeys) {
    std::string value;
    if (k.kind == KeyKind::Int) {
      // Enough for the longest 32-bit value, -2147483648, with its terminator.
      char text[16];
      std::snprintf(text, sizeof(text), "%d", info.*k.intField);
      value = text;
    } else if (k.kind == KeyKind::Text) {
      value = info.*k.textField;
    } else {
      value = FormatFixed(info.*k.gammaField, 2);
    }
    if (!WritePrivateProfileStringA(section.c_str(), k.key, value.c_str(), file)) {
      // A null key deletes the whole section, so no half-written profile remains; the commit then
      // carries the deletion to the file, and the result is 0 whatever it returns.
      WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, file);
      batch.Commit();
      return 0;
    }
  }
  return batch.Commit() ? 1 : 0;
}

// Fills the persisted fields and SavedName, leaving Modified and Added to the caller. An unnamed
// record of a stored type is named after its section without the first eight characters:
// PROFILE_A4 gives A4.
void CProfileManager::ReadProfileKeys(ProfileInfo* info, const std::string& section) {
  if (!info) return;
  for (const ProfileKey& k : kKeys) {
    if (k.kind == KeyKind::Int) {
      int v = ReadProfileInt(FileName, section, k.key, k.readDefault);
      // An out-of-range value is replaced, not clamped: a ColorDensity of 9 becomes 4, not 7.
      info->*k.intField = v < k.lo || v > k.hi ? k.invalid : v;
    } else if (k.kind == KeyKind::Text) {
      info->*k.textField = ReadProfileText(FileName, section, k.key, "", 255);
    } else {
      double v = ParseDecimal(ReadProfileText(FileName, section, k.key, "", 15));
      info->*k.gammaField = v >= 0.1 && v <= 5.0 ? v : 1.0;  // NaN fails the check too
    }
  }
  // Type is read before the name is judged (the order of the keys above).
  if (info->Type != PROFILE_TYPE_NOT_STORED && info->Name.empty())
    info->Name = section.size() > 8 ? section.substr(8) : std::string();
  // Set after the fallback above, so that Cancel restores the name actually in use.
  info->SavedName = info->Name;
}

// Settings without a column in the row, such as Brightness or the crop rectangles, return to a new
// record's values.
int CProfileManager::SetDefaultProfile(int row, ProfileInfo* info) {
  if (!info || row < 0 || row >= PROFILE_JOB_DEFAULT_COUNT) return 0;
  const JobDefault& d = kJobDefaults[row];
  // Taken before Reset wipes them: the launch setting outlives a return to defaults, and Added
  // still tells Cancel whether the record is to be deleted.
  int keepLaunch = info->ScanContinueLaunch;
  int keepAdded = info->Added;
  info->Reset();
  info->Name = d.name;
  info->Type = PROFILE_TYPE_BUILTIN;
  // The table holds UTF-8 while a record's strings are code page 932, hence the call.
  info->PaperName = SettingsText(d.paperName);
  info->ScanType = d.scanType;
  info->ScanMode = d.scanMode;
  info->Resolution = d.resolution;
  info->Rotation = d.rotation;
  info->TransferMode = d.transferMode;
  info->SlantAdjust = d.slantAdjust;
  info->PageJoinType = d.pageJoinType;
  info->FrameCut = d.frameCut;
  info->BlankSkip = d.blankSkip;
  // Reset leaves this at 1, so the job defaults have to turn it off explicitly.
  info->SlipCheck = 0;
  info->ScanContinueLaunch = keepLaunch;
  info->Added = keepAdded;
  info->SavedName = info->Name;
  // Makes Save write the section even when it is asked for modified records only.
  info->Modified = 1;
  return 1;
}
