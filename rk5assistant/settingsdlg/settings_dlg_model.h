// The settings dialog's logic for one job slot: its own profile and
// paper-size stores on the profile file, the working profile (a copy of
// the slot's current profile that the pages edit), the reset template, the
// working paper size, the summary of every setting and the dialog's own
// choices (scan type, paper, scan mode, resolution). Only Close() stores
// anything: the working profile becomes the slot's current profile; when
// the file does not take it, the caller keeps the working profile for a
// later store. Lives as long as the dialog.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "settingsdlg/paper_size_editor.h"

// The pages a change concerns (to be reloaded from the working profile).
enum SettingsPageBit { PAGE_BASIC = 1, PAGE_QUALITY = 2, PAGE_CROP = 4, PAGE_ALL = 7 };

// One row of the summary: label and value (code page 932).
struct SummaryRow {
  int id;
  std::string label;
  std::string value;
};

class SettingsDlgModel {
 public:
  // `current`, when given, is the slot's current profile as its caller
  // holds it (an edit the file may not hold yet); else the file's is used.
  SettingsDlgModel(std::string profileFile, int slot, PaperRenameList* renames = nullptr,
                   const ProfileInfo* current = nullptr);

  // Builds the stores and chooses the working profile; false (logged) when
  // a store cannot be made.
  bool Open();

  ProfileInfo& Working() { return working_; }
  const ProfileInfo& ResetTemplate() const { return resetTemplate_; }
  PaperSizeInfo& WorkingPaper() { return workingPaper_; }
  CProfileManager* Profiles() { return profiles_.get(); }
  CPaperSizeManager* Papers() { return papers_.get(); }
  PaperRenameList* Renames() { return renames_; }
  int Slot() const { return slot_; }

  // The paper list's texts in store order and the selected position.
  std::vector<std::string> PaperTexts() const;
  int PaperPosition() const { return paperPosition_; }
  // The resolution list's position (100 dpi first): 4 - Resolution.
  int ResolutionPosition() const;

  // The summary rows in order; the display texts correct the profile.
  std::vector<SummaryRow> Summary();

  // The dialog's choices; each answers the pages to reload (0: no change).
  int SetScanType(int type);
  int SetScanMode(int mode);
  int SetResolutionPosition(int position);
  int SelectPaper(int position);
  // "初期化": the reset template again, also as the slot's current profile
  // in memory.
  int ResetAll();
  // A page changed the working profile.
  void MarkChanged();
  // After the paper-size editor's OK: the list again and the renames in the
  // current profiles of every slot; false when the store lacks a slot.
  bool AfterPaperEditor();
  // Stores the working profile as the slot's current profile, in one write
  // of the file: 0, or the error that kept the file from taking it (the
  // lock held elsewhere, the file unreadable, the write's errno).
  int Close();
  const std::string& FileName() const { return file_; }

 private:
  void ReadProfileComboBox();
  void ReadPaperSizeComboBox(ProfileInfo& profile);
  void SelectPaperOf(ProfileInfo& profile);
  std::string RenamedPaper(const std::string& name) const;

  std::string file_;
  int slot_;
  PaperRenameList* renames_;
  bool haveCurrent_ = false;
  ProfileInfo current_;
  std::unique_ptr<CProfileManager> profiles_;
  std::unique_ptr<CPaperSizeManager> papers_;
  ProfileInfo working_, resetTemplate_;
  PaperSizeInfo workingPaper_;
  int paperPosition_ = -1;
};
