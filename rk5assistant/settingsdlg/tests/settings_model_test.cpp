// The settings dialog's logic on a profile file: which profile it opens
// with, the paper and mode rules of its own choices, and what the close
// stores.
#include "settingsdlg/settings_dlg_model.h"

#include <cstdio>

#include "settings/tests/settings_fixture.h"

namespace {

// Runs the dialog's model against the fixture's profile file. Where a test needs known values,
// StoreSlot writes them first; a SettingsDlgModel is then opened on a slot, choices are made
// through it, and the outcome is checked in its working profile, in the returned page bits or in
// the file. StoreSlot and ReadSlot use a CProfileManager of their own, so what they exchange with
// the model passes through the file. A model has to be opened before its working profile is used.
class SettingsModel : public SettingsFile {
 protected:
  // Writes a slot's current profile (and every slot with the count).
  void StoreSlot(int slot, const ProfileInfo& info) {
    CProfileManager store(file_);
    store.SetCurrentInfo(info, slot);
    store.SaveCurrentInfo();
  }
  ProfileInfo ReadSlot(int slot) {
    CProfileManager store(file_);
    return *store.GetCurrentInfo(slot);
  }
};

TEST_F(SettingsModel, OpensWithTheSlotsOwnProfileAndAKnownPaper) {
  ProfileInfo own;
  own.Type = PROFILE_TYPE_NOT_STORED;
  own.ScanMode = 3;
  own.Resolution = 2;
  own.BwThreshold = 77;
  // This name is in no paper list, so Open has to replace it by the automatic size and still keep
  // the slot's other values, such as threshold 77.
  own.PaperName = "no such paper";
  StoreSlot(3, own);
  SettingsDlgModel model(file_, 3);
  ASSERT_TRUE(model.Open());
  EXPECT_EQ(model.Working().ScanMode, 3);
  EXPECT_EQ(model.Working().BwThreshold, 77);
  EXPECT_EQ(model.Working().PaperName, PaperAutoSizeName());
  EXPECT_EQ(model.PaperTexts()[model.PaperPosition()], PaperAutoSizeName());
  // List positions run against the stored resolutions: here 2 stays 2, but below position 1 stores
  // 3 and position 4 stores 0.
  EXPECT_EQ(model.ResolutionPosition(), 2);
  // The summary shows every row with its label.
  const std::vector<SummaryRow> rows = model.Summary();
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows[0].label, J("回転："));
}

TEST_F(SettingsModel, PaperAndModeChoicesFollowTheirRules) {
  SettingsDlgModel model(file_, 0);
  ASSERT_TRUE(model.Open());
  ProfileInfo& p = model.Working();
  p.CutOutFront = 1;
  p.CutOutFrontEx = 500;
  p.CutOutBack = 1;
  const std::vector<std::string> texts = model.PaperTexts();
  const int a5 = 4, automatic = 0;
  ASSERT_EQ(texts[a5].substr(0, 2), "A5");
  // The result is a set of bits for the pages the choice affects; 0, as for the second automatic
  // choice below, means that nothing changed.
  EXPECT_EQ(model.SelectPaper(a5), PAGE_BASIC | PAGE_CROP);
  EXPECT_EQ(p.CutOutFront, 1);  // another paper keeps the areas
  EXPECT_EQ(p.Type, PROFILE_TYPE_NOT_STORED);
  EXPECT_TRUE(p.Name.empty());
  EXPECT_EQ(model.WorkingPaper().Width, 148);
  EXPECT_EQ(model.SelectPaper(automatic), PAGE_BASIC | PAGE_CROP);
  EXPECT_EQ(p.CutOutFront, 0);
  EXPECT_EQ(p.CutOutBack, 0);
  EXPECT_EQ(p.CutOutFrontEx, 0);
  EXPECT_EQ(model.SelectPaper(automatic), 0);

  // Gamma 2 falls back to 1 on a change to mode 1 or 3 but survives one to mode 0; gamma 1 stays
  // as it is.
  struct Mode {
    int from, gamma, to, after;
  } modes[] = {{2, 2, 1, 1}, {2, 2, 3, 1}, {2, 2, 0, 2}, {1, 1, 2, 1}};
  for (const Mode& m : modes) {
    p.ScanMode = m.from;
    p.Gamma = m.gamma;
    EXPECT_EQ(model.SetScanMode(m.to), PAGE_ALL);
    EXPECT_EQ(p.Gamma, m.after) << m.to;
  }
  EXPECT_EQ(model.SetResolutionPosition(4), PAGE_BASIC);
  EXPECT_EQ(p.Resolution, 0);
  EXPECT_EQ(model.SetResolutionPosition(4), 0);
}

