// The job panel's logic without widgets, on the settings files of a first
// run: the format list by scan mode, what the panel's states enable, and
// what apply, commit and a refused commit leave in the settings files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "app/message_service.h"
#include "app/tests/app_fixture.h"
#include "job/job_window.h"
#include "jobpanel/job_panel.h"
#include "platform/file_faults.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "settings/scan_param.h"
#include "settings/settings_text.h"
#include "settings/tests/default_profile_file.h"
#include "settings/tests/write_refusals.h"
#include "settingsdlg/settings_dlg_model.h"

namespace {

class PanelUnderTest : public CJobPanel {
 public:
  using CJobPanel::CJobPanel;
  int CheckJobForApp(CLaunchJobInfo*, ProfileInfo*) override { return checkAnswer; }
  void Focus(int id) override { focused = id; }
  void DrawJobButtonFace(int slot, const JobFaceTexts& texts, int icon, const std::string&) override {
    faces[slot] = texts;
    icons[slot] = icon;
  }
  int OpenApplicationList(const std::string& selected, std::vector<std::string>* oldNames,
                          std::vector<std::string>* newNames) override {
    opened = selected;
    *oldNames = appOld;
    *newNames = appNew;
    return dialogAnswer;
  }
  int OpenScanSettings(int slot, const ProfileInfo& current, ProfileInfo* unstored) override {
    opened = std::to_string(slot);
    if (settingsEdit) return RunSettingsDialog(slot, current, unstored);
    for (size_t n = 0; n < paperRenames.size(); ++n) {
      PaperOldNames[n] = paperRenames[n].first;
      PaperNewNames[n] = paperRenames[n].second;
    }
    PaperRenameCount = int(paperRenames.size());
    return dialogAnswer == IDOK ? SCAN_SETTINGS_STORED : SCAN_SETTINGS_NOT_OPENED;
  }
  // The settings dialog's logic as the dialog runs it: opened on the
  // slot's profile as the panel holds it, settingsEdit applied, closed.
  int RunSettingsDialog(int slot, const ProfileInfo& current, ProfileInfo* unstored) {
    SettingsDlgModel model(window_.Host.Profiles->GetFileName(), slot, nullptr, &current);
    if (!model.Open()) return SCAN_SETTINGS_NOT_OPENED;
    settingsShown = model.Working();
    settingsEdit(model);
    if (model.Close() == 0) return SCAN_SETTINGS_STORED;
    *unstored = model.Working();
    return SCAN_SETTINGS_NOT_STORED;
  }
  int OpenFileNaming(CLaunchJobInfo* job) override {
    if (dialogAnswer == IDOK) job->SaveFileName = "renamed";
    return dialogAnswer;
  }
  int checkAnswer = 0;
  int dialogAnswer = IDOK;
  std::function<void(SettingsDlgModel&)> settingsEdit;
  ProfileInfo settingsShown;  // the profile the settings dialog opened with
  std::string opened;
  std::vector<std::string> appOld, appNew;
  std::vector<std::pair<std::string, std::string>> paperRenames;
  int focused = 0;
  std::map<int, JobFaceTexts> faces;
  std::map<int, int> icons;
};

class JobPanelTest : public AppFolders {
 protected:
  void SetUp() override {
    AppFolders::SetUp();
    app_.ProgramFolder = P("program");
    app_.ProfileName = P("config/Rk5Assistant.ini");
    jobs_ = std::make_unique<CLaunchJobManager>(app_.ProfileName);
    ASSERT_EQ(jobs_->Load(), 0);
    ASSERT_TRUE(WriteDefaultProfileFile(P("config/Rk5AssistantProfile.ini")));
    profiles_ = std::make_unique<CProfileManager>(P("config/Rk5AssistantProfile.ini"));
    ASSERT_EQ(profiles_->Load(), 0);
    papers_ = std::make_unique<CPaperSizeManager>(P("config/Rk5AssistantProfile.ini"));
    papers_->Load();
    window_.Host.Jobs = jobs_.get();
    window_.Host.Profiles = profiles_.get();
    window_.Papers = papers_.get();
    panel_ = std::make_unique<PanelUnderTest>(window_);
    panel_->Expanded = true;
    ASSERT_EQ(panel_->FillApplicationList(), 0);
    ASSERT_EQ(panel_->FillPaperSizeList(), 0);
    ASSERT_EQ(panel_->SelectJob(2), 0);
  }
  std::string Settings() { return jobs_->FileName; }
  std::string ProfileFile() { return profiles_->FileName; }
  std::string Bytes(const std::string& file) {
    std::string bytes;
    platform::ReadWholeFile(file, &bytes);
    return bytes;
  }
  std::string WrittenPaper(int slot) {
    return ReadProfileText(ProfileFile(), profiles_->GetCurrentSectionName(slot), "PaperName", "", 4095);
  }
  int FormatIndexOf(int code) {
    for (size_t n = 0; n < panel_->Formats.size(); ++n)
      if (panel_->Formats[n] == code) return int(n);
    return -1;
  }

