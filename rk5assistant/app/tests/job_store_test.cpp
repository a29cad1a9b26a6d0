/*
 * Checks how the ten job slots get their values and what of them reaches the settings file. A test
 * writes an ini file or leaves it absent, builds a CLaunchJobManager on it, then compares the jobs
 * in memory with the keys read back from the file. The fixture's application object has to exist
 * with its two paths set before a store is built. Text in the file and in the jobs is in code page
 * 932, so Japanese literals go through J before they are compared, while expanded folder paths are
 * UTF-8.
 */
#include <gtest/gtest.h>

#include "app/launch_app.h"
#include "app/launch_job_manager.h"
#include "app/tests/app_fixture.h"
#include "device/folder_helpers.h"
#include "platform/profile.h"
#include "settings/section_names.h"

namespace {

class JobStore : public AppFolders {
 protected:
  // The base has to run first, since P() builds on the folder it makes. The settings file is only
  // named here, not made, so a test that does not write it sees a first start.
  void SetUp() override {
    AppFolders::SetUp();
    app_.ProfileName = file_ = P("config/Rk5Assistant.ini");
    app_.ProgramFolder = P("program");
  }
  // The marker as default tells a key that is not in the file from one that is there with an empty
  // value.
  std::string Value(const std::string& section, const char* key) {
    return platform::GetProfileString(file_, section, key, "<missing>");
  }
  CLaunchAppApp app_;
  std::string file_;
};

TEST_F(JobStore, FirstStartWritesTheTenPresetJobsAndTheApplicationList) {
  // Takes the place of an installed program's registry entry; the slots that use Filoquick get
  // their program path from InstPath.
  Touch(P("program/Rk5Registry.ini"), "[SOFTWARE\\Tavrel\\Filoquick\\Path]\r\nInstPath=/opt/filo\r\n");
  CLaunchJobManager store(file_);
  const char* names[] = {"A4 PDF（片面・グレースケール）",
                         "A4 PDF（両面・グレースケール）",
                         "A4 PDF（片面・フルカラー）",
                         "A3 PDF（片面・グレースケール）",
                         "A4 テキスト付きPDF",
                         "A3/A4サイズ混載スキャン",
                         "PDFをメール添付",
                         "〈Filoquick〉に登録",
                         "〈はがき Filoquick〉に登録",
                         "A2サイズスキャン（キャリアシート使用）"};
  const int startUp[] = {0, 0, 0, 1, 0, 0, 1, 1, 1, 1};
  // Format 0 is saved as .pdf and 3 as .jpg, so the last four presets make JPEG files.
  const int format[] = {0, 0, 0, 0, 0, 0, 3, 3, 3, 3};
  const char* apps[] = {"Filoquick",  "Velto! Cardwise", "はがき Filoquick", "新規メール",       "新規メール",
                        "新規メール", "新規メール",      "Filoquick",        "はがき Filoquick", "新規メール"};
  for (int slot = 0; slot < 10; ++slot) {
    std::string section = "ProgramData" + std::to_string(slot);
    SCOPED_TRACE(section);
    EXPECT_EQ(Value(section, "SetName"), J(names[slot]));
    EXPECT_EQ(Value(section, "StartUp"), std::to_string(startUp[slot]));
    EXPECT_EQ(Value(section, "FileFormat"), std::to_string(format[slot]));
    EXPECT_EQ(Value(section, "Extract"), slot == 4 ? "1" : "0");
    EXPECT_EQ(Value(section, "ApplicationName"), J(apps[slot]));
    EXPECT_EQ(Value(section, "AceFoldarPath"), "<MyDocuments>");
    EXPECT_EQ(Value(section, "SaveFileName"), J("無題"));
    EXPECT_EQ(Value(section, "PrefixNumberDigit"), "3");
    EXPECT_EQ(Value(section, "PrefixNumberStart"), "1");
    EXPECT_EQ(Value(section, "Compress"), "2");
    EXPECT_EQ(Value(section, "PrefixType"), "0");
    EXPECT_EQ(Value(section, "UpdateFileName"), "0");
    // Slots count from 0 and job numbers from 1: slot 0 is job 1, slot 9 is job 10.
    EXPECT_EQ(store.GetJob(slot)->JobNumber, slot + 1);
  }
  // The keys in the order of the key table.
  EXPECT_EQ(platform::GetProfileKeys(file_, "ProgramData6"),
            (std::vector<std::string>{"SetName", "StartUp", "AceFoldarPath", "SaveFileName", "FileNameChangeAtScan",
                                      "UpdateFileName", "OpenSaveFolder", "ApplicationName", "Compress", "FileFormat",
                                      "PrefixType", "PrefixDateTimePattern", "PrefixNumberDigit", "PrefixNumberStart",
                                      "Extract"}));
  EXPECT_EQ(Value("ListCount", "Count"), "4");
  EXPECT_EQ(Value("APP_DATA", "3"), J("新規メール"));
  // The name is turned into code page 932 first and encoded as a section name after that; the
  // other way round would look for a different section.
  EXPECT_EQ(Value(EncodeSectionName(J("APP_はがき Filoquick")), "AppStartingType"), "3");
  EXPECT_EQ(Value(EncodeSectionName("APP_Velto! Cardwise"), "AppPath"),
            "<SOFTWARE\\Vantorsoft\\Applications\\Velto! Cardwise>:Path1:Cardwise.exe");
  // The built-in flag and the program path come with the preset.
  EXPECT_EQ(store.GetJob(7)->IsBuiltInApp, 1);
  EXPECT_EQ(store.GetJob(3)->IsBuiltInApp, 0);
  // InstPath "/opt/filo" from the registry file, joined with the program name of the built-in list
  // entry.
  EXPECT_EQ(store.GetJob(7)->ApplicationPath, "/opt/filo/TVLFile.exe");
  // Slots run from 0 to 9; one past the end gives null, not a new job.
  EXPECT_EQ(store.GetJob(10), nullptr);
}

// A settings file written before the first start (only the scanner's
// transport in it) gets the built-in application list, and the preset jobs
// find their programs; a list the user has is left as it is.
TEST_F(JobStore, AFileWithoutApplicationListGetsTheBuiltInOne) {
  Touch(P("program/Rk5Registry.ini"), "[SOFTWARE\\Tavrel\\Filoquick\\Path]\r\nInstPath=/opt/filo\r\n");
  // The file exists, so this is no first start, but it has no ListCount; that lack alone must
  // bring in the list.
  Touch(file_, "[Device]\r\nSimulatorSocket=t.sock\r\n");
  CLaunchJobManager store(file_);
  EXPECT_EQ(Value("ListCount", "Count"), "4");
  const char* builtIn[] = {"Filoquick", "はがき Filoquick", "Velto! Cardwise", "新規メール"};
  for (int n = 0; n < 4; ++n) EXPECT_EQ(Value("APP_DATA", std::to_string(n).c_str()), J(builtIn[n]));
  EXPECT_EQ(store.GetJob(7)->ApplicationPath, "/opt/filo/TVLFile.exe");
  // Adding the list must leave the sections that were there before as they were.
  EXPECT_EQ(Value("Device", "SimulatorSocket"), "t.sock");

  // Now the list is the user's own, with one entry. A second store must neither raise the count to
  // 4 again nor put the built-in name back over "viewer".
  platform::WriteProfileString(file_, "ListCount", "Count", "1");
  platform::WriteProfileString(file_, "APP_DATA", "0", "viewer");
  CLaunchJobManager again(file_);
  EXPECT_EQ(Value("ListCount", "Count"), "1");
  EXPECT_EQ(Value("APP_DATA", "0"), "viewer");
}

// A value outside its range reads as its default, so that no job runs with
// a format, pattern or digit count nothing can write; the file keeps the
// values until the job is saved.
TEST_F(JobStore, OutOfRangeValuesReadAsTheirDefaults) {
  // Slot 2 has every checked key just or far outside its range; slot 3 has the highest accepted
  // values, such as FileFormat 8, the last format with an extension. Keys that slot 3 lacks come
  // from its preset.
  Touch(file_,
        "[ProgramData2]\r\nSetName=Mine\r\nStartUp=7\r\nCompress=9\r\nPrefixType=5\r\nUpdateFileName=3\r\n"
        "FileNameChangeAtScan=-1\r\nOpenSaveFolder=2\r\nFileFormat=12\r\nPrefixNumberDigit=40\r\n"
        "PrefixDateTimePattern=9\r\nExtract=3\r\n"
        "[ProgramData3]\r\nSetName=Edge\r\nStartUp=2\r\nCompress=4\r\nPrefixType=2\r\nFileFormat=8\r\n"
        "PrefixNumberDigit=9\r\nPrefixDateTimePattern=7\r\nExtract=1\r\n");
  CLaunchJobManager store(file_);
  CLaunchJobInfo* job = store.GetJob(2);
  ASSERT_NE(job, nullptr);
  // `read` is what slot 2 gave, `edge` is what slot 3 has to give.
  struct Case {
    const char* key;
    int read, edge;
  } cases[] = {{"StartUp", job->StartUp, 2},
               {"Compress", job->Compress, 4},
               {"PrefixType", job->PrefixType, 2},
               {"UpdateFileName", job->UpdateFileName, 0},
               {"FileNameChangeAtScan", job->FileNameChangeAtScan, 0},
               {"OpenSaveFolder", job->OpenSaveFolder, 0},
               {"FileFormat", job->FileFormat, 8},
               {"PrefixNumberDigit", job->PrefixNumberDigit, 9},
               {"PrefixDateTimePattern", job->PrefixDateTimePattern, 7},
               {"Extract", job->Extract, 1}};
  const CLaunchJobInfo* edge = store.GetJob(3);
  // Compared with `cases` by index, so both lists must keep the same order; a new key goes into
  // both at the same place.
  const int edgeValues[] = {edge->StartUp,      edge->Compress,          edge->PrefixType,
                            edge->UpdateFileName, edge->FileNameChangeAtScan, edge->OpenSaveFolder,
                            edge->FileFormat,   edge->PrefixNumberDigit, edge->PrefixDateTimePattern,
                            edge->Extract};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The default is 0 for each key but Compress, where it is 2: FileFormat=12 reads as 0,
    // Compress=9 as 2.
    EXPECT_EQ(cases[i].read, std::string(cases[i].key) == "Compress" ? 2 : 0) << cases[i].key;
    EXPECT_EQ(edgeValues[i], cases[i].edge) << cases[i].key;  // the ends of the ranges read as they are
  }
  EXPECT_EQ(Value("ProgramData2", "FileFormat"), "12");  // unchanged until saved
  // Saving writes the values in memory, so the 12 in the file becomes the 0 it was read as.
  store.SaveJob(2);
  EXPECT_EQ(Value("ProgramData2", "FileFormat"), "0");
  EXPECT_EQ(Value("ProgramData2", "Compress"), "2");
  // The other slots of an existing file come from the presets, unwritten.
  EXPECT_EQ(store.GetJob(6)->SetName, J("PDFをメール添付"));
  EXPECT_EQ(Value("ProgramData6", "SetName"), "<missing>");
}

