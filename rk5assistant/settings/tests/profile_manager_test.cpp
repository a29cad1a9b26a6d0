#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "settings/paper_size.h"
#include "settings/profile_manager.h"
#include "settings/section_names.h"
#include "settings_fixture.h"

namespace {

// A store over a file that names one current profile, so that no
// defaults are written.
class ProfileStore : public SettingsFile {
 protected:
  void WriteSmallFile() { WriteFile("[ProfileListInfo]\nCurrentNum=1\n[ProfileCurrent0]\nType=2\n"); }
};

std::string Section(const char* name) { return "PROFILE_" + EncodeSectionName(name); }

TEST_F(ProfileStore, MissingFileCreatesAndWritesTheJobDefaults) {
  CProfileManager store(file_);
  ASSERT_EQ(store.ProfileList.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(store.ProfileList[i]->Name, "DefaultJob" + std::to_string(i));
    EXPECT_EQ(Value("ProfileList", std::to_string(i)), "DefaultJob" + std::to_string(i));
    EXPECT_EQ(store.ProfileList[i]->Modified, 0) << i;  // written by the save
  }
  EXPECT_EQ(Value("ProfileListInfo", "ProfileNum"), "10");
  EXPECT_EQ(Value("ProfileListInfo", "CurrentNum"), "1");
  EXPECT_EQ(Value("ProfileListInfo", "Save"), "0");
  EXPECT_EQ(Value("ProfileListInfo", "DefaultName"), "<missing>");
  EXPECT_EQ(Value("ProfileCurrent0", "Name"), "DefaultJob0");
  EXPECT_EQ(Value("ProfileCurrent0", "Type"), "0");
  EXPECT_EQ(Value("ProfileCurrent0", "ScanMode"), "1");
  EXPECT_EQ(Value("ProfileCurrent0", "Resolution"), "2");
  EXPECT_EQ(Value("ProfileCurrent0", "PaperName"), J("A4ヨコ"));
  EXPECT_EQ(Value("ProfileCurrent1", "Name"), "<missing>");
  EXPECT_EQ(Value(Section("DefaultJob5"), "PaperName"), J("自動サイズ検知"));
  EXPECT_EQ(Value(Section("DefaultJob5"), "ScanType"), "1");
  EXPECT_EQ(Value(Section("DefaultJob5"), "BlankSkip"), "1");
  EXPECT_EQ(Value(Section("DefaultJob9"), "ScanType"), "2");
  EXPECT_EQ(Value(Section("DefaultJob0"), "SlipCheck"), "0");
  EXPECT_EQ(Value(Section("DefaultJob0"), "GammaMaster"), "1.00");
  EXPECT_EQ(Value(Section("DefaultJob0"), "GammaBlue"), "1.00");
  ASSERT_NE(store.DefaultProfile, nullptr);
  EXPECT_EQ(store.DefaultProfile->Name, "DefaultJob0");

  // The keys are written in the record's order.
  std::vector<std::string> keys = platform::GetProfileKeys(file_, Section("DefaultJob3"));
  ASSERT_EQ(keys.size(), 41u);
  EXPECT_EQ(keys[0], "Name");
  EXPECT_EQ(keys[3], "PaperName");
  EXPECT_EQ(keys[26], "GammaMaster");
  EXPECT_EQ(keys[40], "CutOutBackEy");

  // Every job slot has a current profile: slot 0 from the file, the rest
  // from the job defaults, here and after a reload.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(store.CurrentArray.size(), 10u);
    for (int slot = 0; slot < 10; ++slot) {
      ASSERT_NE(store.GetCurrentInfo(slot), nullptr);
      EXPECT_EQ(store.GetCurrentInfo(slot)->Name, "DefaultJob" + std::to_string(slot));
    }
    EXPECT_EQ(store.GetCurrentInfo(3)->PaperName, J("A3タテ"));
    EXPECT_EQ(store.GetCurrentInfo(8)->ScanMode, 2);
    EXPECT_EQ(store.GetCurrentInfo(10), nullptr);
    EXPECT_EQ(store.GetCurrentInfo(-1), nullptr);
    ASSERT_EQ(store.Load(), 0);
  }
  EXPECT_EQ(Value("ProfileListInfo", "CurrentNum"), "1");  // the fill is not written by a load
}