  CLaunchAppApp app_;
  std::unique_ptr<CLaunchJobManager> jobs_;
  std::unique_ptr<CProfileManager> profiles_;
  std::unique_ptr<CPaperSizeManager> papers_;
  JobWindow window_;
  std::unique_ptr<PanelUnderTest> panel_;
};

TEST_F(JobPanelTest, ScanModeChangesDropTheFormatsTheModeDoesNotOffer) {
  struct Case {
    int fromMode, format, toMode;
    std::vector<int> offered;
    int selected;
  };
  const std::vector<int> bw = {0, 2, 4, 5, 7, 8}, grey = {0, 2, 3, 4, 5, 6, 7, 8}, colour = {0, 2, 3, 4, 5, 7, 8};
  const Case cases[] = {
      {1, 3, 0, bw, 0},      // grey JPEG to black-and-white: JPEG and GIF go, the first item
      {1, 6, 0, bw, 0},      // GIF likewise
      {1, 6, 2, colour, 0},  // colour offers no GIF
      {1, 6, 3, colour, 0},  // nor does automatic
      {1, 7, 0, bw, 7},      // a format both offer stays
      {2, 3, 1, grey, 3},
      {3, 3, 0, bw, 0},
      {0, 8, 1, grey, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fromMode << "/" << c.format << " -> " << c.toMode);
    profiles_->GetCurrentInfo(2)->ScanMode = c.fromMode;
    jobs_->GetJob(2)->FileFormat = c.format;
    jobs_->GetJob(2)->Compress = 4;
    ASSERT_EQ(panel_->ShowJobSlot(2), 0);
    ASSERT_EQ(panel_->SelectedFormat(), c.format);
    panel_->OnSelectScanMode(c.toMode);
    EXPECT_EQ(panel_->Formats, c.offered);
    EXPECT_EQ(panel_->SelectedFormat(), c.selected);
    // The change reaches the records in memory at once.
    EXPECT_EQ(jobs_->GetJob(2)->FileFormat, c.selected);
    EXPECT_EQ(profiles_->GetCurrentInfo(2)->ScanMode, c.toMode);
    // Quality applies to PDF and JPEG outside black-and-white; elsewhere the slider rests at 2.
    const bool quality = c.toMode != 0 && c.selected <= 3, before = c.fromMode != 0 && c.format <= 3;
    EXPECT_EQ(panel_->Enabled(IDC_QUALITY), quality);
    EXPECT_EQ(panel_->Compress, quality && before ? 4 : 2);
  }
  // Code 1 is never offered, and GIF only in greyscale.
  for (int mode = 0; mode < 4; ++mode) {
    const std::vector<int> offered = FormatsForScanMode(mode);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), 1), 0);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), 6), mode == 1 ? 1 : 0);
  }
}

TEST_F(JobPanelTest, EachPanelStateEnablesWhatItUses) {
  struct Case {
    int startType;
    bool expanded, folderEditable;
    int scanMode, format;
    bool name, app, save, folder, quality;
  };
  const Case cases[] = {
      {0, true, true, 1, 3, true, false, true, true, true},     // save only: no application
      {1, true, true, 1, 0, true, true, true, true, true},      // save and start
      {1, true, false, 1, 0, true, true, true, false, true},    // a built-in application saves in the temporary folder
      {2, true, true, 1, 0, true, true, false, false, false},   // application only: nothing is scanned
      {0, false, true, 1, 0, false, false, false, false, false},  // collapsed
      {0, true, true, 0, 0, true, false, true, true, false},    // black-and-white has no quality
      {0, true, true, 1, 5, true, false, true, true, false},    // nor PNG
      {0, true, true, 1, 6, true, false, true, true, false},    // nor GIF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.startType << " expanded " << c.expanded << " mode "
                                    << c.scanMode << " format " << c.format);
    panel_->StartType = c.startType;
    panel_->ScanMode = c.scanMode;
    panel_->FillFileFormatList(c.scanMode);
    panel_->SelectFileFormat(c.format);
    panel_->EnablePanelControls(c.startType, c.expanded, c.folderEditable);
    for (int id : {IDC_NAME, IDC_START, IDC_RESET, IDC_HELP}) EXPECT_EQ(panel_->Enabled(id), c.name) << id;
    for (int id : {IDC_APP, IDC_APP_EDIT}) EXPECT_EQ(panel_->Enabled(id), c.app) << id;
    for (int id : {IDC_SIMPLEX, IDC_MERGE, IDC_PAPER, IDC_MODE, IDC_RES, IDC_SCAN_SETTINGS, IDC_FORMAT})
      EXPECT_EQ(panel_->Enabled(id), c.save) << id;
    for (int id : {IDC_FOLDER, IDC_BROWSE, IDC_SAMPLE, IDC_NAMING}) EXPECT_EQ(panel_->Enabled(id), c.folder) << id;
    for (int id : {IDC_QUALITY, IDC_QUALITY_LOW, IDC_SCALE6}) EXPECT_EQ(panel_->Enabled(id), c.quality) << id;
  }
  // Showing a job whose built-in application takes its files keeps its folder fixed.
  jobs_->GetJob(2)->StartUp = 1;
  jobs_->GetJob(2)->SetApplicationName(SettingsText("Filoquick"));
  ASSERT_EQ(panel_->ShowJobSlot(2), 0);
  EXPECT_TRUE(panel_->Enabled(IDC_APP));
  EXPECT_FALSE(panel_->Enabled(IDC_FOLDER));
}