TEST_F(JobStore, SectionsWithoutNameFallBackToDefaultThenPreset) {
  // An empty SetName makes the whole section count as absent. Slot 3 then goes to its
  // ProgramDefault section, slot 4 has none and goes to the preset, and slot 5 has a name and so
  // wins over its default.
  Touch(file_, J("[ProgramData3]\r\nSetName=\r\nStartUp=2\r\n[ProgramDefault3]\r\nSetName=既定\r\nFileFormat=5\r\n"
                 "[ProgramData4]\r\nSetName=\r\nFileFormat=6\r\n[ProgramData5]\r\nSetName=User5\r\n"
                 "[ProgramDefault5]\r\nSetName=Default5\r\n"));
  CLaunchJobManager store(file_);
  EXPECT_EQ(store.GetJob(3)->SetName, J("既定"));
  EXPECT_EQ(store.GetJob(3)->FileFormat, 5);
  EXPECT_EQ(store.GetJob(3)->JobNumber, 4);
  EXPECT_EQ(store.GetJob(4)->SetName, J("A4 テキスト付きPDF"));
  // The FileFormat=6 beside the empty name is dropped too: the preset's 0 is used, not a mix of
  // both.
  EXPECT_EQ(store.GetJob(4)->FileFormat, 0);
  EXPECT_EQ(store.GetJob(5)->SetName, "User5");
  // A reset passes over the user's section and takes the default section where there is one, else
  // the preset, as slot 4 shows below.
  store.ResetJob(5);
  EXPECT_EQ(store.GetJob(5)->SetName, "Default5");
  store.ResetJob(4);
  EXPECT_EQ(store.GetJob(4)->SetName, J("A4 テキスト付きPDF"));
  EXPECT_EQ(Value("ProgramDefault5", "SetName"), "Default5");  // never written
}