TEST(SectionNames, EncodingKeepsCaseApartAndRemovesBrackets) {
  struct {
    std::string name, encoded;
  } cases[] = {
      {"abc", "%a%b%c"},
      {"ABC", "ABC"},
      {J("A4ヨコ"), J("A4ヨコ")},
      {"a]b", "%a%5%d%b"},
      {"]", "%5%d"},
      {"x%1", "%x%1"},
      {"", ""},
      {"\x81\x5d]", "\x81\x5d%5%d"},    // trail byte 0x5D is no "]"
      {"\x82\x61q", "\x82\x61%q"},      // trail byte 0x61 is no "a"
      {"z\x82", "%z\x82"},              // a lone lead byte at the end
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeSectionName(c.name), c.encoded) << c.name;
}

TEST_F(ProfileStore, NamesThatDifferInCaseLiveInSeparateSections) {
  WriteSmallFile();
  CProfileManager store(file_);
  for (const char* name : {"abc", "ABC", "a]"}) {
    auto* info = new ProfileInfo;
    info->Name = name;
    info->Type = PROFILE_TYPE_USER;
    info->Modified = 1;
    store.ProfileList.push_back(info);
  }
  store.ProfileList[0]->ScanMode = 2;
  store.ProfileList[1]->ScanMode = 3;
  store.Save(0);
  EXPECT_EQ(Value("PROFILE_%a%b%c", "ScanMode"), "2");
  EXPECT_EQ(Value("PROFILE_ABC", "ScanMode"), "3");
  EXPECT_EQ(Value("PROFILE_%a%5%d", "Name"), "a]");
  CProfileManager again(file_);
  ASSERT_EQ(again.ProfileList.size(), 3u);
  EXPECT_EQ(again.ProfileList[0]->ScanMode, 2);
  EXPECT_EQ(again.ProfileList[1]->ScanMode, 3);
  EXPECT_EQ(again.ProfileList[2]->Name, "a]");
}