TEST_F(JobPanelTest, CommitWritesTheEditedSlotIntoBothFiles) {
  const std::string folder = P("docs/scans");
  ASSERT_FALSE(std::filesystem::is_directory(folder));
  const std::string otherSlot = Bytes(Settings());
  panel_->OnChangeJobName(SettingsText("請求書"));
  panel_->OnSelectScanMode(1);
  panel_->OnSelectFileFormat(FormatIndexOf(3));
  panel_->OnHScroll(SCROLL_FAR_RIGHT, 0);
  panel_->OnChangeScanSetting(1, panel_->PaperIndex, 3);  // both sides, 300 dpi
  panel_->OnChangeSaveFolder(folder);
  EXPECT_TRUE(panel_->JobChanged);
  // Edits live in memory until the commit: the files still hold the first run.
  EXPECT_EQ(Bytes(Settings()), otherSlot);
  EXPECT_EQ(jobs_->GetJob(2)->FileFormat, 3);

  messages_.answers.push_back(IDYES);  // make the new folder
  ASSERT_EQ(panel_->CommitJobPanel(2), 0);
  const std::string s = Settings(), section = "ProgramData2";
  EXPECT_EQ(platform::GetProfileString(s, section, "SetName", ""), SettingsText("請求書"));
  EXPECT_EQ(platform::GetProfileInt(s, section, "StartUp", -1), 0);
  EXPECT_EQ(platform::GetProfileInt(s, section, "FileFormat", -1), 3);
  EXPECT_EQ(platform::GetProfileInt(s, section, "Compress", -1), 4);
  EXPECT_EQ(platform::GetProfileString(s, section, "AceFoldarPath", ""), folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));  // the save-folder check made it
  const std::string p = ProfileFile(), current = profiles_->GetCurrentSectionName(2);
  EXPECT_EQ(platform::GetProfileInt(p, current, "ScanMode", -1), 1);
  EXPECT_EQ(platform::GetProfileInt(p, current, "ScanType", -1), 1);
  EXPECT_EQ(platform::GetProfileInt(p, current, "Resolution", -1), 1);  // 300 dpi
  EXPECT_EQ(platform::GetProfileInt(p, current, "Type", -1), 2);
  // The first run's file counted one slot: the next start reads the edit.
  {
    CProfileManager next(p);
    ASSERT_NE(next.GetCurrentInfo(2), nullptr);
    EXPECT_EQ(next.GetCurrentInfo(2)->ScanType, 1);
    EXPECT_EQ(next.GetCurrentInfo(2)->Resolution, 1);
  }
  // Another slot's section is untouched.
  EXPECT_EQ(platform::GetProfileString(s, "ProgramData3", "SetName", ""),
            SettingsText("A3 PDF（片面・グレースケール）"));

  // Selecting another job commits pending edits first.
  panel_->OnHScroll(SCROLL_LINE_LEFT, 0);
  ASSERT_EQ(panel_->SelectJob(5), 0);
  EXPECT_EQ(platform::GetProfileInt(s, section, "Compress", -1), 3);
  EXPECT_EQ(window_.SelectJob, 5);
  EXPECT_FALSE(panel_->JobChanged);
}