// A record cut short (a kill while an older version wrote it key by key)
// keeps what it holds; the keys it lacks read as its slot's preset, never
// as empty.
TEST_F(JobStore, KeysAHalfWrittenRecordLacksReadAsThePreset) {
  // StartUp is 0 here while the preset of slot 6 has 1, so the test can tell that a key in the
  // file wins over the preset.
  Touch(file_, "[ProgramData6]\r\nSetName=mine\r\nStartUp=0\r\nAceFoldarPath=/data\r\n");
  CLaunchJobManager store(file_);
  CLaunchJobInfo preset;
  // The expected values come from the preset itself, so the test holds when a preset is changed.
  preset.LoadPreset(6);
  const CLaunchJobInfo* job = store.GetJob(6);
  EXPECT_EQ(job->SetName, "mine");
  EXPECT_EQ(job->StartUp, 0);
  EXPECT_EQ(job->AceFoldarPath, "/data");
  EXPECT_EQ(job->SaveFileName, preset.SaveFileName);
  EXPECT_EQ(job->FileFormat, preset.FileFormat);
  EXPECT_EQ(job->PrefixNumberDigit, 3);
  EXPECT_EQ(job->PrefixNumberStart, 1);
  EXPECT_EQ(job->Compress, 2);
  EXPECT_EQ(job->GetApplicationName(), preset.GetApplicationName());
}

