/*
 * Holds one job slot's profile while the settings dialog is open and applies the rules that tie
 * its settings together. Open must come first: it builds the stores that the other methods use,
 * picks the working profile and finds its paper in the list. The setters then edit that working
 * copy and answer with the pages to reload, and Close puts it into the slot and writes the file.
 * The paper position and the working paper are kept in step with the profile's paper name.
 */
#include "settingsdlg/settings_dlg_model.h"

#include <cerrno>
#include <new>

#include "device/error_log.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "settings/setting_texts.h"
#include "settings/settings_text.h"

// Copies the caller's profile but keeps the rename table by pointer, so the table must outlive the
// model.
SettingsDlgModel::SettingsDlgModel(std::string profileFile, int slot, PaperRenameList* renames,
                                   const ProfileInfo* current)
    : file_(std::move(profileFile)), slot_(slot), renames_(renames), haveCurrent_(current != nullptr) {
  if (current != nullptr) current_ = *current;
}

bool SettingsDlgModel::Open() {
  profiles_.reset(new (std::nothrow) CProfileManager(file_));
  papers_.reset(new (std::nothrow) CPaperSizeManager(file_));
  if (!profiles_ || !papers_) {
    WriteErrorLog(nullptr, "CSettingsDlg::OnInitDialog()\t\t\tnew---NULL (0x%08x)", PROFILE_STS_NULL_ENTRY);
    return false;
  }
  // Must precede ReadProfileComboBox, which takes the slot's profile from the store; the caller's
  // unsaved edit would otherwise be passed over.
  if (haveCurrent_) profiles_->SetCurrentInfo(current_, slot_);
  ReadProfileComboBox();
  profiles_->ReloadCurrentInfo(slot_);
  // Read after the reload, while the working profile was chosen before it, so the two can differ.
  // Without a slot profile the template stays default-constructed.
  if (ProfileInfo* reset = profiles_->GetCurrentInfo(slot_)) resetTemplate_ = *reset;
  ReadPaperSizeComboBox(working_);
  return true;
}

void SettingsDlgModel::ReadProfileComboBox() {
  ProfileInfo* current = profiles_->GetCurrentInfo(slot_);
  bool matched = false;
  for (ProfileInfo* stored : profiles_->ProfileList) {
    if (stored == nullptr) {
      WriteErrorLog(nullptr, "CSettingsDlg::ReadProfileComboBox()\t\t\tpProfileInfo---NULL (0x%08x)",
                    PROFILE_STS_NULL_ENTRY);
      continue;
    }
    // There is no break, so with duplicate names the last stored profile wins.
    if (current != nullptr && stored->Name == current->Name) {
      working_ = *stored;
      matched = true;
    }
  }
  if (current == nullptr) {
    // With no current profile in the slot the first stored one serves; if there is none, the
    // working profile keeps its defaults.
    if (!profiles_->ProfileList.empty() && profiles_->ProfileList[0] != nullptr) working_ = *profiles_->ProfileList[0];
    return;
  }
  // Overrides even a name match above, because an edited profile's values exist only in the slot
  // and not in the stored list.
  if (current->Type == PROFILE_TYPE_NOT_STORED) {
    working_ = *current;
    MarkChanged();
  } else if (!matched) {
    // The slot names a profile that the list lacks: start from defaults, unnamed and not stored.
    working_ = ProfileInfo();
    working_.Type = PROFILE_TYPE_NOT_STORED;
    working_.Name.clear();
  }
}

// Looks the name up once and does not follow the result further, so a chain of renames has to be a
// single pair from the first name to the last.
std::string SettingsDlgModel::RenamedPaper(const std::string& name) const {
  if (renames_ == nullptr || renames_->count == nullptr) return name;
  for (int i = 0; i < *renames_->count; ++i)
    if (renames_->oldNames[i] == name) return renames_->newNames[i];
  return name;
}

void SettingsDlgModel::ReadPaperSizeComboBox(ProfileInfo& profile) {
  // Renaming comes first; under its old name the paper would not be found in the store and would
  // turn into automatic size.
  profile.PaperName = RenamedPaper(profile.PaperName);
  SelectPaperOf(profile);
}