TEST_F(JobPanelTest, RefusedCommitsWriteNothing) {
  struct Case {
    const char* what;
    std::string name;
    int checkAnswer;
    bool message;
    std::string nameAfter;
    std::string folder;  // a new folder the user does not want made
  };
  const std::string name = SettingsText("見積書");
  const Case cases[] = {
      {"empty name", "", 0, true, ""},
      {"blank name", "  ", 0, true, ""},
      {"job check cancelled", name, 2, false, name},
      {"new folder declined", name, 0, false, name, P("docs/nope")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(panel_->ShowJobSlot(2), 0);
    const std::string settings = Bytes(Settings()), profile = Bytes(ProfileFile());
    messages_.texts.clear();
    panel_->focused = 0;
    panel_->OnSelectFileFormat(FormatIndexOf(3));
    panel_->Name = c.name;
    panel_->checkAnswer = c.checkAnswer;
    const std::string folderBefore = jobs_->GetJob(2)->AceFoldarPath;
    if (!c.folder.empty()) panel_->OnChangeSaveFolder(c.folder);
    EXPECT_EQ(panel_->CommitJobPanel(2), -1);
    EXPECT_EQ(Bytes(Settings()), settings);
    EXPECT_EQ(Bytes(ProfileFile()), profile);
    if (c.message) {
      ASSERT_EQ(messages_.texts.size(), 1u);
      EXPECT_EQ(messages_.texts[0], "登録名を入力してください。");
      EXPECT_EQ(panel_->focused, IDC_NAME);
    }
    if (!c.folder.empty()) {
      EXPECT_FALSE(std::filesystem::is_directory(c.folder));
      EXPECT_EQ(jobs_->GetJob(2)->AceFoldarPath, folderBefore);
      EXPECT_EQ(panel_->focused, IDC_FOLDER);
    }
    EXPECT_EQ(panel_->Name, c.nameAfter);
    // A refused commit keeps the selection where it was.
    EXPECT_EQ(panel_->SelectJob(7), -1);
    EXPECT_EQ(window_.SelectJob, 2);
  }
}

// A commit whose job the settings file does not take (another program
// holds the settings lock for the whole wait) stores nothing at all: not
// the job, nor its profile, nor the paper sizes. The box names the file
// and why; the edit stays in memory and pending, so that the next commit
// (the panel collapsed again, a run, a hide) stores it whole.
TEST_F(JobPanelTest, AJobTheSettingsFileDidNotTakeStaysPendingAndIsStoredWhole) {
  const std::string lockFile = P("config/.Rk5Assistant.lock");
  platform::GuardProfileFile(Settings(), {lockFile, 100, nullptr});
  const int other = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  const std::string settings = Bytes(Settings()), profile = Bytes(ProfileFile());
  const int resolution = profiles_->GetCurrentInfo(2)->Resolution;
  panel_->OnChangeJobName(SettingsText("請求書"));
  panel_->OnChangeScanSetting(panel_->ScanType, panel_->PaperIndex, panel_->ResolutionPos == 3 ? 2 : 3);
  messages_.texts.clear();
  EXPECT_TRUE(panel_->OnExpandPanel(false));
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0], "設定情報の保存に失敗しました。\r\n" + Settings() +
                                    "\r\n（設定ファイルを別のプログラムが使用したまま、10秒待っても空きませんでした。）");
  EXPECT_EQ(Bytes(Settings()), settings);
  EXPECT_EQ(Bytes(ProfileFile()), profile);
  EXPECT_TRUE(panel_->EditPending());
  // Still held: a run's commit tries again, says so again, stores nothing.
  EXPECT_TRUE(panel_->PrepareRun());
  EXPECT_EQ(messages_.texts.size(), 2u);
  EXPECT_EQ(Bytes(Settings()), settings);
  EXPECT_EQ(Bytes(ProfileFile()), profile);
  // Released: the next commit stores the job and its profile.
  close(other);
  EXPECT_TRUE(panel_->CommitBeforeHide());
  EXPECT_FALSE(panel_->EditPending());
  EXPECT_EQ(messages_.texts.size(), 2u);
  EXPECT_EQ(platform::GetProfileString(Settings(), "ProgramData2", "SetName", ""), SettingsText("請求書"));
  const int stored = ReadProfileInt(ProfileFile(), profiles_->GetCurrentSectionName(2), "Resolution", -1);
  EXPECT_EQ(stored, profiles_->GetCurrentInfo(2)->Resolution);
  EXPECT_NE(stored, resolution);
}

