// The job panel's logic.
#include "jobpanel/job_panel.h"

#include <algorithm>

#include "app/app_utils.h"
#include "app/file_naming.h"
#include "app/launch_job_manager.h"
#include "app/message_service.h"
#include "app/save_files.h"
#include "app/settings_guard.h"
#include "job/app_launch.h"
#include "job/job_window.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "settings/scan_param.h"
#include "settings/setting_texts.h"
#include "settings/settings_text.h"

namespace {
// Holds the job panel's state and moves it between the control values, the job and profile records
// in memory for ten slots, and the settings files. Showing a slot fills the controls from its
// records; a changed selection, or the name field losing focus, writes the controls back into the
// records and redraws the button; a commit checks the records and saves them. A slot the files
// refused stays listed and is tried again later. Results run through it as codes: 0 is done, -1
// refused, and 2 a missing record or store, on which the handlers end the application.
constexpr const char* kGeneralErrorText = "異常が発生しました。常駐監視アプリケーションを終了します。";
constexpr const char* kEnterNameText = "登録名を入力してください。";
constexpr const char* kNotStoredText = "設定情報の保存に失敗しました。";
constexpr const char* kFolderTooLongText = "指定したフォルダのパスが長すぎます。";
// Compared with the size of the CP932 text, so it counts bytes: a double-byte character takes two
// of them.
constexpr size_t kMaxFolderChars = 186;
// The resolution list from top to bottom.
constexpr const char* kResolutionItems[] = {"100dpi", "150dpi", "200dpi", "300dpi", "600dpi"};

constexpr int kExpandedIds[] = {IDC_NAME_LABEL, IDC_NAME, IDC_START_LABEL, IDC_START, IDC_RESET, IDC_HELP};
constexpr int kAppIds[] = {IDC_APP_LABEL, IDC_APP, IDC_APP_EDIT};
constexpr int kSaveIds[] = {IDC_SCAN_GROUP, IDC_SCANTYPE_LABEL, IDC_SIMPLEX, IDC_DUPLEX, IDC_MERGE,
                            IDC_PAPER_LABEL, IDC_PAPER, IDC_MODE_LABEL, IDC_MODE, IDC_RES_LABEL,
                            IDC_RES, IDC_SCAN_SETTINGS, IDC_SAVE_GROUP, IDC_FORMAT_LABEL, IDC_FORMAT};
// Kept apart from the save controls because these also go off when the folder is not editable, as
// for start type 1 with a built-in application.
constexpr int kFolderIds[] = {IDC_FOLDER_LABEL, IDC_FOLDER, IDC_BROWSE, IDC_SAMPLE_LABEL, IDC_SAMPLE, IDC_NAMING};
constexpr int kQualityIds[] = {IDC_QUALITY_LABEL, IDC_QUALITY_LOW, IDC_QUALITY_HIGH, IDC_QUALITY, IDC_SCALE1,
                               IDC_SCALE2, IDC_SCALE3, IDC_SCALE4, IDC_SCALE5, IDC_SCALE6};

// The window's modal counter and flag raised while a dialog of the panel is open.
class ModalScope {
 public:
  // Tied to the scope, so that the early returns of the dialog handlers lower the counter and the
  // flag too.
  explicit ModalScope(PageOutputHost& host) : host_(host) {
    host_.ModalCount++;
    host_.ModalOpen = 1;
  }
  ~ModalScope() {
    host_.ModalOpen = 0;
    host_.ModalCount--;
  }

 private:
  PageOutputHost& host_;
};

// An empty text counts as blank. The search goes by single bytes, so the double-byte space of
// CP932 does not match.
bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}
}  // namespace

// The codes in list order; FormatIndex is a position in this list and not a code. Position 2 is
// code 4 in mode 0 but code 3 in mode 1. An unknown mode gives an empty list, which
// FillFileFormatList reports as -1.
std::vector<int> FormatsForScanMode(int scanMode) {
  switch (scanMode) {
    case 0: return {0, 2, 4, 5, 7, 8};
    case 1: return {0, 2, 3, 4, 5, 6, 7, 8};
    case 2:
    case 3: return {0, 2, 3, 4, 5, 7, 8};
    default: return {};
  }
}

std::string FileFormatText(int code) {
  CLaunchJobInfo job;
  job.FileFormat = code;
  return job.GetFileFormatText();
}

const char* GetScanTypeShortText(int type) { return type == 1 ? "両面" : type == 2 ? "合成" : "片面"; }

// Modes other than 0, 2 and 3 read as gray, so UpdateJobButtonFace sorts out the values from 4 up
// before it calls this.
const char* GetScanModeShortText(int mode) {
  return mode == 0 ? "白黒" : mode == 2 ? "カラー" : mode == 3 ? "自動" : "グレー";
}