TEST_F(JobStore, SetJobCopiesWithTheWriteClamps) {
  CLaunchJobManager store(file_);
  CLaunchJobInfo source;
  source.SetName = "Copy";
  source.StartUp = 9;
  source.Compress = 8;
  source.PrefixType = 3;
  source.SetApplicationName("Filoquick");
  source.ApplicationPath = "/not/copied";
  store.GetJob(1)->ApplicationPath = "/kept";
  // Values out of range are replaced on the way: StartUp 9 becomes 0, Compress 8 becomes 2,
  // PrefixType 3 becomes 0. StartUp is put right in the source as well, while Compress stays 8
  // there; a caller that goes on using the source must count on that.
  store.SetJob(source, 1);
  CLaunchJobInfo* job = store.GetJob(1);
  EXPECT_EQ(job->SetName, "Copy");
  EXPECT_EQ(job->StartUp, 0);
  EXPECT_EQ(source.StartUp, 0);
  EXPECT_EQ(job->Compress, 2);
  EXPECT_EQ(source.Compress, 8);
  EXPECT_EQ(job->PrefixType, 0);
  // Follows from the application name, which is copied; the program path is not, so the slot keeps
  // its own.
  EXPECT_EQ(job->IsBuiltInApp, 1);
  EXPECT_EQ(job->ApplicationPath, "/kept");
}

// A placeholder counts only as the whole text and in its exact letter case; everything else passes
// through, turned from code page 932 into UTF-8.
TEST_F(JobStore, FolderPlaceholdersAndTheSaveFolder) {
  struct {
    std::string folder;
    std::string expanded;
  } cases[] = {
      {"<MyDocuments>", P("docs")},
      {"<MyPictures>", P("pics")},
      {"<DeskTop>", P("desk")},
      {"<mydocuments>", "<mydocuments>"},
      {"<Temporary>/sub", "<Temporary>/sub"},
      {J("/data/スキャン"), "/data/スキャン"},
  };
  for (const auto& c : cases) EXPECT_EQ(CLaunchJobInfo::ExpandFolderPath(c.folder), c.expanded) << c.folder;

  std::string temp = CLaunchJobInfo::ExpandFolderPath("<Temporary>");
  // The user's id is part of the path, so users who share a temporary folder do not share this
  // one.
  EXPECT_EQ(temp, P("tmp/lumidesk-") + std::to_string(getuid()) + "/Tavrel/Lumidesk W RD-K47");
  // Expanding also makes the folder; the test never does so itself.
  EXPECT_TRUE(platform::FolderExists(temp));

  CLaunchJobInfo job;
  job.AceFoldarPath = "<DeskTop>";
  job.StartUp = 1;
  job.SetApplicationName(J("はがき Filoquick"));
  // The job's own folder is passed over only when both hold: StartUp is 1 and the application is a
  // built-in one. The cases below take away one condition at a time and get the desktop back.
  EXPECT_EQ(job.GetSaveFolder(), temp);
  job.StartUp = 0;
  EXPECT_EQ(job.GetSaveFolder(), P("desk"));
  job.StartUp = 1;
  job.SetApplicationName("filoquick");  // letter case counts
  EXPECT_EQ(job.IsBuiltInApp, 0);
  EXPECT_EQ(job.GetSaveFolder(), P("desk"));
}

}  // namespace