// An edit the profile file does not take (another program holds the
// settings lock, or the file's reads fail) is never lost or stored half:
// a pending job edit outlives the reload after another job's scan
// settings; the settings dialog opens on the pending profile and its
// close, not stored, leaves its edit pending too; quitting names the jobs
// still pending; once the file takes writes again, a dialog stored in
// between does not reload the pending edits away, and the next commit
// stores each pending slot whole.
TEST_F(JobPanelTest, EditsTheProfileFileDidNotTakeOutliveEveryReloadAndAreStoredWhole) {
  const std::string lockFile = P("config/.Rk5Assistant.lock");
  for (const std::string& file : {Settings(), ProfileFile()}) platform::GuardProfileFile(file, {lockFile, 100, nullptr});
  for (const WriteRefusal& c : WriteRefusals(ProfileFile(), lockFile)) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(panel_->SelectJob(2), 0);
    const ProfileInfo before2 = *profiles_->GetCurrentInfo(2), before4 = *profiles_->GetCurrentInfo(4);
    const std::string name4 = jobs_->GetJob(4)->SetName;
    c.spoil();
    const std::string profile = Bytes(ProfileFile());
    // Job 3 renamed and its resolution changed: its commit is not stored.
    messages_.texts.clear();
    panel_->OnChangeJobName(SettingsText("請求書"));
    const int position = panel_->ResolutionPos == 3 ? 2 : 3;
    panel_->OnChangeScanSetting(panel_->ScanType, panel_->PaperIndex, position);
    const int resolution = profiles_->GetCurrentInfo(2)->Resolution;
    ASSERT_NE(resolution, before2.Resolution);
    EXPECT_TRUE(panel_->OnExpandPanel(false));
    ASSERT_EQ(messages_.texts.size(), 1u);
    // Job 5's scan settings: the dialog ticks blank-page removal; its
    // close is not stored either.
    ASSERT_EQ(panel_->SelectJob(4), 0);
    ASSERT_TRUE(panel_->OnExpandPanel(true));
    panel_->settingsEdit = [](SettingsDlgModel& dialog) {
      dialog.Working().BlankSkip = 1 - dialog.Working().BlankSkip;
      dialog.MarkChanged();
    };
    panel_->OnScanSettings();
    EXPECT_EQ(Bytes(ProfileFile()), profile);
    EXPECT_EQ(profiles_->GetCurrentInfo(2)->Resolution, resolution);
    EXPECT_EQ(profiles_->GetCurrentInfo(2)->PaperName, before2.PaperName);  // the user's, not a default
    EXPECT_EQ(profiles_->GetCurrentInfo(4)->BlankSkip, 1 - before4.BlankSkip);
    EXPECT_EQ(panel_->UnstoredSlots, (std::set<int>{2, 4}));
    // Quitting now names both jobs.
    EXPECT_TRUE(panel_->CommitBeforeHide());
    EXPECT_EQ(panel_->UnstoredJobLines(), "  3. 請求書\n  5. " + platform::Cp932ToUtf8(name4) + "\n");
    for (const std::string& text : messages_.texts) EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(Bytes(ProfileFile()), profile);

    // Writable again: job 5's dialog opens on its pending edit and stores
    // it; the reload after it keeps job 3's pending profile.
    c.heal();
    panel_->settingsEdit = [](SettingsDlgModel&) {};
    panel_->OnScanSettings();
    EXPECT_EQ(panel_->settingsShown.BlankSkip, 1 - before4.BlankSkip);
    EXPECT_EQ(profiles_->GetCurrentInfo(2)->Resolution, resolution);
    panel_->settingsEdit = nullptr;
    messages_.texts.clear();
    EXPECT_TRUE(panel_->CommitBeforeHide());
    EXPECT_TRUE(messages_.texts.empty());
    EXPECT_FALSE(panel_->EditPending());
    EXPECT_EQ(panel_->UnstoredJobLines(), "");
    const std::string p = ProfileFile();
    EXPECT_EQ(platform::GetProfileString(Settings(), "ProgramData2", "SetName", ""), SettingsText("請求書"));
    EXPECT_EQ(ReadProfileInt(p, profiles_->GetCurrentSectionName(2), "Resolution", -1), resolution);
    EXPECT_EQ(ReadProfileText(p, profiles_->GetCurrentSectionName(2), "PaperName", "", 4095), before2.PaperName);
    EXPECT_EQ(ReadProfileInt(p, profiles_->GetCurrentSectionName(4), "BlankSkip", -1), 1 - before4.BlankSkip);
    // The next start reads the same.
    CProfileManager next(p);
    EXPECT_EQ(next.GetCurrentInfo(2)->Resolution, resolution);
    EXPECT_EQ(next.GetCurrentInfo(4)->BlankSkip, 1 - before4.BlankSkip);
  }
}