TEST_F(ProfileStore, ValuesOutOfRangeAreReplaced) {
  struct {
    const char* key;
    const char* text;  // "" leaves the key out
    int ProfileInfo::*field;
    int expected;
  } ints[] = {
      {"BlankSkipValue", "0", &ProfileInfo::BlankSkipValue, 1},
      {"BlankSkipValue", "21", &ProfileInfo::BlankSkipValue, 1},
      {"BlankSkipValue", "20", &ProfileInfo::BlankSkipValue, 20},
      {"BwThreshold", "0", &ProfileInfo::BwThreshold, 128},
      {"BwThreshold", "256", &ProfileInfo::BwThreshold, 128},
      {"BwThreshold", "255", &ProfileInfo::BwThreshold, 255},
      {"Brightness", "-128", &ProfileInfo::Brightness, 0},
      {"Brightness", "-127", &ProfileInfo::Brightness, -127},
      {"Contrast", "99999999999", &ProfileInfo::Contrast, 0},
      {"PageJoinType", "", &ProfileInfo::PageJoinType, 1},
      {"PageJoinType", "2", &ProfileInfo::PageJoinType, 1},
      {"ScanContinueLaunch", "7", &ProfileInfo::ScanContinueLaunch, 1},
      {"ScanContinueLaunch", "", &ProfileInfo::ScanContinueLaunch, 0},
      {"Type", "3", &ProfileInfo::Type, 1},
      {"Type", "", &ProfileInfo::Type, 1},
      {"ScanMode", "4", &ProfileInfo::ScanMode, 0},
      {"Resolution", "-1", &ProfileInfo::Resolution, 1},
      {"TransferMode", "x", &ProfileInfo::TransferMode, 0},  // no number reads as 0, which is valid
      {"ColorDensity", "8", &ProfileInfo::ColorDensity, 4},
      {"ColorRatio", "0", &ProfileInfo::ColorRatio, 2},
      {"CutOutFrontSx", "-5", &ProfileInfo::CutOutFrontSx, 0},
      {"CutOutBackEy", "1169", &ProfileInfo::CutOutBackEy, 1169},
  };
  struct {
    const char* text;
    double expected;
  } gammas[] = {{"0.05", 1.0}, {"5.0", 5.0}, {"5.01", 1.0}, {"0.1", 0.1}, {"", 1.0},
                {"abc", 1.0},  {"nan", 1.0}, {"inf", 1.0}, {"1.5xyz", 1.5}, {"1e400", 1.0}};
  WriteSmallFile();
  CProfileManager store(file_);
  for (const auto& c : ints) {
    if (*c.text) WritePrivateProfileStringA("PROFILE_T", c.key, c.text, file_.c_str());
    ProfileInfo info;
    store.ReadProfileKeys(&info, "PROFILE_T");
    EXPECT_EQ(info.*c.field, c.expected) << c.key << "=" << c.text;
    WritePrivateProfileStringA("PROFILE_T", nullptr, nullptr, file_.c_str());
  }
  for (const auto& c : gammas) {
    WritePrivateProfileStringA("PROFILE_T", "GammaRed", c.text, file_.c_str());
    ProfileInfo info;
    store.ReadProfileKeys(&info, "PROFILE_T");
    EXPECT_DOUBLE_EQ(info.GammaRed, c.expected) << c.text;
  }
  // A section without a name takes the encoded name; a not-stored one stays unnamed.
  ProfileInfo info;
  store.ReadProfileKeys(&info, "PROFILE_%a%b");
  EXPECT_EQ(info.Name, "%a%b");
  WritePrivateProfileStringA("ProfileCurrent7", "Type", "2", file_.c_str());
  store.ReadProfileKeys(&info, "ProfileCurrent7");
  EXPECT_EQ(info.Name, "");
  // Every name read is cut to 255 bytes.
  WritePrivateProfileStringA("PROFILE_L", "Name", std::string(600, 'N').c_str(), file_.c_str());
  store.ReadProfileKeys(&info, "PROFILE_L");
  EXPECT_EQ(info.Name.size(), 255u);
}

// Builds a German locale (decimal comma) into the test folder and makes
// it the numeric locale, as a Qt program does with the user's locale.
bool UseCommaLocale(const std::string& folder) {
  std::string out = folder + "/de_DE.UTF-8";
  const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", out.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  setenv("LOCPATH", folder.c_str(), 1);
  bool ok = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  char text[16];
  std::snprintf(text, sizeof(text), "%.1f", 1.5);
  return ok && std::string(text) == "1,5";
}

TEST_F(ProfileStore, GammaIsWrittenWithTwoDecimalsWhateverTheLocale) {
  WriteSmallFile();
  CProfileManager store(file_);
  ProfileInfo info;
  info.GammaMaster = 2.345;
  info.GammaRed = 0.1;
  info.GammaGreen = 5.0;
  info.GammaBlue = 1.25;
  bool comma = UseCommaLocale(dir_);
  ASSERT_EQ(store.WriteProfileKeys(info, "PROFILE_G"), 1);
  ProfileInfo back;
  store.ReadProfileKeys(&back, "PROFILE_G");
  setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  EXPECT_EQ(Value("PROFILE_G", "GammaMaster"), "2.35");
  EXPECT_EQ(Value("PROFILE_G", "GammaRed"), "0.10");
  EXPECT_EQ(Value("PROFILE_G", "GammaGreen"), "5.00");
  EXPECT_DOUBLE_EQ(back.GammaMaster, 2.35);
  EXPECT_DOUBLE_EQ(back.GammaBlue, 1.25);
  if (!comma) GTEST_SKIP() << "no German locale could be built; checked in the C locale only";
}

