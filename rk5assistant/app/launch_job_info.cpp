// The job record.
#include "app/launch_job_info.h"

#include "app/app_list.h"
#include "device/folder_helpers.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "settings/section_names.h"
#include "settings/settings_text.h"

namespace {
// Holds what a job button does and moves that record between memory, the settings file and the
// built-in presets. LoadPreset gives a complete record, ReadSection lays the stored keys over the
// values already there and brings numbers back into range, and WriteSection stores the result in
// one batch. TakeChanges merges an edit into a record that may have changed meanwhile. Whenever
// the application name changes, IsBuiltInApp must follow, because GetSaveFolder chooses the folder
// by it; that is why names go through SetApplicationName.
constexpr const char* kFileFormatTexts[] = {"PDFマルチ", "PDF２ページ毎", "PDFシングル", "JPEG",      "BMP",
                                            "PNG",       "GIF",           "TIFF圧縮",    "TIFF非圧縮"};
// Indexed by Compress from 0, while the number in the text counts from 1: the default 2 shows as
// "中(3)".
constexpr const char* kCompressTexts[] = {"最低(1)", "低(2)", "中(3)", "高(4)", "最高(5)"};

struct Preset {
  const char* setName;
  int startUp;
  int fileFormat;
  int extract;
  const char* application;
};
// One row for each slot 0 to 9, in button order; LoadPreset uses the slot as the index, so moving
// a row changes another button's defaults.
constexpr Preset kPresets[] = {
    {"A4 PDF（片面・グレースケール）", 0, 0, 0, "Filoquick"},
    {"A4 PDF（両面・グレースケール）", 0, 0, 0, "Velto! Cardwise"},
    {"A4 PDF（片面・フルカラー）", 0, 0, 0, "はがき Filoquick"},
    {"A3 PDF（片面・グレースケール）", 1, 0, 0, "新規メール"},
    {"A4 テキスト付きPDF", 0, 0, 1, "新規メール"},
    {"A3/A4サイズ混載スキャン", 0, 0, 0, "新規メール"},
    {"PDFをメール添付", 1, 3, 0, "新規メール"},
    {"〈Filoquick〉に登録", 1, 3, 0, "Filoquick"},
    {"〈はがき Filoquick〉に登録", 1, 3, 0, "はがき Filoquick"},
    {"A2サイズスキャン（キャリアシート使用）", 1, 3, 0, "新規メール"},
};

// Out of range means 0, not the nearest limit: with max 2, a value of 3 becomes 0 and not 2.
int ClampSwitch(int value, int max) { return value < 0 || value > max ? 0 : value; }

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

int CLaunchJobInfo::GetStartUp() {
  StartUp = ClampSwitch(StartUp, 2);
  return StartUp;
}

int CLaunchJobInfo::GetCompress() const { return Compress < 0 || Compress > 4 ? 2 : Compress; }

// Leaves ApplicationPath alone; the caller looks the path up or sets it after the name.
void CLaunchJobInfo::SetApplicationName(const std::string& name) {
  ApplicationName = name;
  IsBuiltInApp = IsBuiltInAppName(name) ? 1 : 0;
}

std::string CLaunchJobInfo::GetFileFormatText() const {
  // The bound 9 is the number of texts and has to grow with the table, together with the limit 8
  // in ReadSection.
  return FileFormat >= 0 && FileFormat < 9 ? SettingsText(kFileFormatTexts[FileFormat]) : std::string();
}

std::string CLaunchJobInfo::GetCompressText() const {
  return Compress >= 0 && Compress < 5 ? SettingsText(kCompressTexts[Compress]) : std::string();
}

std::string CLaunchJobInfo::ExpandFolderPath(const std::string& folder) {
  // The whole text has to match: "<MyDocuments>/Scan" is not expanded and is taken as a literal
  // path.
  if (folder == "<MyDocuments>") return platform::GetDocumentsFolder();
  if (folder == "<MyPictures>") return platform::GetPicturesFolder();
  if (folder == "<DeskTop>") return platform::GetDesktopFolder();
  if (folder == "<Temporary>") {
    std::string temp;
    GetTempFolder(&temp);  // not checked: the saving caller finds a missing folder
    return WithoutTrailingSlashes(temp);
  }
  return platform::Cp932ToUtf8(folder);
}

std::string CLaunchJobInfo::GetExpandedFolder() const { return ExpandFolderPath(AceFoldarPath); }

std::string CLaunchJobInfo::GetSaveFolder() const {
  // Both conditions count. A job with StartUp 0 or 2, or one that starts another application, uses
  // its own folder.
  if (StartUp == 1 && IsBuiltInApp == 1) return ExpandFolderPath("<Temporary>");
  return GetExpandedFolder();
}

void CLaunchJobInfo::LookUpApplicationPath() { ApplicationPath = GetAppPathByName(ApplicationName); }

void CLaunchJobInfo::ReadSection(const std::string& file, const std::string& section) {
  // A key the section lacks keeps the record's value.
  auto text = [&](const char* key, std::string* field) {
    // The \x01 default marks a missing key, because an empty text is itself a valid value and
    // could not be told apart from a key that is not there.
    const std::string value = platform::GetProfileString(file, section, key, std::string(1, '\x01'));
    if (value != std::string(1, '\x01')) *field = value;
  };
  auto number = [&](const char* key, int* field) { *field = ReadProfileInt(file, section, key, *field); };
  text("SetName", &SetName);
  number("StartUp", &StartUp);
  text("AceFoldarPath", &AceFoldarPath);
  number("FileNameChangeAtScan", &FileNameChangeAtScan);
  number("UpdateFileName", &UpdateFileName);
  number("OpenSaveFolder", &OpenSaveFolder);
  // Read into a copy and passed through SetApplicationName, so that IsBuiltInApp is recomputed
  // even when the key is missing.
  std::string application = ApplicationName;
  text("ApplicationName", &application);
  SetApplicationName(application);
  number("Compress", &Compress);
  number("FileFormat", &FileFormat);
  text("SaveFileName", &SaveFileName);
  number("PrefixType", &PrefixType);
  number("PrefixDateTimePattern", &PrefixDateTimePattern);
  number("PrefixNumberDigit", &PrefixNumberDigit);
  number("PrefixNumberStart", &PrefixNumberStart);
  number("Extract", &Extract);
  // Values outside their ranges read as the defaults, as the settings do.
  ClampForWrite();
  // Falls back to 2 rather than 0, unlike the other fields: a stored 7 reads as 2.
  Compress = GetCompress();
  FileFormat = ClampSwitch(FileFormat, 8);
  PrefixDateTimePattern = ClampSwitch(PrefixDateTimePattern, 7);
  PrefixNumberDigit = ClampSwitch(PrefixNumberDigit, 9);
  Extract = ClampSwitch(Extract, 1);
  // Comes after the name has been read, since the path is looked up by it.
  LookUpApplicationPath();
}

// Covers only the fields listed here; ReadSection and WriteSection treat Compress separately. A
// PrefixType of 5 becomes 0 in the record itself, not just in the file.
void CLaunchJobInfo::ClampForWrite() {
  StartUp = ClampSwitch(StartUp, 2);
  FileNameChangeAtScan = ClampSwitch(FileNameChangeAtScan, 1);
  UpdateFileName = ClampSwitch(UpdateFileName, 1);
  OpenSaveFolder = ClampSwitch(OpenSaveFolder, 1);
  PrefixType = ClampSwitch(PrefixType, 2);
}

bool CLaunchJobInfo::WriteSection(const std::string& file, const std::string& section) {
  ClampForWrite();
  platform::ProfileBatch record(file);  // the record reaches the file whole
  auto text = [&](const char* key, const std::string& value) {
    // Single results are not looked at here; WriteSection answers with the result of the commit at
    // its end.
    platform::WriteProfileString(file, section, key, value);
  };
  auto number = [&](const char* key, int value) { WritePrivateProfileInt(file, section, key, value); };
  text("SetName", SetName);
  number("StartUp", StartUp);
  text("AceFoldarPath", AceFoldarPath);
  text("SaveFileName", SaveFileName);
  number("FileNameChangeAtScan", FileNameChangeAtScan);
  number("UpdateFileName", UpdateFileName);
  number("OpenSaveFolder", OpenSaveFolder);
  text("ApplicationName", ApplicationName);
  // Writes the corrected value without changing the record: a Compress of 9 is stored as 2 and
  // stays 9 in memory.
  number("Compress", GetCompress());
  number("FileFormat", FileFormat);
  number("PrefixType", PrefixType);
  number("PrefixDateTimePattern", PrefixDateTimePattern);
  number("PrefixNumberDigit", PrefixNumberDigit);
  number("PrefixNumberStart", PrefixNumberStart);
  number("Extract", Extract);
  return record.Commit();
}

void CLaunchJobInfo::TakeChanges(const CLaunchJobInfo& before, const CLaunchJobInfo& edited) {
  // Compares one field in the two edit states and copies it only if the edit changed it. With
  // StartUp 0 before and 0 after the edit, an own value of 1 stays; with 0 before and 2 after, it
  // becomes 2.
  auto take = [&](auto CLaunchJobInfo::*field) {
    if (edited.*field != before.*field) this->*field = edited.*field;
  };
  take(&CLaunchJobInfo::SetName);
  take(&CLaunchJobInfo::StartUp);
  // A folder shown and stored expanded ("<MyDocuments>" as its path) is the same folder.
  if (edited.GetExpandedFolder() != before.GetExpandedFolder()) AceFoldarPath = edited.AceFoldarPath;
  take(&CLaunchJobInfo::SaveFileName);
  take(&CLaunchJobInfo::PrefixType);
  take(&CLaunchJobInfo::PrefixDateTimePattern);
  take(&CLaunchJobInfo::PrefixNumberDigit);
  take(&CLaunchJobInfo::PrefixNumberStart);
  take(&CLaunchJobInfo::FileNameChangeAtScan);
  take(&CLaunchJobInfo::UpdateFileName);
  take(&CLaunchJobInfo::OpenSaveFolder);
  take(&CLaunchJobInfo::Extract);
  take(&CLaunchJobInfo::FileFormat);
  take(&CLaunchJobInfo::Compress);
  // Name and path are taken together, so the path always belongs to the name. The edited path is
  // used as it stands, without a new lookup.
  if (edited.ApplicationName != before.ApplicationName) {
    SetApplicationName(edited.ApplicationName);
    ApplicationPath = edited.ApplicationPath;
  }
}

void CLaunchJobInfo::LoadPreset(int slot) {
  if (slot < 0 || slot > 9) slot = 0;
  const Preset& row = kPresets[slot];
  // Set after the slot was corrected: slot 12 loads the row of slot 0 and gets number 1.
  JobNumber = slot + 1;
  SetName = SettingsText(row.setName);
  StartUp = row.startUp;
  AceFoldarPath = "<MyDocuments>";
  SaveFileName = SettingsText("無題");
  PrefixType = 0;
  PrefixDateTimePattern = 0;
  PrefixNumberDigit = 3;
  PrefixNumberStart = 1;
  FileNameChangeAtScan = 0;
  UpdateFileName = 0;
  OpenSaveFolder = 0;
  Compress = 2;
  FileFormat = row.fileFormat;
  Extract = row.extract;
  SetApplicationName(SettingsText(row.application));
  // Needs the name set just before, and finds the path through the application list; the job store
  // therefore writes that list before it loads presets on a first run.
  LookUpApplicationPath();
}