// An edit made while a settings file could not be read (its store then
// holds the built-in defaults) is not stored from those defaults: it stays
// pending, and once the file can be read again (tried at each commit:
// made readable in place, or replaced by a copy as an editor saves) the
// store is read again and only the keys the user changed take the edit.
TEST_F(JobPanelTest, AnEditMadeWhileAFileCouldNotBeReadIsStoredOntoItsValues) {
  const std::string s = Settings(), p = ProfileFile(), section = "ProgramData1";
  const std::string current = profiles_->GetCurrentSectionName(1);
  // The user's own job 1 and its scan settings.
  CLaunchJobInfo* job = jobs_->GetJob(1);
  job->SetName = "mine";
  job->AceFoldarPath = P("pics");
  job->SetApplicationName(SettingsText("新規メール"));
  job->SaveFileName = "scan";
  job->PrefixType = 1;
  ASSERT_TRUE(jobs_->SaveJob(1));
  ProfileInfo* profile = profiles_->GetCurrentInfo(1);
  profile->ScanMode = 2;
  profile->BlankSkip = 1;
  profile->Resolution = 0;
  profile->Type = PROFILE_TYPE_NOT_STORED;
  ASSERT_TRUE(profiles_->WriteCurrentInfo(1));
  const std::string userIni = Bytes(s), userProfile = Bytes(p);
  auto keys = [](const std::string& file, const std::string& name) {
    std::map<std::string, std::string> values;
    for (const std::string& key : platform::GetProfileKeys(file, name))
      values[key] = platform::GetProfileString(file, name, key);
    return values;
  };
  ASSERT_TRUE(platform::WriteFileAtomic(P("user.ini"), userIni));
  ASSERT_TRUE(platform::WriteFileAtomic(P("user-profile.ini"), userProfile));
  const auto userJob = keys(P("user.ini"), section), userScan = keys(P("user-profile.ini"), current);
  ASSERT_EQ(userJob.at("AceFoldarPath"), P("pics"));
  ASSERT_EQ(userScan.at("ScanMode"), "2");

  for (const std::string& failing : {s, p}) {
    for (const bool replaced : {false, true}) {
      SCOPED_TRACE(failing + (replaced ? ", replaced" : ", made readable in place"));
      // Fresh copies of the user's files, one of whose reads fail.
      ASSERT_TRUE(platform::WriteFileAtomic(s, userIni));
      ASSERT_TRUE(platform::WriteFileAtomic(p, userProfile));
      platform::testing::FailReadsOf(failing, EIO);
      CLaunchJobManager jobs(s);
      CProfileManager profiles(p);
      CPaperSizeManager papers(p);
      papers.Load();
      window_.Host.Jobs = &jobs;
      window_.Host.Profiles = &profiles;
      window_.Papers = &papers;
      PanelUnderTest panel(window_);
      panel.Expanded = true;
      ASSERT_EQ(panel.FillApplicationList(), 0);
      ASSERT_EQ(panel.FillPaperSizeList(), 0);
      ASSERT_EQ(panel.SelectJob(1), 0);
      // A slot left pending by other means, its edit's start unknown: kept whole.
      jobs.GetJob(4)->SaveFileName = "kept";
      panel.UnstoredSlots.insert(4);
      panel.OnChangeJobName(SettingsText("請求書"));
      const int resolutionPos = panel.ResolutionPos == 0 ? 1 : 0;
      panel.OnChangeScanSetting(panel.ScanType, panel.PaperIndex, resolutionPos);
      messages_.texts.clear();
      EXPECT_TRUE(panel.OnExpandPanel(false));
      ASSERT_EQ(messages_.texts.size(), 1u);
      EXPECT_NE(messages_.texts[0].find(failing + " を読み取れません（読み取り中に入出力エラーが発生しました）"),
                std::string::npos)
          << messages_.texts[0];
      EXPECT_TRUE(panel.EditPending());
      platform::testing::FailReadsOf("", 0);
      EXPECT_EQ(Bytes(s), userIni);
      EXPECT_EQ(Bytes(p), userProfile);
      if (replaced) ASSERT_TRUE(platform::WriteFileAtomic(failing, Bytes(failing)));
      EXPECT_TRUE(panel.CommitBeforeHide());
      EXPECT_EQ(messages_.texts.size(), 1u);
      EXPECT_FALSE(panel.EditPending());
      // Each file holds the user's values with the edit made to them.
      auto expectedJob = userJob;
      expectedJob["SetName"] = SettingsText("請求書");
      EXPECT_EQ(keys(s, section), expectedJob);
      auto expectedScan = userScan;
      expectedScan["Resolution"] = std::to_string(profiles.GetCurrentInfo(1)->Resolution);
      EXPECT_NE(expectedScan["Resolution"], "0");
      EXPECT_EQ(keys(p, current), expectedScan);
      EXPECT_EQ(platform::GetProfileString(s, "ProgramData4", "SaveFileName"), "kept");
      // And the panel's stores hold what the files hold.
      EXPECT_EQ(jobs.GetJob(1)->AceFoldarPath, P("pics"));
      EXPECT_EQ(profiles.GetCurrentInfo(1)->ScanMode, 2);
      EXPECT_EQ(platform::ProfileReadFailure(failing), 0);
    }
  }
  window_.Host.Jobs = jobs_.get();
  window_.Host.Profiles = profiles_.get();
  window_.Papers = papers_.get();
}

TEST_F(JobPanelTest, ALeadingSpaceBringsThePreviousTextBack) {
  EXPECT_FALSE(panel_->OnChangeJobName("abc"));
  EXPECT_TRUE(panel_->OnChangeJobName(" abc"));
  EXPECT_EQ(panel_->Name, "abc");
  EXPECT_FALSE(panel_->OnChangeSaveFolder("/tmp/x"));
  EXPECT_TRUE(panel_->OnChangeSaveFolder(" /tmp/x"));
  EXPECT_EQ(panel_->Folder, "/tmp/x");
  // A chosen folder beyond 186 characters is refused and changes nothing.
  EXPECT_FALSE(panel_->OnFolderChosen("/" + std::string(190, 'a')));
  EXPECT_EQ(panel_->Folder, "/tmp/x");
}

