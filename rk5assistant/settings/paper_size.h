// The paper-size store over the profile file: the list of named page sizes
// that profiles refer to by name, the two built-in entries (automatic size
// detection and all images), the standard sizes written when the file has
// none, and each entry's display text. Like the profile store it reads
// everything when constructed, writes back on request and can throw away
// uncommitted changes; it owns the entries of its lists.
#pragma once
#include <string>
#include <vector>

// Values of PaperSizeInfo::Type.
inline constexpr int PAPER_TYPE_BUILTIN = 0;     // built-in or standard: the editor keeps it
inline constexpr int PAPER_TYPE_USER = 1;
inline constexpr int PAPER_TYPE_NEW = 2;         // not yet committed in the editor; never saved

inline constexpr unsigned PAPER_STS_ALLOC = 0x20410002;

// Size limits (inclusive) in millimetres; in inches they are divided by
// 25.4 (431.8 mm is 17 inches).
inline constexpr double PAPER_MIN_WIDTH_MM = 55.0;
inline constexpr double PAPER_MAX_WIDTH_MM = 297.0;
inline constexpr double PAPER_MIN_HEIGHT_MM = 91.0;
inline constexpr double PAPER_MAX_HEIGHT_MM = 431.8;

// The names of the built-in entries (code page 932): "自動サイズ検知", and a
// double quote followed by "全画像", which no user entry can take.
const std::string& PaperAutoSizeName();
const std::string& PaperAllImagesName();

struct PaperSizeInfo {
  std::string Name;         // also the key by which profiles refer to the entry
  int Type = 0;             // see above
  std::string DisplayText;  // built from the other fields, never stored
  int Unit = 0;             // 0 millimetres, 1 inches
  double Width = 0.0;
  double Height = 0.0;
  int Modified = 0;         // write at the next save
  int Added = 0;            // created since the last save
  // The values at the last load or save; cancel restores them.
  std::string SavedName;
  std::string SavedText;
  int SavedUnit = 0;
  double SavedWidth = 0.0;
  double SavedHeight = 0.0;

  // The values of a new record again.
  void Reset();
  // Sets the saved copies to the present values.
  void KeepSaved();
};

class CPaperSizeManager {
 public:
  explicit CPaperSizeManager(const std::string& fileName);
  virtual ~CPaperSizeManager();
  CPaperSizeManager(const CPaperSizeManager&) = delete;
  CPaperSizeManager& operator=(const CPaperSizeManager&) = delete;

  // (Re)reads the list; creates and writes the standard sizes when the file
  // has none, and recovers a file that was cut short (Damaged). Always 0.
  int Load();
  // Writes the list back; all = 1 rewrites every section, 0 only the
  // modified ones. One write of the file; false (errno why) when it was not
  // made: the list then keeps its changes, for a later save or a cancel.
  bool Save(int all);
  // Throws away every change since the last load or save.
  void Cancel();

  // The first entry whose name equals the name byte for byte; null if none.
  PaperSizeInfo* FindPaperSize(const std::string& name);
  // The name of the first entry with that display text; empty when none.
  std::string GetNameFromText(const std::string& text);
  // The display text of the first entry with that name; empty when none.
  std::string GetTextFromName(const std::string& name);

  PaperSizeInfo* CreatePaperSizeInfo(const std::string& section);
  PaperSizeInfo* CreateAutoSize();
  PaperSizeInfo* CreateAllImagesSize();
  void CreateDefaultData();
  std::string GetPaperSectionName(const std::string& name) const;
  int WritePaperListEntry(const PaperSizeInfo& info, int position);
  // Writes the five keys; on the first failure deletes the whole section
  // and returns 0; 1 on success.
  int WritePaperSize(const PaperSizeInfo& info);
  // The display text, for example "A4ヨコ(297x210mm)" or "レタータテ(8.5x11inch)".
  static std::string GetDisplayText(const PaperSizeInfo& info);

  // Read and changed directly by the settings dialog and the editor.
  std::vector<PaperSizeInfo*> PaperList;    // owned, display order
  std::vector<PaperSizeInfo*> SavedList;    // PaperList after the last load or save
  std::vector<PaperSizeInfo*> RemovedList;  // owned, taken out since the last save
  std::string FileName;
  // A load of this store found the file damaged (cut short): it kept the sizes it
  // could read and wrote the file whole again.
  bool Damaged = false;
  // The last Load read the file whole (not the built-in sizes a failed read
  // leaves): its list may be written back after a failed read elsewhere.
  bool ReadWhole = false;

 private:
  void Clear();
};