// Selects the profile's paper; a paper the store does not hold becomes
// automatic size detection (the entry selected is the one copied).
void SettingsDlgModel::SelectPaperOf(ProfileInfo& profile) {
  // -1 marks "not found" for both searches below. If the automatic entry is missing too, it stays
  // -1 and the working paper is a blank one.
  paperPosition_ = -1;
  const auto& list = papers_->PaperList;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] != nullptr && list[i]->Name == profile.PaperName) {
      paperPosition_ = static_cast<int>(i);
      break;
    }
  if (paperPosition_ < 0) {
    profile.PaperName = PaperAutoSizeName();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] != nullptr && list[i]->Name == PaperAutoSizeName()) {
        paperPosition_ = static_cast<int>(i);
        break;
      }
  }
  if (paperPosition_ >= 0)
    workingPaper_ = *list[paperPosition_];
  else
    workingPaper_ = PaperSizeInfo();
}

std::vector<std::string> SettingsDlgModel::PaperTexts() const {
  std::vector<std::string> texts;
  // A null entry still yields an empty text, so that list positions remain indexes into PaperList,
  // as SelectPaper expects.
  for (const PaperSizeInfo* p : papers_->PaperList) texts.push_back(p != nullptr ? p->DisplayText : std::string());
  return texts;
}

int SettingsDlgModel::ResolutionPosition() const {
  // The list runs against the key: Resolution 4 is position 0 and Resolution 1 is position 3. A
  // value outside 0..4 shows as position 2 without being corrected in the profile.
  return working_.Resolution >= 0 && working_.Resolution <= 4 ? 4 - working_.Resolution : 2;
}

std::vector<SummaryRow> SettingsDlgModel::Summary() {
  ProfileInfo& p = working_;
  auto row = [](int id, const char* label, std::string value) {
    return SummaryRow{id, SettingsText(label), std::move(value)};
  };
  // A braced list is evaluated from left to right, so corrections that the text functions make to
  // the profile happen in row order.
  return {row(1022, "回転：", GetRotationText(p)),
          row(1023, "搬送モード：", GetTransferModeText(p)),
          row(1024, "自動傾き補正：", GetSlantAdjustText(p)),
          row(1042, "色ズレ補正：", GetColorShiftCorrectText(p)),
          row(1045, "モアレ除去：", GetRemoveMoireText(p)),
          row(1025, "原稿外塗りつぶし：", GetFrameCutText(p)),
          row(1026, "白紙削除：", GetBlankSkipText(p)),
          row(1048, "白紙削除の感度：", GetBlankSkipValueText(p)),
          row(1027, "重なり検知：", GetSlipCheckText(p)),
          row(1028, "両面合成の向き：", GetPageJoinTypeText(p)),
          row(1043, "原稿連続スキャン：", GetScanContinueLaunchText(p)),
          row(1029, "スキャン結果表示：", GetResultDispText(p)),
          row(1047, "色の濃さ：", GetColorDensityText(p)),
          row(1046, "色の占める割合：", GetColorRatioText(p)),
          row(1031, "白黒2値化のしきい値：", GetBwThresholdText(p)),
          row(1032, "明るさ：", GetBrightnessText(p)),
          row(1033, "コントラスト：", GetContrastText(p)),
          row(1034, "ドロップアウトカラー：", GetDropOutColorText(p)),
          row(1035, "ガンマ：", GetGammaText(p)),
          row(1036, "", GetGammaGreenText(p)),
          row(1037, "", GetGammaBlueText(p)),
          row(1039, "切り取り(表)：", GetCutOutFrontText(p)),
          row(1040, "切り取り(裏)：", GetCutOutBackText(p)),
          row(1041, "", GetCutOutUnitText(p))};
}

// Without its name the edited profile can no longer match a stored one in ReadProfileComboBox, and
// its Type makes the next Open take it from the slot.
void SettingsDlgModel::MarkChanged() {
  working_.Type = PROFILE_TYPE_NOT_STORED;
  working_.Name.clear();
  working_.SavedName.clear();
}