TEST_F(JobPanelTest, JobButtonFacesSummariseTheirSlot) {
  struct Case {
    int startUp;
    const char* app;
    int icon;
  };
  const Case cases[] = {
      {0, "Filoquick", JOB_ICON_FOLDER},
      {1, "Filoquick", JOB_ICON_APP},
      {1, "新規メール", JOB_ICON_MAIL},
      {2, "新規メール", JOB_ICON_MAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startUp << " " << c.app);
    jobs_->GetJob(6)->StartUp = c.startUp;
    jobs_->GetJob(6)->SetApplicationName(SettingsText(c.app));
    ASSERT_EQ(panel_->UpdateJobButtonFace(6), 0);
    const JobFaceTexts& t = panel_->faces[6];
    EXPECT_EQ(t[0], "7.");
    EXPECT_EQ(t[1], SettingsText("PDFをメール添付"));
    // An application-only job shows its number, name and icon alone.
    const JobFaceTexts scan = {"", "", SettingsText("両面"), SettingsText("A4ヨコ"), SettingsText("自動"), "150dpi",
                               "JPEG"};
    for (int n = 2; n < 7; ++n) EXPECT_EQ(t[n], c.startUp == 2 ? "" : scan[n]) << n;
    EXPECT_EQ(panel_->icons[6], c.icon);
  }
}

TEST_F(JobPanelTest, ASelectionMovedWhileCollapsedKeepsTheNewSlot) {
  ASSERT_TRUE(panel_->OnExpandPanel(false));
  const CLaunchJobInfo before = *jobs_->GetJob(8);
  const ProfileInfo profileBefore = *profiles_->GetCurrentInfo(8);
  ASSERT_EQ(panel_->SelectJob(8), 0);
  EXPECT_EQ(window_.SelectJob, 8);
  // Showing the window again redraws the faces; the controls still hold slot 2.
  for (int slot = 0; slot < 10; ++slot) ASSERT_EQ(panel_->RefreshJobButton(slot, slot == 8), 0);
  EXPECT_EQ(jobs_->GetJob(8)->SetName, before.SetName);
  EXPECT_EQ(jobs_->GetJob(8)->FileFormat, before.FileFormat);
  EXPECT_EQ(profiles_->GetCurrentInfo(8)->PaperName, profileBefore.PaperName);
  // Expanding fills the panel from the new slot.
  ASSERT_TRUE(panel_->OnExpandPanel(true));
  EXPECT_EQ(panel_->Name, before.SetName);
}

// The reset button marks the panel changed before it asks: No resets
// nothing but leaves the mark; Yes resets the slot.
TEST_F(JobPanelTest, ResetMarksTheChangeBeforeItAsks) {
  panel_->Name = "edited";
  panel_->JobChanged = false;
  panel_->OnInitializeJob();
  EXPECT_EQ(messages_.texts, std::vector<std::string>{"選択しているファンクションの設定を初期化しますか？"});
  EXPECT_TRUE(panel_->JobChanged);
  EXPECT_EQ(panel_->Name, "edited");
  messages_.answers = {IDYES};
  panel_->OnInitializeJob();
  EXPECT_EQ(panel_->Name, J("A4 PDF（片面・フルカラー）"));
}

}  // namespace

TEST_F(JobPanelTest, RenamedOrRemovedApplicationsMoveTheJobs) {
  struct Case {
    const char* jobApp;
    std::vector<std::string> oldNames, newNames;
    const char* expected;
    bool written;
  };
  // The list as the application dialog left it.
  const std::vector<std::string> list = panel_->Apps;
  ASSERT_GE(list.size(), 3u);
  const char *first = list[0].c_str(), *second = list[1].c_str(), *third = list[2].c_str();
  const Case cases[] = {
      {second, {}, {}, second, false},                          // listed: kept
      {"old", {"old"}, {third}, third, false},                  // renamed: memory only
      {"old", {"x", "old", "old"}, {"y", second, third}, second, false},  // the first match
      {"gone", {}, {}, first, true},                            // removed: the first entry, written
      {"old", {"old"}, {"missing"}, first, true},               // renamed to a name no longer listed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jobApp);
    for (int slot = 0; slot < 10; ++slot) jobs_->GetJob(slot)->SetApplicationName(slot == 4 ? c.jobApp : second);
    for (int slot = 0; slot < 10; ++slot) jobs_->SaveJob(slot);
    const std::string before = Bytes(Settings());
    panel_->Apps = list;
    ASSERT_EQ(panel_->RemapJobApplications(c.oldNames.data(), c.newNames.data(), int(c.oldNames.size())), 0);
    EXPECT_EQ(jobs_->GetJob(4)->GetApplicationName(), c.expected);
    CLaunchJobManager reread(Settings());
    ASSERT_EQ(reread.Load(), 0);
    EXPECT_EQ(reread.GetJob(4)->GetApplicationName(), c.written ? c.expected : c.jobApp);
    if (!c.written) {
      EXPECT_EQ(Bytes(Settings()), before);
    }
  }
  // Without a list nothing moves; without tables nothing runs.
  panel_->Apps.clear();
  jobs_->GetJob(4)->SetApplicationName("gone");
  EXPECT_EQ(panel_->RemapJobApplications(nullptr, nullptr, 1), -1);
  EXPECT_EQ(panel_->RemapJobApplications(nullptr, nullptr, 0), 0);
  EXPECT_EQ(jobs_->GetJob(4)->GetApplicationName(), "gone");
}