TEST_F(ProfileStore, CurrentProfilesFollowTheirStoredProfile) {
  WriteFile(
      "[ProfileListInfo]\nCurrentNum=3\nProfileNum=2\nSave=1\nDefaultName=Edited\n"
      "[ProfileList]\n0=Edited\n1=abc\n"
      "[PROFILE_E%d%i%t%e%d]\nName=Edited\nType=1\nScanMode=2\nPaperName=B5タテ\n"
      "[PROFILE_%a%b%c]\nName=abc\nType=1\nScanMode=0\n"
      "[ProfileCurrent0]\nName=Edited\nType=1\nScanMode=0\n"
      "[ProfileCurrent1]\nName=Own\nType=2\nScanMode=3\nResolution=4\n"
      "[ProfileCurrent2]\nName=Gone\nType=1\n");
  CProfileManager store(file_);
  ASSERT_EQ(store.CurrentArray.size(), 10u);
  EXPECT_EQ(store.GetCurrentInfo(0)->ScanMode, 2);  // the stored profile's values
  EXPECT_EQ(store.GetCurrentInfo(0)->PaperName, J("B5タテ"));
  EXPECT_EQ(store.GetCurrentInfo(1)->Name, "Own");
  EXPECT_EQ(store.GetCurrentInfo(1)->ScanMode, 3);
  EXPECT_EQ(store.GetCurrentInfo(1)->Resolution, 4);
  EXPECT_EQ(store.GetCurrentInfo(2)->Name, "G%o%n%e");  // its section is missing: defaults, encoded name
  EXPECT_EQ(store.GetCurrentInfo(2)->ScanMode, 0);
  EXPECT_EQ(store.GetCurrentInfo(3)->Name, "DefaultJob3");
  EXPECT_EQ(store.SaveFlag, 1);
  ASSERT_NE(store.DefaultProfile, nullptr);
  EXPECT_EQ(store.DefaultProfile->Name, "Edited");
  ASSERT_EQ(store.ProfileList.size(), 2u);
  EXPECT_EQ(store.ProfileList[1]->Name, "abc");

  // ReloadCurrentInfo takes the stored profile at the slot's list position,
  // else the slot's job defaults.
  store.GetCurrentInfo(1)->ScanMode = 1;
  store.ReloadCurrentInfo(1);
  EXPECT_EQ(store.GetCurrentInfo(1)->Name, "abc");
  EXPECT_EQ(store.GetCurrentInfo(1)->ScanMode, 0);
  store.ReloadCurrentInfo(4);
  EXPECT_EQ(store.GetCurrentInfo(4)->Name, "DefaultJob4");
  EXPECT_EQ(store.GetCurrentInfo(4)->Resolution, 1);
}

// A first run (or the headless job) writes only slot 0 with the count 1;
// a slot edited and written later must read back as edited, whichever store
// reads it and whatever another store writes afterwards.
TEST_F(ProfileStore, EditsOfSlotsPastTheFilesCountAreKept) {
  ProfileInfo edited;
  edited.Type = PROFILE_TYPE_NOT_STORED;
  edited.Name = "mine";
  edited.ScanMode = 3;
  edited.Resolution = 4;
  auto expectEdited = [&](const char* when) {
    CProfileManager store(file_);
    ASSERT_EQ(store.CurrentArray.size(), 10u) << when;
    EXPECT_EQ(store.GetCurrentInfo(3)->Name, "mine") << when;
    EXPECT_EQ(store.GetCurrentInfo(3)->ScanMode, 3) << when;
    EXPECT_EQ(store.GetCurrentInfo(3)->Resolution, 4) << when;
  };
  {
    CProfileManager first(file_);
    ASSERT_EQ(Value("ProfileListInfo", "CurrentNum"), "1");
    first.SetCurrentInfo(edited, 3);
    first.WriteCurrentInfo(3);  // a job's commit writes its own slot
  }
  expectEdited("after the commit");
  EXPECT_EQ(CProfileManager(file_).GetCurrentInfo(2)->Name, "DefaultJob2");
  EXPECT_EQ(Value("ProfileListInfo", "CurrentNum"), "10");  // other readers see the slot too
  {
    CProfileManager other(file_);  // a store that writes every slot
    other.SaveCurrentInfo();
  }
  expectEdited("after another store wrote every slot");

  // A file that already holds a slot past its count (written by an older
  // build) reads it; missing slots below it get their job defaults.
  WriteFile(
      "[ProfileListInfo]\nCurrentNum=1\n[ProfileCurrent0]\nType=2\nName=zero\n"
      "[ProfileCurrent3]\nType=2\nName=mine\nScanMode=3\nResolution=4\n");
  expectEdited("from a file with a short count");
  {
    CProfileManager older(file_);
    EXPECT_EQ(older.GetCurrentInfo(0)->Name, "zero");
    EXPECT_EQ(older.GetCurrentInfo(1)->Name, "DefaultJob1");
    older.SaveCurrentInfo();
  }
  expectEdited("after that file was written back");
}

