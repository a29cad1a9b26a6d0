// The main window's job panel without its widgets: what the panel's
// controls hold for the selected job slot (a job record of the job store
// with the slot's current profile and its paper size), the rules that
// enable them, the format lists by scan mode, and how edits flow into the
// records: at once into memory, into the settings files on commit. The
// controls are named by their dialog ids (1018 the name, 1102 the format
// list, ...); a view shows the state after each call (Refresh) and asks
// Enabled(id). Texts are code page 932 as in the records. The panel lives
// as long as the main window that lends it its stores.
#pragma once
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/launch_job_manager.h"

class CLaunchJobInfo;
class JobWindow;
struct ProfileInfo;

// Ids of the panel's controls.
enum JobPanelId {
  IDC_NAME_LABEL = 1131, IDC_NAME = 1018,
  IDC_START_LABEL = 1132, IDC_START = 1094,
  IDC_APP_LABEL = 1074, IDC_APP = 1044, IDC_APP_EDIT = 1096,
  IDC_SCAN_GROUP = 1091, IDC_SCANTYPE_LABEL = 1098, IDC_SIMPLEX = 1082, IDC_DUPLEX = 1026, IDC_MERGE = 1029,
  IDC_SCAN_SETTINGS = 1046, IDC_PAPER_LABEL = 1097, IDC_PAPER = 1095, IDC_MODE_LABEL = 1099, IDC_MODE = 1117,
  IDC_RES_LABEL = 1086, IDC_RES = 1100,
  IDC_SAVE_GROUP = 1062, IDC_FOLDER_LABEL = 1063, IDC_FOLDER = 1104, IDC_BROWSE = 1034,
  IDC_SAMPLE_LABEL = 1064, IDC_SAMPLE = 1035, IDC_NAMING = 1101, IDC_FORMAT_LABEL = 1065, IDC_FORMAT = 1102,
  IDC_QUALITY_LABEL = 1071, IDC_QUALITY_LOW = 1069, IDC_QUALITY_HIGH = 1070, IDC_QUALITY = 1043,
  IDC_SCALE1 = 1072, IDC_SCALE2 = 1075, IDC_SCALE3 = 1073, IDC_SCALE4 = 1076, IDC_SCALE5 = 1078, IDC_SCALE6 = 1077,
  IDC_RESET = 1015, IDC_HELP = 1116,
};

// The format codes the list offers for a scan mode, in list order.
std::vector<int> FormatsForScanMode(int scanMode);
// The format's text (code page 932); empty for an unknown code.
std::string FileFormatText(int code);
// The short texts of a job button's face.
const char* GetScanTypeShortText(int type);
const char* GetScanModeShortText(int mode);
// The registered application names of the settings file, in list order.
std::vector<std::string> ReadApplicationNames(const std::string& settingsFile);

// The icon a job button shows: the mail icon, the application's program, or
// the documents folder.
enum JobButtonIcon { JOB_ICON_FOLDER = 0, JOB_ICON_APP, JOB_ICON_MAIL };
using JobFaceTexts = std::array<std::string, 7>;

// Actions of the quality scroll bar.
enum QualityScroll { SCROLL_LINE_LEFT, SCROLL_LINE_RIGHT, SCROLL_PAGE_LEFT, SCROLL_PAGE_RIGHT, SCROLL_THUMB,
                     SCROLL_FAR_LEFT, SCROLL_FAR_RIGHT, SCROLL_END };

class CJobPanel {
 public:
  explicit CJobPanel(JobWindow& window);
  virtual ~CJobPanel() = default;

  // What the controls hold.
  std::string Name;                      // 1018
  int StartType = 0;                     // 1094
  std::vector<std::string> Apps;         // 1044
  int AppIndex = -1;
  int ScanType = 0;                      // 1082, 1026, 1029
  std::vector<std::string> PaperTexts;   // 1095
  int PaperIndex = -1;
  int ScanMode = -1;                     // 1117
  int ResolutionPos = -1;                // 1100: 100, 150, 200, 300, 600 dpi
  std::string Folder;                    // 1104
  std::string Sample;                    // 1035
  std::vector<int> Formats;              // 1102, the item data
  int FormatIndex = -1;
  int Compress = 2;                      // 1043, 0..4
  bool Enabled(int id) const;

  // Paper sizes renamed in the settings dialog (old and new names, the
  // pairs in use); applied to every slot after the dialog closes.
  static constexpr int kPaperRenames = 40;
  std::array<std::string, kPaperRenames> PaperOldNames, PaperNewNames;
  int PaperRenameCount = 0;

  bool Expanded = false;
  bool JobChanged = false;
  // Slots whose committed edit the settings files did not take: the next
  // commit writes them.
  std::set<int> UnstoredSlots;
  bool EditPending() const { return JobChanged || !UnstoredSlots.empty(); }
  // The jobs of UnstoredSlots, a line each ("3. 請求書", UTF-8); empty
  // when none is pending.
  std::string UnstoredJobLines() const;
  bool Loading = false;
  std::string LastJobName, LastSaveFolder;

  // Filling and showing.
  int FillApplicationList();
  int FillPaperSizeList();
  int FillFileFormatList(int scanMode);
  void SelectFileFormat(int code);
  int ShowJobSlot(int slot);
  int ShowProfile(int slot);
  int ShowJob(int slot);
  void ShowFileNameSample(int slot);
  void EnablePanelControls(int startType, bool expanded, bool folderEditable);
  void EnableQualityControls(bool enable);
  // The code of the selected format; -1 when none is selected.
  int SelectedFormat() const;