TEST_F(JobPanelTest, RenamedOrRemovedPaperSizesMoveTheSlotProfiles) {
  ASSERT_GE(papers_->PaperList.size(), 3u);
  const std::string first = papers_->PaperList[0]->Name, second = papers_->PaperList[1]->Name,
                    third = papers_->PaperList[2]->Name;
  struct Case {
    std::string paper;
    std::vector<std::pair<std::string, std::string>> renames;
    std::string expected;
    bool written;
  };
  const Case cases[] = {
      {second, {}, second, false},                              // listed: kept
      {second, {{third, first}}, second, false},                // another paper renamed
      {"old", {{"old", third}}, third, true},                   // renamed
      {"old", {{"old", third}, {"old", second}}, third, true},  // the first match
      {"gone", {}, first, true},                                // removed: the list's first
      {"old", {{"old", "missing"}}, first, true},               // renamed to a paper no longer listed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    profiles_->GetCurrentInfo(5)->PaperName = c.paper;
    profiles_->GetCurrentInfo(5)->Type = PROFILE_TYPE_NOT_STORED;
    profiles_->WriteCurrentInfo(5);
    const std::string before = Bytes(ProfileFile());
    for (size_t n = 0; n < c.renames.size(); ++n) {
      panel_->PaperOldNames[n] = c.renames[n].first;
      panel_->PaperNewNames[n] = c.renames[n].second;
    }
    panel_->PaperRenameCount = int(c.renames.size());
    ASSERT_EQ(panel_->RemapSlotPaperSize(5), 0);
    EXPECT_EQ(profiles_->GetCurrentInfo(5)->PaperName, c.expected);
    EXPECT_EQ(WrittenPaper(5), c.written ? c.expected : c.paper);
    if (!c.written) {
      EXPECT_EQ(Bytes(ProfileFile()), before);
    }
  }
  EXPECT_EQ(panel_->RemapSlotPaperSize(99), 2);
}

TEST_F(JobPanelTest, CommandButtonsApplyWhatTheirDialogsReturn) {
  // The application list: the selected slot's job follows a rename.
  const std::string app = panel_->Apps.at(panel_->AppIndex);
  panel_->appOld = {app};
  panel_->appNew = {"renamed app"};
  panel_->OnEditApplications();
  EXPECT_EQ(panel_->opened, app);
  EXPECT_EQ(jobs_->GetJob(2)->GetApplicationName(), panel_->Apps.front());  // not listed in the file
  EXPECT_TRUE(panel_->JobChanged);

  // The scan settings: every slot follows a renamed paper, the table empties.
  const std::string paper = profiles_->GetCurrentInfo(7)->PaperName, other = papers_->PaperList[1]->Name;
  ASSERT_NE(paper, other);
  profiles_->GetCurrentInfo(7)->Type = PROFILE_TYPE_NOT_STORED;
  profiles_->WriteCurrentInfo(7);
  profiles_->GetCurrentInfo(2)->PaperName = paper;
  ASSERT_EQ(panel_->ShowJobSlot(2), 0);
  panel_->paperRenames = {{paper, other}};
  panel_->OnScanSettings();
  EXPECT_EQ(panel_->opened, "2");
  EXPECT_EQ(profiles_->GetCurrentInfo(7)->PaperName, other);
  EXPECT_EQ(profiles_->GetCurrentInfo(2)->PaperName, other);
  EXPECT_EQ(panel_->PaperNewNames[0], "");
  EXPECT_EQ(panel_->PaperRenameCount, 0);
  EXPECT_EQ(WrittenPaper(7), other);

  // File naming: OK stores the record in memory; Cancel changes nothing.
  panel_->OnFileNameSettings();
  EXPECT_EQ(jobs_->GetJob(2)->SaveFileName, "renamed");
  EXPECT_NE(panel_->Sample.find("renamed"), std::string::npos);
  panel_->dialogAnswer = IDCANCEL;
  jobs_->GetJob(2)->SaveFileName = "kept";
  const std::string settings = Bytes(Settings());
  panel_->OnFileNameSettings();
  panel_->OnEditApplications();
  EXPECT_EQ(jobs_->GetJob(2)->SaveFileName, "kept");
  EXPECT_EQ(Bytes(Settings()), settings);
  // Scan settings closed without storing: the profile file as it was, the
  // panel's unsaved resolution still in memory.
  panel_->paperRenames.clear();
  const int position = panel_->ResolutionPos == 4 ? 3 : 4;
  panel_->OnChangeScanSetting(panel_->ScanType, panel_->PaperIndex, position);
  const std::string profileBytes = Bytes(ProfileFile());
  panel_->OnScanSettings();
  EXPECT_EQ(Bytes(ProfileFile()), profileBytes);
  EXPECT_EQ(profiles_->GetCurrentInfo(2)->Resolution, ResolutionIndexFromListPosition(position));
  EXPECT_EQ(panel_->ResolutionPos, position);
  EXPECT_EQ(window_.Host.ModalCount, 0);
  EXPECT_EQ(window_.Host.ModalOpen, 0);
}