TEST_F(ProfileStore, SetCurrentInfoOverwritesOrAppends) {
  WriteFile("[ProfileListInfo]\nCurrentNum=2\n[ProfileCurrent0]\nType=2\n[ProfileCurrent1]\nType=2\n");
  CProfileManager store(file_);
  // Two slots, as the file names them, without the filled ones.
  std::for_each(store.CurrentArray.begin() + 2, store.CurrentArray.end(), [](ProfileInfo* p) { delete p; });
  store.CurrentArray.resize(2);
  ProfileInfo info;
  info.Name = "five";
  store.SetCurrentInfo(info, 5);
  ASSERT_EQ(store.CurrentArray.size(), 3u);
  EXPECT_EQ(store.CurrentArray[2]->Name, "five");
  info.Name = "zero";
  store.SetCurrentInfo(info, 0);
  store.SetCurrentInfo(info, -1);
  EXPECT_EQ(store.CurrentArray.size(), 3u);
  EXPECT_EQ(store.CurrentArray[0]->Name, "zero");
  store.SaveCurrentInfo();
  EXPECT_EQ(Value("ProfileListInfo", "CurrentNum"), "3");
  EXPECT_EQ(Value("ProfileCurrent2", "Name"), "five");
}

TEST_F(ProfileStore, CancelRestoresAddedRenamedAndDeletedProfiles) {
  CProfileManager store(file_);
  const std::string before = FileBytes();
  std::vector<ProfileInfo*> saved = store.ProfileList;
  for (const char* name : {"new1", "new2"}) {
    auto* info = new ProfileInfo;
    info->Name = name;
    info->Type = PROFILE_TYPE_USER;
    info->Added = info->Modified = 1;
    store.ProfileList.insert(store.ProfileList.begin(), info);
  }
  store.ProfileList[4]->Name = "renamed";  // DefaultJob2
  store.ProfileList[4]->Modified = 1;
  store.RemovedList.push_back(store.ProfileList[5]);  // DefaultJob3
  store.ProfileList.erase(store.ProfileList.begin() + 5);
  store.Cancel();
  EXPECT_EQ(store.ProfileList, saved);
  EXPECT_EQ(store.ProfileList[2]->Name, "DefaultJob2");
  EXPECT_EQ(store.ProfileList[2]->Modified, 0);
  EXPECT_EQ(store.ProfileList[3]->Name, "DefaultJob3");
  EXPECT_TRUE(store.RemovedList.empty());
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(ProfileStore, SaveWritesRenamedAndDropsRemovedSections) {
  CProfileManager store(file_);
  store.ProfileList[2]->Name = "renamed";
  store.ProfileList[2]->Modified = 1;
  store.RemovedList.push_back(store.ProfileList[3]);
  store.ProfileList.erase(store.ProfileList.begin() + 3);
  // An entry that has no name yet is neither listed nor written, and it
  // survives a later cancel (the saved list holds it).
  auto* unnamed = new ProfileInfo;
  unnamed->Type = PROFILE_TYPE_NOT_STORED;
  unnamed->Added = unnamed->Modified = 1;
  store.ProfileList.push_back(unnamed);
  store.Save(0);
  EXPECT_EQ(Value("ProfileListInfo", "ProfileNum"), "9");
  EXPECT_EQ(Value("ProfileList", "2"), "renamed");
  EXPECT_EQ(Value("ProfileList", "3"), "DefaultJob4");
  EXPECT_EQ(Value(Section("renamed"), "Name"), "renamed");
  EXPECT_EQ(Value(Section("DefaultJob2"), "Name"), "DefaultJob2");  // the old section stays
  EXPECT_EQ(Value(Section("DefaultJob3"), "Name"), "<missing>");
  EXPECT_EQ(Value("ProfileList", "9"), "<missing>");
  store.Cancel();
  ASSERT_EQ(store.ProfileList.size(), 10u);
  EXPECT_EQ(store.ProfileList[9], unnamed);
  CProfileManager again(file_);
  ASSERT_EQ(again.ProfileList.size(), 9u);
  EXPECT_EQ(again.ProfileList[2]->Name, "renamed");
}

TEST_F(ProfileStore, HugeCountsInTheFileCostNothing) {
  WriteFile(
      "[ProfileListInfo]\nCurrentNum=2000000000\nProfileNum=2000000000\n"
      "[ProfileList]\n0=abc\n005=x\n1999999999=ABC\n-1=y\n"
      "[ProfileCurrent0]\nType=2\nName=own\n[ProfileCurrent1]\nType=2\n");
  auto start = std::chrono::steady_clock::now();
  CProfileManager store(file_);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_EQ(store.ProfileList.size(), 2u);
  EXPECT_EQ(store.ProfileList[0]->Name, "%a%b%c");  // no sections: the encoded names
  EXPECT_EQ(store.ProfileList[1]->Name, "ABC");
  ASSERT_EQ(store.CurrentArray.size(), 10u);
  EXPECT_EQ(store.GetCurrentInfo(0)->Name, "own");
  EXPECT_EQ(store.GetCurrentInfo(2)->Name, "DefaultJob2");
}

// A profile file cut short (a full disk, a copy that stopped) keeps the
// profiles and paper sizes it still holds; what is lost gets its defaults,
// the file is written whole again and the store says it was damaged.
TEST_F(ProfileStore, AFileCutShortKeepsWhatItHolds) {
  const struct {
    const char* name;
    const char* cutBefore;  // the section the file ends before
    bool papersDamaged;
    bool profilesKept;  // the edited profile lies before the cut
  } cases[] = {
      {"cut in the profile list", "[ProfileList]", false, true},
      {"cut before the profiles' counts", "[ProfileListInfo]", false, true},
      {"cut in the paper sizes", "[PAPER_B4", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DeleteTree(file_);
    {
      CPaperSizeManager papers(file_);
      CProfileManager store(file_);
      store.ProfileList[1]->Resolution = 0;  // the user's edit of a stored profile
      store.ProfileList[1]->Modified = 1;
      store.Save(0);
      for (int slot = 0; slot < 10; ++slot) store.SetCurrentInfo(*store.ProfileList[slot], slot);
      store.SaveCurrentInfo();
    }
    const std::string whole = FileBytes();
    const size_t cut = whole.find(J(c.cutBefore));
    ASSERT_NE(cut, std::string::npos);
    ASSERT_TRUE(platform::WriteFileAtomic(file_, whole.substr(0, cut)));
    CPaperSizeManager papers(file_);
    CProfileManager store(file_);
    EXPECT_EQ(store.Damaged, c.profilesKept);  // a file without profiles gets the defaults
    EXPECT_EQ(papers.Damaged, c.papersDamaged);
    ASSERT_EQ(store.ProfileList.size(), 10u);
    EXPECT_EQ(store.ProfileList[1]->Name, "DefaultJob1");
    EXPECT_EQ(store.ProfileList[1]->Resolution == 0, c.profilesKept);
    EXPECT_GE(papers.PaperList.size(), 7u);  // the sizes before the cut at least
    for (const PaperSizeInfo* paper : papers.PaperList) EXPECT_GT(paper->Width + (paper->Name == PaperAutoSizeName()), 0);
    // Written whole again: the next load finds nothing amiss.
    CPaperSizeManager papersAgain(file_);
    CProfileManager again(file_);
    EXPECT_FALSE(again.Damaged);
    EXPECT_FALSE(papersAgain.Damaged);
    ASSERT_EQ(again.ProfileList.size(), 10u);
    EXPECT_EQ(again.ProfileList[1]->Resolution == 0, c.profilesKept);
    EXPECT_EQ(papersAgain.PaperList.size(), papers.PaperList.size());
  }
}

}  // namespace