int SettingsDlgModel::SetScanType(int type) {
  if (type == working_.ScanType || type < 0 || type > 2) return 0;
  working_.ScanType = type;
  MarkChanged();
  return PAGE_BASIC | PAGE_CROP;
}

// Choosing the present mode again also counts as a change. Custom gamma survives mode 0, so going
// from 2 to 0 and back keeps it.
int SettingsDlgModel::SetScanMode(int mode) {
  if (mode < 0 || mode > 3) return 0;
  working_.ScanMode = mode;
  // Per-channel gamma belongs to full colour only.
  if (working_.Gamma == 2 && (mode == 1 || mode == 3)) working_.Gamma = 1;
  MarkChanged();
  return PAGE_ALL;
}

int SettingsDlgModel::SetResolutionPosition(int position) {
  if (position < 0 || position > 4) return 0;
  const int resolution = 4 - position;
  if (resolution == working_.Resolution) return 0;
  working_.Resolution = resolution;
  MarkChanged();
  return PAGE_BASIC;
}

int SettingsDlgModel::SelectPaper(int position) {
  const auto& list = papers_->PaperList;
  if (position < 0 || position >= static_cast<int>(list.size()) || list[position] == nullptr) return 0;
  const std::string name = list[position]->Name;
  // Choosing the same paper again must not clear the crop areas or drop the profile's name.
  if (name == working_.PaperName) return 0;
  working_.PaperName = name;
  // These two choices drop the crop areas of both sides; with another paper the areas stay in the
  // profile as they are.
  if (name == PaperAutoSizeName() || name == PaperAllImagesName()) {
    ProfileInfo& p = working_;
    p.CutOutFront = p.CutOutBack = 0;
    p.CutOutFrontSx = p.CutOutFrontSy = p.CutOutFrontEx = p.CutOutFrontEy = 0;
    p.CutOutBackSx = p.CutOutBackSy = p.CutOutBackEx = p.CutOutBackEy = 0;
  }
  paperPosition_ = position;
  // A copy, so edits to the working paper do not reach the store's entry.
  workingPaper_ = *list[position];
  MarkChanged();
  return PAGE_BASIC | PAGE_CROP;
}

// MarkChanged is not called: name and Type come back from the template as well. The file is
// untouched until Close.
int SettingsDlgModel::ResetAll() {
  working_ = resetTemplate_;
  profiles_->SetCurrentInfo(working_, slot_);
  SelectPaperOf(working_);
  return PAGE_ALL;
}

bool SettingsDlgModel::AfterPaperEditor() {
  ReadPaperSizeComboBox(working_);
  if (renames_ == nullptr || renames_->count == nullptr) return true;
  // A short array makes the answer false, yet the loop still renames in the slots that do exist.
  bool complete = profiles_->CurrentArray.size() >= PROFILE_JOB_DEFAULT_COUNT;
  for (int slot = 0; slot < PROFILE_JOB_DEFAULT_COUNT; ++slot) {
    ProfileInfo* current = profiles_->GetCurrentInfo(slot);
    if (current == nullptr) {
      complete = false;
      continue;
    }
    const std::string renamed = RenamedPaper(current->PaperName);
    if (renamed != current->PaperName) {
      // The rename is made on a copy and handed back through SetCurrentInfo, the same way other
      // changes reach a slot.
      ProfileInfo copy = *current;
      copy.PaperName = renamed;
      profiles_->SetCurrentInfo(copy, slot);
    }
  }
  return complete;
}

int SettingsDlgModel::Close() {
  platform::ProfileBatch batch(file_);  // one write of the file, under its lock
  // A profile file deleted meanwhile is written anew with everything.
  if (!platform::FileExists(file_)) {
    profiles_->Save(1);
    profiles_->SaveCurrentInfo();
    profiles_->WriteSaveFlag();
    papers_->Save(1);
  }
  // Comes after the rebuild above, so the working profile is what the slot holds in either case
  // when it is written.
  profiles_->SetCurrentInfo(working_, slot_);
  profiles_->WriteCurrentInfo(slot_);  // with every slot when the file counts fewer
  if (batch.Commit()) return 0;
  // 0 means success to the caller, so a failure that left errno at 0 is reported as EIO.
  return errno != 0 ? errno : EIO;
}