TEST_F(SettingsModel, CloseStoresTheWorkingProfileEvenIntoADeletedFile) {
  SettingsDlgModel model(file_, 5);
  ASSERT_TRUE(model.Open());
  model.SetScanMode(2);
  model.SetResolutionPosition(1);  // 150 dpi
  EXPECT_EQ(model.Close(), 0);
  // The first model still exists at this point, so the values read here were written by Close and
  // not by its destructor.
  ProfileInfo stored = ReadSlot(5);
  EXPECT_EQ(stored.ScanMode, 2);
  EXPECT_EQ(stored.Resolution, 3);
  EXPECT_EQ(stored.Type, PROFILE_TYPE_NOT_STORED);

  // "初期化" restores the reset template; a deleted file is written anew.
  SettingsDlgModel again(file_, 5);
  ASSERT_TRUE(again.Open());
  again.ResetAll();
  EXPECT_EQ(again.Working().ScanMode, again.ResetTemplate().ScanMode);
  again.SetScanMode(0);
  ASSERT_EQ(std::remove(file_.c_str()), 0);
  again.Close();
  CProfileManager reread(file_);
  EXPECT_EQ(reread.GetCurrentInfo(5)->ScanMode, 0);
  EXPECT_EQ(reread.CurrentArray.size(), 10u);
  EXPECT_EQ(CPaperSizeManager(file_).PaperList.size(), 20u);
}

TEST_F(SettingsModel, RenamedPaperFollowsInEverySlot) {
  {
    CPaperSizeManager papers(file_);
    auto* mine = new PaperSizeInfo();
    mine->Name = J("用紙1");
    mine->Type = PAPER_TYPE_USER;
    mine->Width = 200;
    mine->Height = 300;
    mine->Modified = 1;
    // The text is derived from the fields above, so it is built after them; the editor below is
    // opened with this text.
    mine->DisplayText = CPaperSizeManager::GetDisplayText(*mine);
    papers.PaperList.push_back(mine);
    papers.Save(0);
  }
  ProfileInfo other;
  other.Type = PROFILE_TYPE_NOT_STORED;
  other.PaperName = J("用紙1");
  StoreSlot(4, other);
  StoreSlot(0, other);

  // Model and editor share these arrays and the counter, which is how a rename made in the editor
  // can reach the model. They are declared first so that they outlive both.
  std::string oldNames[40], newNames[40];
  int count = 0;
  PaperRenameList renames{oldNames, newNames, &count, 40};
  SettingsDlgModel model(file_, 0, &renames);
  ASSERT_TRUE(model.Open());
  EXPECT_EQ(model.WorkingPaper().Width, 200);
  PaperSizeEditor editor(model.Papers(), J("用紙1(200x300mm)"), true, &renames);
  std::string message;
  ASSERT_TRUE(editor.Commit(J("用紙2"), &message)) << message;
  editor.Save();
  EXPECT_TRUE(model.AfterPaperEditor());
  EXPECT_EQ(model.Working().PaperName, J("用紙2"));
  EXPECT_EQ(model.Profiles()->GetCurrentInfo(4)->PaperName, J("用紙2"));
  EXPECT_EQ(model.PaperTexts()[model.PaperPosition()], J("用紙2(200x300mm)"));
  model.Close();
  EXPECT_EQ(ReadSlot(0).PaperName, J("用紙2"));
}

}  // namespace
