// One job of the ten job buttons: what a press does with the scanned pages
// (save where, under which name, in which format) and which application it
// starts. The scan settings belong to the slot's current profile. Texts are
// code page 932 as in the settings file; GetExpandedFolder and
// GetSaveFolder answer file-system paths (UTF-8). The record is owned by the
// job store (or by the caller that made a copy).
#pragma once
#include <string>

class CLaunchJobInfo {
 public:
  CLaunchJobInfo() = default;
  virtual ~CLaunchJobInfo() = default;
  CLaunchJobInfo(const CLaunchJobInfo&) = default;
  CLaunchJobInfo& operator=(const CLaunchJobInfo&) = default;

  // StartUp; a value outside 0..2 is first set to 0 in the record.
  int GetStartUp();
  // Compress, or 2 when it lies outside 0..4.
  int GetCompress() const;
  // Stores the name and recomputes IsBuiltInApp.
  void SetApplicationName(const std::string& name);
  const std::string& GetApplicationName() const { return ApplicationName; }
  const std::string& GetApplicationPath() const { return ApplicationPath; }
  void SetApplicationPath(const std::string& path) { ApplicationPath = path; }
  // Display texts of the format and the quality (empty for other values).
  std::string GetFileFormatText() const;
  std::string GetCompressText() const;
  const std::string& GetFolderPath() const { return AceFoldarPath; }
  // The folder with its placeholder expanded, as a file-system path.
  std::string GetExpandedFolder() const;
  // The folder a run saves into: the temporary folder for a job that hands
  // its files to a built-in application, else the expanded folder.
  std::string GetSaveFolder() const;
  // The expansion of a folder text: "<MyDocuments>", "<MyPictures>",
  // "<DeskTop>" or "<Temporary>" as a whole becomes that folder (the
  // temporary folder is made when missing); any other text is the path.
  static std::string ExpandFolderPath(const std::string& folder);

  // Fills the record from a job section of the application's settings
  // file; a key the section lacks (a record cut short) keeps the record's
  // value, which the store has set to the slot's preset.
  void ReadSection(const std::string& file, const std::string& section);
  // Writes the record's keys in order (clamping as the store defines), in
  // one rewrite of the file. False when the file could not be written.
  bool WriteSection(const std::string& file, const std::string& section);
  // Fills the record from the preset row of a slot (0 for one outside 0..9).
  void LoadPreset(int slot);
  // The clamps applied before a write and a copy into the store.
  void ClampForWrite();
  // Takes every persisted field in which `edited` differs from `before`
  // (the record an edit started from), keeping its own for the others.
  void TakeChanges(const CLaunchJobInfo& before, const CLaunchJobInfo& edited);

  int JobNumber = 0;  // slot + 1; not persisted
  std::string SetName;
  int StartUp = 0;  // 0 save, 1 save and start the application, 2 application only
  std::string ApplicationName;
  std::string ApplicationPath;  // looked up from the name; not persisted
  std::string AceFoldarPath;
  std::string SaveFileName;
  int PrefixType = 0;  // 0 date and time, 1 sequence number, 2 nothing
  int PrefixDateTimePattern = 0;
  int PrefixNumberDigit = 0;
  int PrefixNumberStart = 0;
  int FileNameChangeAtScan = 0;
  int UpdateFileName = 0;
  int OpenSaveFolder = 0;
  int Extract = 0;
  int FileFormat = 0;
  int Compress = 0;
  int IsBuiltInApp = 0;  // not persisted

 private:
  void LookUpApplicationPath();
};