  // Edits into memory, commits into the files.
  int ApplyPanelToSlot(int slot);
  int RefreshJobButton(int slot, bool selected);
  int UpdateJobButtonFace(int slot);
  int StoreJobPart(int slot);
  int StoreProfilePart(int slot);
  int CommitJobPanel(int slot);
  // Writes the slots still pending (UnstoredSlots), saying which file did
  // not take them and why: 0, or 2 for a missing store.
  int StoreUnstoredSlots();
  // The commit of a pending edit: the panel's, or only the slots pending.
  int CommitPending();
  int SelectJob(int slot);
  int NormalizeCurrentProfile();
  int ResetJobSlot(int slot);
  // Jobs whose application was renamed take the new name; a job whose
  // application is no longer listed takes the list's first one (written to
  // the settings file). 0; -1 without tables (count > 0) or job store.
  int RemapJobApplications(const std::string* oldNames, const std::string* newNames, int count);
  // The slot's current profile follows a renamed paper size, and takes the
  // list's first paper when its own is gone (written to the profile file,
  // or left to the commit of a pending slot; a slot the file does not take
  // becomes pending). 0; 2 when the profile is missing.
  int RemapSlotPaperSize(int slot);

  // Handlers of the controls; a result of 2 has ended the program.
  // The name and folder answer true when a leading space was refused and
  // the text set back (the view then moves the caret one to the left).
  bool OnChangeJobName(const std::string& text);
  void OnKillFocusJobName();
  void OnSelectStartType(int index);
  void OnSelectApplication(int index);
  void OnChangeScanSetting(int scanType, int paperIndex, int resolutionPos);
  void OnSelectScanMode(int index);
  void OnSelectFileFormat(int index);
  bool OnChangeSaveFolder(const std::string& text);
  void OnHScroll(int action, int position);
  // The folder browser's choice: false (after the message) when too long.
  bool OnFolderChosen(const std::string& path);
  // The reset button: marks the panel changed, asks, and on yes resets
  // the slot to its default.
  void OnInitializeJob();
  // The application list, scan settings and file-naming buttons.
  void OnEditApplications();
  void OnScanSettings();
  void OnFileNameSettings();
  // Expand (true) or collapse: false when a refused commit keeps the mode.
  bool OnExpandPanel(bool expand);
  // Step one of the scan command: commits pending edits. False stops.
  bool PrepareRun();
  // Hiding the window, and the first step of the program's exit: commits
  // pending edits. False keeps the window shown (the exit is cancelled).
  bool CommitBeforeHide();

  // Hooks of the view.
  virtual void Refresh() {}
  virtual void Focus(int id) { (void)id; }
  virtual void CheckJobButton(int slot, bool checked) { (void)slot, (void)checked; }
  // The chosen (selected) face of a job button, or its normal face.
  virtual void SetJobButtonSelected(int slot, bool selected) { (void)slot, (void)selected; }
  virtual void DrawJobButtonFace(int slot, const JobFaceTexts& texts, int icon, const std::string& program) {
    (void)slot, (void)texts, (void)icon, (void)program;
  }
  // The check of a job against its application: 0 unchanged, 1 adapted, 2 cancelled.
  virtual int CheckJobForApp(CLaunchJobInfo* job, ProfileInfo* profile) {
    (void)job, (void)profile;
    return 0;
  }
  // The dialogs of the command buttons. The application list: IDOK or
  // IDCANCEL, the renames made in *oldNames/*newNames. The scan settings
  // of a slot (with the paper rename table). The file naming of a job:
  // IDOK when the record changed.
  virtual int OpenApplicationList(const std::string& selected, std::vector<std::string>* oldNames,
                                  std::vector<std::string>* newNames) {
    (void)selected, (void)oldNames, (void)newNames;
    return 2;
  }
  // The scan settings of a slot open on its profile as the panel holds it
  // (`current`); NOT_STORED: the dialog said why its close was not stored,
  // and *unstored holds the slot's profile as the dialog left it.
  enum ScanSettingsResult { SCAN_SETTINGS_NOT_OPENED = 0, SCAN_SETTINGS_STORED, SCAN_SETTINGS_NOT_STORED };
  virtual int OpenScanSettings(int slot, const ProfileInfo& current, ProfileInfo* unstored) {
    (void)slot, (void)current, (void)unstored;
    return SCAN_SETTINGS_NOT_OPENED;
  }
  virtual int OpenFileNaming(CLaunchJobInfo* job) {
    (void)job;
    return 2;
  }
  // The message boxes of the panel (UTF-8 text), under the window's counter.
  virtual int Message(int type, const std::string& text);

 protected:
  void MarkChanged();
  // The job part of the controls into a record (its application's path in *path).
  int PanelIntoJob(CLaunchJobInfo& job, std::string* path);
  // The general error message and the end of the program.
  void FatalEnd();
  // Keeps the slot's job and profile as an edit of it starts, until the
  // files take the edit.
  void NoteEditStart(int slot);
  JobWindow& window_;

 private:
  std::map<int, bool> enabled_;
  // Each pending slot's edit with the records it started from.
  std::map<int, PendingSlotEdit> pendingEdits_;
  // The slot the controls were last filled from (-1: none).
  int shownSlot_ = -1;
};