// Entries without a name are skipped, so an index in the result need not be the entry's position
// in the file.
std::vector<std::string> ReadApplicationNames(const std::string& file) {
  std::vector<std::string> names;
  const int count = ReadProfileInt(file, "ListCount", "Count", 0);
  for (int position : ListPositions(file, "APP_DATA", count)) {
    std::string name = ReadProfileText(file, "APP_DATA", std::to_string(position), "", 260);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

CJobPanel::CJobPanel(JobWindow& window) : window_(window) {}

// Looks the id up without adding it: a control that was never set counts as disabled.
bool CJobPanel::Enabled(int id) const {
  auto it = enabled_.find(id);
  return it != enabled_.end() && it->second;
}

int CJobPanel::Message(int type, const std::string& text) { return window_.Host.ShowMessage(type, text); }

// Has no effect while ShowJobSlot fills the controls, so showing a slot does not count as editing
// it.
void CJobPanel::MarkChanged() {
  if (Loading) return;
  JobChanged = true;
  NoteEditStart(window_.SelectJob);
}

// Copies the slot's records as they are before the edit. A slot noted already is left alone: a
// second edit before the save still started from the first copy, and a later one would take half
// the edit for the start.
void CJobPanel::NoteEditStart(int slot) {
  if (pendingEdits_.count(slot) || !window_.Host.Jobs || !window_.Host.Profiles) return;
  CLaunchJobInfo* job = window_.Host.Jobs->GetJob(slot);
  ProfileInfo* profile = window_.Host.Profiles->GetCurrentInfo(slot);
  if (!job || !profile) return;
  PendingSlotEdit& edit = pendingEdits_[slot];
  // Both sides start equal; CommitJobPanel fills in the edited side once the records hold the
  // edit.
  edit.job = edit.editedJob = *job;
  edit.profile = edit.editedProfile = *profile;
}

void CJobPanel::FatalEnd() {
  Message(MB_OK, kGeneralErrorText);
  window_.EndApplication();
}

// Turns the list position into a format code; -1, for a position outside the list, matches no
// code.
int CJobPanel::SelectedFormat() const {
  return FormatIndex >= 0 && FormatIndex < int(Formats.size()) ? Formats[FormatIndex] : -1;
}

int CJobPanel::FillApplicationList() {
  if (!window_.Host.Jobs) return -1;
  Apps = ReadApplicationNames(window_.Host.Jobs->FileName);
  // Keeps the row, not the name: with three names left, 5 becomes 2 and -1 becomes 0.
  // OnEditApplications looks the job's name up again afterwards.
  AppIndex = Apps.empty() ? -1 : std::min(std::max(AppIndex, 0), int(Apps.size()) - 1);
  return 0;
}

int CJobPanel::FillPaperSizeList() {
  PaperTexts.clear();
  if (!window_.Papers) return -1;
  for (const PaperSizeInfo* paper : window_.Papers->PaperList) {
    if (!paper) return -1;
    PaperTexts.push_back(CPaperSizeManager::GetDisplayText(*paper));
  }
  PaperIndex = PaperTexts.empty() ? -1 : std::min(std::max(PaperIndex, 0), int(PaperTexts.size()) - 1);
  return 0;
}

int CJobPanel::FillFileFormatList(int scanMode) {
  // The code is noted before the list changes, since a position means something else in the new
  // one. Going from mode 1 to mode 0, code 5 moves from position 4 to 3, while codes 3 and 6 are
  // not offered there and fall back to position 0.
  const int noted = SelectedFormat();
  Formats = FormatsForScanMode(scanMode);
  if (Formats.empty()) {
    FormatIndex = -1;
    return -1;
  }
  auto it = std::find(Formats.begin(), Formats.end(), noted);
  FormatIndex = it == Formats.end() ? 0 : int(it - Formats.begin());
  return 0;
}

// A code the current list does not offer becomes FILE_FORMAT_BMP, failing that the first row, and
// -1 when the list is empty. The list must therefore be filled for the right scan mode first.
void CJobPanel::SelectFileFormat(int code) {
  auto it = std::find(Formats.begin(), Formats.end(), code);
  if (it == Formats.end()) it = std::find(Formats.begin(), Formats.end(), FILE_FORMAT_BMP);
  FormatIndex = it != Formats.end() ? int(it - Formats.begin()) : Formats.empty() ? -1 : 0;
}

// Start type 0 switches the application controls off, 2 the save controls, and 1 leaves both on. A
// collapsed panel switches off every group, whatever the start type.
void CJobPanel::EnablePanelControls(int startType, bool expanded, bool folderEditable) {
  const bool save = expanded && startType != 2;
  const bool app = expanded && startType != 0;
  for (int id : kExpandedIds) enabled_[id] = expanded;
  for (int id : kAppIds) enabled_[id] = app;
  for (int id : kSaveIds) enabled_[id] = save;
  for (int id : kFolderIds) enabled_[id] = save && folderEditable;
  EnableQualityControls(save);
}

void CJobPanel::EnableQualityControls(bool enable) {
  const int format = SelectedFormat();
  // Depends on the ScanMode, StartType and FormatIndex members, so callers set these first.
  // Quality applies to format codes 0 to 3 and not to scan mode 0.
  const bool on = enable && ScanMode != 0 && StartType != 2 && format >= 0 && format <= 3;
  for (int id : kQualityIds) enabled_[id] = on;
  // Switching off also changes the value: a Compress of 4 becomes 2 and does not come back when
  // the controls are enabled again.
  if (!on && Compress != 2) Compress = 2;
}

// Fills the panel from the slot's profile and then its job. Loading is lowered only when both
// worked; after a failure it stays raised and MarkChanged notes nothing until a slot has been
// shown.
int CJobPanel::ShowJobSlot(int slot) {
  Loading = true;
  int result = ShowProfile(slot);
  if (result == 0) result = ShowJob(slot);
  if (result == 0) {
    Loading = false;
    // ApplyPanelToSlot compares with this, so that the controls are written back only to the slot
    // they came from.
    shownSlot_ = slot;
  }
  Refresh();
  return result;
}

int CJobPanel::ShowProfile(int slot) {
  ProfileInfo* profile = window_.Host.Profiles ? window_.Host.Profiles->GetCurrentInfo(slot) : nullptr;
  if (!profile) return 2;
  ScanType = profile->ScanType == 1 || profile->ScanType == 2 ? profile->ScanType : 0;
  if (PaperTexts.empty() || !window_.Papers) return -1;
  // A paper name that is not in the list shows the first row.
  PaperIndex = 0;
  for (size_t n = 0; n < PaperTexts.size(); ++n)
    if (window_.Papers->GetNameFromText(PaperTexts[n]) == profile->PaperName) {
      PaperIndex = int(n);
      break;
    }
  // Checked before ScanMode is assigned, so an invalid mode leaves the panel's old one in place.
  if (profile->ScanMode < 0 || profile->ScanMode > 3) return -1;
  ScanMode = profile->ScanMode;
  const std::string resolution = GetResolutionText(*profile);
  // A resolution text outside the list shows as the first row, 100dpi.
  ResolutionPos = 0;
  for (int n = 0; n < 5; ++n)
    if (resolution == kResolutionItems[n]) ResolutionPos = n;
  return 0;
}

int CJobPanel::ShowJob(int slot) {
  CLaunchJobInfo* job = window_.Host.Jobs ? window_.Host.Jobs->GetJob(slot) : nullptr;
  if (!job) return 2;
  Name = job->SetName;
  // The value OnChangeJobName goes back to when it refuses a text.
  LastJobName = Name;
  StartType = job->GetStartUp();
  AppIndex = 0;
  for (size_t n = 0; n < Apps.size(); ++n)
    if (Apps[n] == job->GetApplicationName()) {
      AppIndex = int(n);
      break;
    }
  // The search leaves 0 for a name it did not find; with no names at all there is no row 0 to
  // select.
  if (Apps.empty()) AppIndex = -1;
  Folder = platform::Utf8ToCp932(job->GetExpandedFolder());
  LastSaveFolder = job->GetFolderPath();
  ShowFileNameSample(slot);
  ProfileInfo* profile = window_.Host.Profiles ? window_.Host.Profiles->GetCurrentInfo(slot) : nullptr;
  if (!profile) return 2;
  // The list has to be that of the profile's scan mode before the job's code is looked up in it.
  FillFileFormatList(profile->ScanMode);
  SelectFileFormat(job->FileFormat);
  Compress = job->Compress >= 0 && job->Compress <= 4 ? job->Compress : 2;
  // Comes last because it reads the selected format and may reset the Compress value set just
  // above.
  EnablePanelControls(StartType, Expanded, !(job->StartUp == 1 && job->IsBuiltInApp));
  return 0;
}

void CJobPanel::ShowFileNameSample(int slot) {
  CLaunchJobInfo* job = window_.Host.Jobs ? window_.Host.Jobs->GetJob(slot) : nullptr;
  Sample = job ? MakeFileNameExample(job) : std::string();
}

// Writes the controls into the slot's records in memory, without checking name or folder and
// without touching the files; CommitJobPanel does those parts.
int CJobPanel::ApplyPanelToSlot(int slot) {
  CLaunchJobInfo* current = window_.Host.Jobs ? window_.Host.Jobs->GetJob(slot) : nullptr;
  ProfileInfo* currentProfile = window_.Host.Profiles ? window_.Host.Profiles->GetCurrentInfo(slot) : nullptr;
  if (!current || !currentProfile) return 2;
  // Controls filled from another slot (a selection moved while collapsed)
  // would overwrite this one: nothing to apply.
  if (slot != shownSlot_) return 0;
  // The edits go into a copy, so when the application's path cannot be found the record keeps what
  // it had.
  CLaunchJobInfo job = *current;
  std::string path;
  if (int r = PanelIntoJob(job, &path)) return r;
  StoreProfilePart(slot);
  window_.Host.Jobs->SetJob(job, slot);
  window_.Host.Jobs->GetJob(slot)->SetApplicationPath(path);
  return 0;
}

// Copies the controls into the given job and looks up its application's path. The save folder is
// left out: StoreJobPart puts it in and checks it.
int CJobPanel::PanelIntoJob(CLaunchJobInfo& job, std::string* path) {
  job.SetName = Name;
  job.StartUp = StartType;
  // Without a list to choose from (none could be read) the job keeps its own.
  if (AppIndex >= 0 && AppIndex < int(Apps.size())) job.SetApplicationName(Apps[AppIndex]);
  // The lookup uses the name set just above, or the job's own when no row is selected.
  if (int r = GetAppPath(job.GetApplicationName(), path)) return r;
  job.SetApplicationPath(*path);
  job.FileFormat = SelectedFormat();
  job.Compress = Compress;
  return 0;
}

// The panel is applied to the window's selected slot, while the face drawn is that of the slot
// passed in; the two may differ, as when all ten buttons are redrawn.
int CJobPanel::RefreshJobButton(int slot, bool selected) {
  const int result = ApplyPanelToSlot(window_.SelectJob);
  if (result == -1) {
    // Unchecking first matters when both are the same slot: the selected button still ends up
    // checked.
    CheckJobButton(slot, false);
    CheckJobButton(window_.SelectJob, true);
    return -1;
  }
  if (result == 2) return 2;
  if (int r = UpdateJobButtonFace(slot)) return r;
  SetJobButtonSelected(slot, selected);
  return 0;
}

// A profile whose paper name is unknown counts as a missing record and gives 2, so paper names
// have to be remapped before the buttons are drawn.
int CJobPanel::UpdateJobButtonFace(int slot) {
  CLaunchJobInfo* job = window_.Host.Jobs ? window_.Host.Jobs->GetJob(slot) : nullptr;
  ProfileInfo* profile = window_.Host.Profiles ? window_.Host.Profiles->GetCurrentInfo(slot) : nullptr;
  const PaperSizeInfo* paper = profile && window_.Papers ? window_.Papers->FindPaperSize(profile->PaperName) : nullptr;
  if (!job || !profile || !paper) return 2;
  JobFaceTexts texts;
  texts[0] = std::to_string(job->JobNumber) + ".";
  texts[1] = job->SetName;
  const int startUp = job->GetStartUp();
  // With start type 2 the scan and format lines stay empty and only number and name are shown.
  if (startUp != 2) {
    texts[2] = SettingsText(GetScanTypeShortText(profile->ScanType));
    texts[3] = paper->Name;
    texts[4] = SettingsText(profile->ScanMode >= 4 ? "白黒" : GetScanModeShortText(profile->ScanMode));
    texts[5] = GetResolutionText(*profile);
    texts[6] = job->GetFileFormatText();
  }
  AppInfo app;
  LoadAppInfo(window_.Host.Jobs->FileName, job->GetApplicationName(), &app);
  // Start type 0 shows the folder whatever the application is; otherwise AppStartingType 5 chooses
  // mail.
  const int icon = startUp == 0 ? JOB_ICON_FOLDER : app.AppStartingType == 5 ? JOB_ICON_MAIL : JOB_ICON_APP;
  DrawJobButtonFace(slot, texts, icon, job->GetApplicationPath());
  return 0;
}

// The committing counterpart of ApplyPanelToSlot: it refuses an empty name and checks the save
// folder. It works directly on the stored record, so that CheckSaveFolder sees the job as it would
// be saved.
int CJobPanel::StoreJobPart(int slot) {
  CLaunchJobInfo* job = window_.Host.Jobs ? window_.Host.Jobs->GetJob(slot) : nullptr;
  if (!job) return 2;
  if (Name.empty()) return -1;
  std::string path;
  if (int r = PanelIntoJob(*job, &path)) return r;
  const std::string kept = job->AceFoldarPath;
  job->AceFoldarPath = Folder;
  if (int r = CheckSaveFolder(job, window_.Host)) {
    // A refused folder is taken out of the record again; the panel keeps the typed text, and the
    // focus goes there to correct it.
    job->AceFoldarPath = kept;
    Focus(IDC_FOLDER);
    return r;
  }
  CLaunchJobInfo copy = *job;
  window_.Host.Jobs->SetJob(copy, slot);
  job->SetApplicationPath(path);
  return 0;
}

int CJobPanel::StoreProfilePart(int slot) {
  ProfileInfo* current = window_.Host.Profiles ? window_.Host.Profiles->GetCurrentInfo(slot) : nullptr;
  if (!current) return 2;
  ProfileInfo profile = *current;
  profile.ScanType = ScanType;
  // Without a valid row the profile keeps the paper it had.
  if (window_.Papers && PaperIndex >= 0 && PaperIndex < int(PaperTexts.size()))
    profile.PaperName = window_.Papers->GetNameFromText(PaperTexts[PaperIndex]);
  profile.ScanMode = ScanMode;
  profile.Resolution = ResolutionIndexFromListPosition(ResolutionPos);
  profile.Type = PROFILE_TYPE_NOT_STORED;
  window_.Host.Profiles->SetCurrentInfo(profile, slot);
  return 0;
}

// Takes the selected slot from the panel through the records to the files: name check, records,
// application check, save, button face. The slot passed in only names the button to uncheck on a
// refusal and the slot to show again after the application check.
int CJobPanel::CommitJobPanel(int slot) {
  if (Name.empty() || IsBlank(Name)) {
    Message(MB_OK, kEnterNameText);
    // A name of nothing but blanks is emptied, so the user starts from a clear field.
    if (!Name.empty()) {
      Name.clear();
      Refresh();
    }
    Focus(IDC_NAME);
    return -1;
  }
  if (!window_.Host.Jobs || !window_.Host.Profiles || !window_.Papers) {
    Message(MB_OK, kGeneralErrorText);
    return 2;
  }
  const int selected = window_.SelectJob;
  // Has to run before the records change below; it does nothing when MarkChanged has noted the
  // slot already.
  NoteEditStart(selected);
  int result = StoreJobPart(selected);
  if (result == 0) result = StoreProfilePart(selected);
  if (result == -1) {
    CheckJobButton(slot, false);
    CheckJobButton(selected, true);
    return -1;
  }
  if (result == 2) {
    Message(MB_OK, kGeneralErrorText);
    return 2;
  }
  if (result != 0) return result;
  window_.Host.ModalCount++;
  const int check = CheckJobForApp(window_.Host.Jobs->GetJob(selected), window_.Host.Profiles->GetCurrentInfo(selected));
  window_.Host.ModalCount--;
  // On 2 the commit stops before the slot is listed for saving; on 1 the panel is filled again
  // from the records.
  if (check == 2) return -1;
  if (check == 1) ShowJobSlot(slot);
  // A slot whose files did not take it (the lock held elsewhere, a file
  // that cannot be read or written) is said so, with the file and why; its
  // edit stays in memory and pending, and the next commit writes it, with
  // every other slot still pending.
  UnstoredSlots.insert(selected);
  // The edit as committed, beside what it started from: a read of the files
  // that failed meanwhile is made good by applying it onto what they hold
  // (RebuildAfterReadFailure), never by writing memory whole.
  if (auto it = pendingEdits_.find(selected); it != pendingEdits_.end()) {
    it->second.editedJob = *window_.Host.Jobs->GetJob(selected);
    it->second.editedProfile = *window_.Host.Profiles->GetCurrentInfo(selected);
  }
  // Files that refused the slot have been reported and still give 0 here, so the commit goes on
  // and draws the button; only a 2 stops it.
  if (const int saved = StoreUnstoredSlots()) return saved;
  const int face = UpdateJobButtonFace(selected);
  if (face == -1) return -1;
  if (face == 2) {
    Message(MB_OK, kGeneralErrorText);
    return 2;
  }
  return 0;
}

// Tries to save each listed slot and takes it off the list when that worked. When a settings file
// could not be read earlier, the pending edits are first applied onto what the files hold now.
int CJobPanel::StoreUnstoredSlots() {
  SettingsWriteFailure failure;
  bool failed = false;
  // A copy, because slots are erased from the set while the loop below runs.
  const std::set<int> pending = UnstoredSlots;
  // Slots pending since before a failed read of a settings file are
  // written onto what the file holds, once it can be read again.
  for (auto it = pendingEdits_.begin(); it != pendingEdits_.end();) {
    // A noted start is still needed while its slot waits for saving or is the selected one with an
    // edit in progress; the rest are dropped, so that the next edit notes a fresh start.
    const bool open = UnstoredSlots.count(it->first) || (JobChanged && it->first == window_.SelectJob);
    it = open ? std::next(it) : pendingEdits_.erase(it);
  }
  const bool readFailed = (window_.Host.Jobs && platform::ProfileReadFailure(window_.Host.Jobs->FileName) != 0) ||
                          (window_.Host.Profiles && platform::ProfileReadFailure(window_.Host.Profiles->FileName) != 0);
  if (readFailed && !pending.empty()) {
    // A pending slot whose edit has no recorded start is kept whole.
    for (int s : pending) {
      if (pendingEdits_.count(s)) continue;
      NoteEditStart(s);
      // The start noted just now already contains the edit, so it is marked as not being a true
      // start.
      if (auto it = pendingEdits_.find(s); it != pendingEdits_.end()) it->second.started = false;
    }
    if (!RebuildAfterReadFailure(window_.Host.Jobs, window_.Host.Profiles, window_.Papers, pendingEdits_, &failure)) {
      Message(MB_OK | MB_ICONERROR, std::string(kNotStoredText) + "\r\n" + failure.file + "\r\n" +
                                        SettingsWriteProblem(failure.file, failure.error));
      // Nothing has been saved or taken off the list, so the next call begins again with the same
      // slots.
      return 0;
    }
    // The panel and the buttons show what the files hold now.
    FillApplicationList();
    FillPaperSizeList();
    for (int s = 0; s < 10; ++s) UpdateJobButtonFace(s);
    if (Expanded) ShowJobSlot(window_.SelectJob);
  }
  for (int s : pending) {
    SettingsWriteFailure slotFailure;
    const int saved = SaveJobSlot(s, window_.Host.Jobs, window_.Host.Profiles, window_.Papers, &slotFailure);
    if (saved == 2) return 2;
    if (saved == 0) {
      // Both go together: once the files hold the slot, the next edit starts from the saved state.
      UnstoredSlots.erase(s);
      pendingEdits_.erase(s);
    } else if (!failed) {
      // Only the first failure is kept, so several refused slots give one message; all of them
      // stay listed.
      failure = slotFailure;
      failed = true;
    }
  }
  if (failed)
    Message(MB_OK | MB_ICONERROR, std::string(kNotStoredText) + "\r\n" + failure.file + "\r\n" +
                                      SettingsWriteProblem(failure.file, failure.error));
  return 0;
}

// One line per waiting slot in ascending order, counted from 1 as the user sees them: slot 2 gives
// "  3. " and the name. Names are held in CP932 and converted here.
std::string CJobPanel::UnstoredJobLines() const {
  std::string lines;
  for (int slot : UnstoredSlots) {
    const CLaunchJobInfo* job = window_.Host.Jobs ? window_.Host.Jobs->GetJob(slot) : nullptr;
    const std::string name = job ? platform::Cp932ToUtf8(job->SetName) : std::string();
    lines += "  " + std::to_string(slot + 1) + ". " + name + "\n";
  }
  return lines;
}

int CJobPanel::CommitPending() {
  // The commit ends in StoreUnstoredSlots as well, so this way also retries the slots left from
  // earlier.
  if (JobChanged) return CommitJobPanel(window_.SelectJob);
  return StoreUnstoredSlots();
}

// Moves the selection. With the panel expanded the old slot is committed first, and a refusal
// returns before the selection has changed. With it collapsed the controls are not refilled, which
// is why ApplyPanelToSlot compares its slot with the one shown.
int CJobPanel::SelectJob(int slot) {
  if (Expanded) {
    if (EditPending()) {
      if (int r = CommitPending()) return r;
    }
    JobChanged = false;
    ShowJobSlot(slot);
  }
  if (slot != window_.SelectJob) {
    SetJobButtonSelected(window_.SelectJob, false);
    CheckJobButton(window_.SelectJob, false);
    SetJobButtonSelected(slot, true);
    CheckJobButton(slot, true);
  }
  // Set last: the commit and the button changes above still need the old selection.
  window_.SelectJob = slot;
  return 0;
}

int CJobPanel::NormalizeCurrentProfile() {
  ProfileInfo* profile = window_.Host.Profiles ? window_.Host.Profiles->GetCurrentInfo(window_.SelectJob) : nullptr;
  if (!profile) return 2;
  // Only this text decides: when it is empty the run is refused with -1.
  if (GetColorShiftCorrectText(*profile).empty()) return -1;
  GetRemoveMoireText(*profile);
  ProfileInfo copy = *profile;
  window_.Host.Profiles->SetCurrentInfo(copy, window_.SelectJob);
  return 0;
}

int CJobPanel::ResetJobSlot(int slot) {
  if (!window_.Host.Jobs || !window_.Host.Profiles) return -1;
  window_.Host.Jobs->ResetJob(slot);
  if (ShowJob(slot) == -1) return -1;
  window_.Host.Profiles->ReloadCurrentInfo(slot);
  // Shown a second time because the format list follows the scan mode of the profile reloaded just
  // above.
  return ShowJobSlot(slot);
}

// Carries the jobs over to a changed application list: first the renames, then a replacement for
// names that are gone, then paths that have moved.
int CJobPanel::RemapJobApplications(const std::string* oldNames, const std::string* newNames, int count) {
  if ((count > 0 && (!oldNames || !newNames)) || !window_.Host.Jobs) return -1;
  CLaunchJobManager& jobs = *window_.Host.Jobs;
  for (int slot = 0; slot < 10; ++slot) {
    CLaunchJobInfo* job = jobs.GetJob(slot);
    if (!job) break;
    for (int n = 0; n < count; ++n) {
      if (job->GetApplicationName() != oldNames[n]) continue;
      CLaunchJobInfo copy = *job;
      copy.SetApplicationName(newNames[n]);
      jobs.SetJob(copy, slot);
      // One rename per job: with A to B and B to C in the list, a job on A has to stop at B.
      break;
    }
    std::string path;
    if (std::find(Apps.begin(), Apps.end(), job->GetApplicationName()) == Apps.end()) {
      // With an empty list the job keeps what it had.
      if (Apps.empty()) continue;
      CLaunchJobInfo copy = *job;
      // A job whose application has gone moves to the first one in the list and is saved at once.
      copy.SetApplicationName(Apps.front());
      jobs.SetJob(copy, slot);
      GetAppPath(Apps.front(), &path);
      job->SetApplicationPath(path);
      jobs.SaveJob(slot);
    } else if (GetAppPath(job->GetApplicationName(), &path) == 0 && path != job->GetApplicationPath()) {
      // A changed path is only corrected in memory.
      job->SetApplicationPath(path);
    }
  }
  return 0;
}

int CJobPanel::RemapSlotPaperSize(int slot) {
  CProfileManager* profiles = window_.Host.Profiles;
  ProfileInfo* profile = profiles ? profiles->GetCurrentInfo(slot) : nullptr;
  if (!profile) return 2;
  // Keeps the loop inside the name arrays whatever the count says.
  const int count = std::clamp(PaperRenameCount, 0, kPaperRenames);
  // A pending slot is written whole by its commit; a slot the file does
  // not take becomes pending.
  auto store = [&] {
    if (!UnstoredSlots.count(slot) && !profiles->WriteCurrentInfo(slot)) UnstoredSlots.insert(slot);
  };
  for (int n = 0; n < count; ++n) {
    if (profile->PaperName != PaperOldNames[n]) continue;
    profile->PaperName = PaperNewNames[n];
    store();
    // As with applications, one rename per slot, so a chain of renames is not followed.
    break;
  }
  if (!window_.Papers || PaperTexts.empty()) return 0;
  for (const std::string& text : PaperTexts)
    if (window_.Papers->GetNameFromText(text) == profile->PaperName) return 0;
  // A paper that no longer exists under any name is replaced by the first in the list, since a
  // button face cannot be drawn without a known paper.
  profile->PaperName = window_.Papers->GetNameFromText(PaperTexts.front());
  store();
  return 0;
}

void CJobPanel::OnEditApplications() {
  ModalScope modal(window_.Host);
  MarkChanged();
  CLaunchJobInfo* job = window_.Host.Jobs ? window_.Host.Jobs->GetJob(window_.SelectJob) : nullptr;
  if (!job) return FatalEnd();
  // The list dialog opens on the application chosen in the panel, so the record has to have it
  // first.
  if (AppIndex >= 0 && AppIndex < int(Apps.size())) job->SetApplicationName(Apps[AppIndex]);
  std::vector<std::string> oldNames, newNames;
  if (OpenApplicationList(job->GetApplicationName(), &oldNames, &newNames) != IDOK) return;
  if (FillApplicationList() == -1) return FatalEnd();
  // Old and new names are matched by position, so only the rows both lists have can form a pair.
  const int count = int(std::min(oldNames.size(), newNames.size()));
  if (RemapJobApplications(oldNames.data(), newNames.data(), count) == -1) return FatalEnd();
  job = window_.Host.Jobs->GetJob(window_.SelectJob);
  // The list may have been reordered, so the row is looked up by name.
  auto it = std::find(Apps.begin(), Apps.end(), job->GetApplicationName());
  if (it != Apps.end()) AppIndex = int(it - Apps.begin());
  for (int slot = 0; slot < 10; ++slot)
    if (slot != window_.SelectJob && UpdateJobButtonFace(slot) != 0) break;
  if (UpdateJobButtonFace(window_.SelectJob) == 0) SetJobButtonSelected(window_.SelectJob, true);
  Refresh();
}

void CJobPanel::OnScanSettings() {
  ModalScope modal(window_.Host);
  MarkChanged();
  const int selected = window_.SelectJob;
  CProfileManager* profiles = window_.Host.Profiles;
  if (!profiles || !window_.Papers || StoreProfilePart(selected) != 0) return FatalEnd();
  // The dialog opens on the slot's profile with the panel's edits, written
  // to the file first where the file takes it (else the dialog's close
  // stores it, or says why not). A dialog that did not open gets the file
  // back as it was, and the edits stay in memory.
  const ProfileInfo edited = *profiles->GetCurrentInfo(selected);
  const std::string file = profiles->GetFileName();
  std::string kept, written, now;
  const bool hadFile = platform::ReadWholeFile(file, &kept);
  // Read back to know exactly what the file held after this write; the restore below compares with
  // it.
  const bool stored = profiles->WriteCurrentInfo(selected) && platform::ReadWholeFile(file, &written);
  // The profiles of the slots still pending outlive the reload below.
  std::map<int, ProfileInfo> pending;
  for (int slot : UnstoredSlots)
    if (const ProfileInfo* profile = profiles->GetCurrentInfo(slot)) pending[slot] = *profile;
  ProfileInfo unstored;
  const int result = OpenScanSettings(selected, edited, &unstored);
  if (result == SCAN_SETTINGS_NOT_OPENED && stored && hadFile) {
    platform::ProfileLock lock(file);
    // Puts the old content back only while the file still holds what was written here. If
    // something else changed it meanwhile, that change stays. The lock covers both the comparison
    // and the write.
    if (lock.Error() == 0 && platform::ReadWholeFile(file, &now) && now == written && now != kept)
      platform::WriteFileAtomic(file, kept);
  }
  // What the dialog stored is read back; a file that cannot be read is not
  // (the stores keep what they hold). An edit the file does not hold stays.
  if (platform::ProfileReadError(file) == 0) {
    profiles->Load();
    window_.Papers->Load();
  }
  // Loading replaced the records, so the edits still waiting are put back. The selected slot is
  // left out when the dialog stored it, as the file then holds the newer profile.
  for (const auto& [slot, profile] : pending)
    if (slot != selected || result != SCAN_SETTINGS_STORED) profiles->SetCurrentInfo(profile, slot);
  if (result == SCAN_SETTINGS_NOT_OPENED) profiles->SetCurrentInfo(edited, selected);
  if (result == SCAN_SETTINGS_NOT_STORED) {
    profiles->SetCurrentInfo(unstored, selected);
    UnstoredSlots.insert(selected);
    // The dialog's edit is what a rebuild after a failed read applies.
    if (auto it = pendingEdits_.find(selected); it != pendingEdits_.end()) it->second.editedProfile = unstored;
  }
  FillPaperSizeList();
  ProfileInfo* profile = profiles->GetCurrentInfo(selected);
  // Compared before ShowProfile takes over the new mode, after which the difference could no
  // longer be seen; ShowProfile does not refill the format list.
  if (profile && profile->ScanMode != ScanMode) FillFileFormatList(profile->ScanMode);
  if (ShowProfile(selected) == 2) return FatalEnd();
  for (int slot = 0; slot < 10; ++slot) RemapSlotPaperSize(slot);
  // The renames are used up once all ten slots have had them; kept, they would be applied again
  // after the next dialog.
  for (int n = 0; n < kPaperRenames; ++n) PaperOldNames[n].clear(), PaperNewNames[n].clear();
  PaperRenameCount = 0;
  // The selected slot's paper may have been renamed just now: show it again
  // so that applying the panel below keeps it.
  ShowProfile(selected);
  // Each call applies the panel to the selected slot and draws one button, so renamed papers show
  // on all ten.
  for (int slot = 0; slot < 10; ++slot) RefreshJobButton(slot, slot == selected);
  Refresh();
}

void CJobPanel::OnFileNameSettings() {
  ModalScope modal(window_.Host);
  MarkChanged();
  CLaunchJobInfo* job = window_.Host.Jobs ? window_.Host.Jobs->GetJob(window_.SelectJob) : nullptr;
  if (!job) return FatalEnd();
  if (OpenFileNaming(job) != IDOK) return;
  CLaunchJobInfo copy = *job;
  window_.Host.Jobs->SetJob(copy, window_.SelectJob);
  ShowFileNameSample(window_.SelectJob);
  Refresh();
}

// Returns true when the text is refused and Name is back at the last accepted one. Only a leading
// space is refused: after "Scan", typing " Scan" gives "Scan" again. An empty text passes here and
// is stopped by CommitJobPanel, so the field can be cleared while typing.
bool CJobPanel::OnChangeJobName(const std::string& text) {
  MarkChanged();
  if (text.empty() || text[0] != ' ') {
    LastJobName = Name = text;
    return false;
  }
  Name = LastJobName;
  return true;
}

void CJobPanel::OnKillFocusJobName() {
  if (RefreshJobButton(window_.SelectJob, true) == 2) FatalEnd();
}

void CJobPanel::OnSelectStartType(int index) {
  MarkChanged();
  StartType = index;
  if (RefreshJobButton(window_.SelectJob, true) == 2) return FatalEnd();
  // Jobs needs no check here: without it RefreshJobButton would have given 2.
  CLaunchJobInfo* job = window_.Host.Jobs->GetJob(window_.SelectJob);
  EnablePanelControls(StartType, Expanded, !(StartType == 1 && job && job->IsBuiltInApp));
  Refresh();
}

void CJobPanel::OnSelectApplication(int index) {
  AppIndex = index;
  if (RefreshJobButton(window_.SelectJob, true) == 2) return FatalEnd();
  // Read after the panel has been applied, because the record's IsBuiltInApp decides whether the
  // folder controls stay on.
  CLaunchJobInfo* job = window_.Host.Jobs->GetJob(window_.SelectJob);
  EnablePanelControls(StartType, Expanded, !(StartType == 1 && job && job->IsBuiltInApp));
  MarkChanged();
  Refresh();
}

void CJobPanel::OnChangeScanSetting(int scanType, int paperIndex, int resolutionPos) {
  ScanType = scanType;
  PaperIndex = paperIndex;
  ResolutionPos = resolutionPos;
  if (RefreshJobButton(window_.SelectJob, true) == 2) return FatalEnd();
  MarkChanged();
}

void CJobPanel::OnSelectScanMode(int index) {
  ProfileInfo* profile = window_.Host.Profiles ? window_.Host.Profiles->GetCurrentInfo(window_.SelectJob) : nullptr;
  // Compares with the record, not with the panel, so choosing the mode the slot already has
  // changes nothing.
  if (profile && profile->ScanMode == index) return;
  ScanMode = index;
  FillFileFormatList(index);
  // Needs the new format list, as a format code above 3 switches quality off. The format control's
  // own state tells whether the save controls are on.
  EnableQualityControls(Enabled(IDC_FORMAT));
  if (RefreshJobButton(window_.SelectJob, true) == 2) return FatalEnd();
  MarkChanged();
  Refresh();
}

void CJobPanel::OnSelectFileFormat(int index) {
  FormatIndex = index;
  EnableQualityControls(Enabled(IDC_FORMAT));
  if (RefreshJobButton(window_.SelectJob, true) == 2) return FatalEnd();
  MarkChanged();
  Refresh();
}

// Works like OnChangeJobName. A typed folder stays in the panel until StoreJobPart has checked it.
bool CJobPanel::OnChangeSaveFolder(const std::string& text) {
  MarkChanged();
  if (text.empty() || text[0] != ' ') {
    LastSaveFolder = Folder = text;
    return false;
  }
  Folder = LastSaveFolder;
  return true;
}

void CJobPanel::OnHScroll(int action, int position) {
  MarkChanged();
  int value = Compress;
  switch (action) {
    case SCROLL_LINE_RIGHT:
    case SCROLL_PAGE_RIGHT: ++value; break;
    case SCROLL_LINE_LEFT:
    case SCROLL_PAGE_LEFT: --value; break;
    case SCROLL_THUMB: value = position; break;
    case SCROLL_FAR_LEFT: value = 0; break;
    case SCROLL_FAR_RIGHT: value = 4; break;
    default: break;
  }
  // Steps past either end stay there: one to the right of 4 is still 4, and a thumb position
  // outside 0 to 4 is brought inside.
  Compress = std::clamp(value, 0, 4);
  Refresh();
}

bool CJobPanel::OnFolderChosen(const std::string& path) {
  MarkChanged();
  // Converted before it is measured, since the limit applies to the stored form. A path that is
  // too long leaves record and panel as they were.
  const std::string text = platform::Utf8ToCp932(path);
  if (text.size() > kMaxFolderChars) {
    Message(MB_OK, kFolderTooLongText);
    return false;
  }
  // A chosen folder goes into the record at once, unlike a typed one.
  if (CLaunchJobInfo* job = window_.Host.Jobs ? window_.Host.Jobs->GetJob(window_.SelectJob) : nullptr)
    job->AceFoldarPath = text;
  LastSaveFolder = Folder = text;
  Refresh();
  return true;
}

void CJobPanel::OnInitializeJob() {
  MarkChanged();
  if (Message(MB_YESNO, "選択しているファンクションの設定を初期化しますか？") != IDYES) return;
  if (ResetJobSlot(window_.SelectJob) == 2) return FatalEnd();
  if (RefreshJobButton(window_.SelectJob, true) == 2) FatalEnd();
}

// Collapsing commits a pending edit first and is refused with false when the commit is. Expanding
// succeeds only when the selected slot can be shown.
bool CJobPanel::OnExpandPanel(bool expand) {
  if (!expand) {
    if (EditPending()) {
      const int r = CommitPending();
      if (r == -1) return false;
      if (r == 2) {
        window_.EndApplication();
        return false;
      }
      SetJobButtonSelected(window_.SelectJob, true);
      JobChanged = false;
    }
    Expanded = false;
    EnablePanelControls(StartType, false, false);
    Refresh();
    return true;
  }
  const int r = ShowJobSlot(window_.SelectJob);
  if (r == -1) return false;
  if (r == 2) {
    FatalEnd();
    return false;
  }
  Expanded = true;
  // The first call ran with Expanded still false, which switched the controls off and put Compress
  // at 2. This one reads the job again and enables what its start type allows.
  if (ShowJobSlot(window_.SelectJob) == -1) return false;
  Refresh();
  return true;
}

// Called before a run; false means that the run must not start. An open edit has to be committed
// completely, while slots left over from earlier do not hold the run up when the files refuse them
// again.
bool CJobPanel::PrepareRun() {
  if (!JobChanged) {
    // Slots stored on no earlier commit are tried again; the run goes on.
    if (!UnstoredSlots.empty() && StoreUnstoredSlots() == 2) {
      window_.EndApplication();
      return false;
    }
    return true;
  }
  int r = CommitJobPanel(window_.SelectJob);
  if (r == 2) window_.EndApplication();
  if (r != 0) return false;
  // Works on the record in memory, so it follows the commit that writes the panel into it.
  r = NormalizeCurrentProfile();
  if (r == 2) FatalEnd();
  if (r != 0) return false;
  SetJobButtonSelected(window_.SelectJob, true);
  // Stays set, unlike after CommitBeforeHide, so the next run or change of slot commits the panel
  // again.
  JobChanged = true;
  return true;
}

// Returns true at once when nothing is pending. After a refused commit JobChanged is left as it
// was, so an open edit is not forgotten.
bool CJobPanel::CommitBeforeHide() {
  if (!EditPending()) return true;
  const int r = CommitPending();
  if (r == 2) window_.EndApplication();
  if (r != 0) return false;
  SetJobButtonSelected(window_.SelectJob, true);
  JobChanged = false;
  return true;
}
