// The paper-size store: entries, display texts, load, save and cancel.
#include "settings/paper_size.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>

#include "device/error_log.h"
#include "platform/profile.h"
#include "settings/section_names.h"
#include "settings/settings_text.h"

namespace {

// Keeps the paper sizes in memory and carries them to and from the profile file. Load turns the
// listed names into heap entries, or falls back on the standard table when the file offers no
// sizes, and Save rewrites the list and the sections that changed. PaperList and RemovedList own
// the entries, while SavedList holds plain pointers to the same objects, so that Cancel can bring
// back the earlier order. Each entry also carries a copy of its last saved values, and Modified
// decides both what Save(0) writes and what Cancel restores.
const char kListInfo[] = "PaperListInfo";
const char kList[] = "PaperList";

struct StandardSize {
  const char* name;  // UTF-8
  int unit;
  double width, height;
};

// The row order becomes the list order. These values go into entries without passing ReadSize, so
// keep them inside the limits: 55x91 is exactly the lower limit and 11x17 inches reaches the upper
// height. The 0x0 row is the automatic size, whose text shows no measurements.
const StandardSize kStandardSizes[] = {
    {"自動サイズ検知", 0, 0, 0}, {"A3タテ", 0, 297, 420},       {"A4タテ", 0, 210, 297},
    {"A4ヨコ", 0, 297, 210},     {"A5タテ", 0, 148, 210},       {"A5ヨコ", 0, 210, 148},
    {"A6タテ", 0, 105, 148},     {"A6ヨコ", 0, 148, 105},       {"B4タテ", 0, 257, 364},
    {"B5タテ", 0, 182, 257},     {"B5ヨコ", 0, 257, 182},       {"B6タテ", 0, 128, 182},
    {"B6ヨコ", 0, 182, 128},     {"はがきタテ", 0, 100, 148},   {"はがきヨコ", 0, 148, 100},
    {"名刺タテ", 0, 55, 91},     {"レタータテ", 1, 8.5, 11},    {"レターヨコ", 1, 11, 8.5},
    {"リーガルタテ", 1, 8.5, 14}, {"タブロイドタテ", 1, 11, 17},
};

// A size read from the file, clamped to the unit's limits; a text that is
// no number reads as 0 and so as the minimum.
double ReadSize(const std::string& file, const std::string& section, const char* key, double lo, double hi) {
  double v = ParseDecimal(ReadProfileText(file, section, key, "", 15));
  // NaN needs its own test, because both range comparisons are false for it and it would come back
  // as the size.
  if (std::isnan(v) || v < lo) return lo;
  return v > hi ? hi : v;
}

// The integer part of a value as "%d" shows it.
std::string IntegerText(double v) { return FormatFixed(std::trunc(v) + 0.0, 0); }

// The added 0.01 absorbs binary rounding just below a step. 210 becomes 210.01, whose fraction is
// under 0.1, and shows as "210"; 210.5 becomes 210.51 and shows as "210.5".
std::string MillimetreText(double size) {
  double v = size + 0.01;
  return v - std::trunc(v) < 0.1 ? IntegerText(v) : FormatFixed(v, 1);
}

// Shows as few decimals as the value needs, judged on whole hundredths: 11 gives 1100 and "11",
// 8.5 gives 850 and "8.5", 8.27 gives 827 and "8.27". The added 0.001 keeps a value stored
// slightly low from losing a hundredth in trunc.
std::string InchText(double size) {
  double a = size + 0.001;
  double n = std::trunc(a * 100);
  if (std::fmod(n, 100) == 0) return IntegerText(a);
  if (std::fmod(n, 10) == 0) return FormatFixed(a, 1);
  return FormatFixed(a, 2);
}

// Allocation failure is logged and returned as null instead of thrown, so callers must test the
// result.
PaperSizeInfo* NewEntry(const char* function) {
  PaperSizeInfo* info = new (std::nothrow) PaperSizeInfo;
  if (!info) WriteErrorLog(nullptr, "%s new error. code:%08x", function, PAPER_STS_ALLOC);
  return info;
}

// Compares addresses, not names: two entries with equal names are still different objects here.
template <typename T>
bool Contains(const std::vector<T*>& list, const T* item) {
  for (const T* p : list)
    if (p == item) return true;
  return false;
}

}  // namespace

// Converted on the first call and then kept, so the returned reference stays valid for later
// comparisons.
const std::string& PaperAutoSizeName() {
  static const std::string name = SettingsText("自動サイズ検知");
  return name;
}

const std::string& PaperAllImagesName() {
  static const std::string name = SettingsText("\"全画像");
  return name;
}

// Also clears the saved copies and both change flags.
void PaperSizeInfo::Reset() { *this = PaperSizeInfo(); }

// Type is not among the copies, so Cancel cannot bring back a changed type.
void PaperSizeInfo::KeepSaved() {
  SavedName = Name;
  SavedText = DisplayText;
  SavedUnit = Unit;
  SavedWidth = Width;
  SavedHeight = Height;
}

CPaperSizeManager::CPaperSizeManager(const std::string& fileName) : FileName(fileName) { Load(); }

CPaperSizeManager::~CPaperSizeManager() { Clear(); }

// SavedList is emptied without deleting, since its pointers refer to entries the other two lists
// own. Pointers handed out earlier dangle after this, and so after a Load.
void CPaperSizeManager::Clear() {
  for (PaperSizeInfo* p : PaperList) delete p;
  for (PaperSizeInfo* p : RemovedList) delete p;
  PaperList.clear();
  RemovedList.clear();
  SavedList.clear();
}

// A unit other than 1 is shown as millimetres. Callers that change the name, unit or size must
// call this again and store the result, as DisplayText does not follow by itself.
std::string CPaperSizeManager::GetDisplayText(const PaperSizeInfo& info) {
  if (info.Name == PaperAutoSizeName() || info.Name == PaperAllImagesName()) return info.Name;
  if (info.Unit == 1) return info.Name + "(" + InchText(info.Width) + "x" + InchText(info.Height) + "inch)";
  return info.Name + "(" + MillimetreText(info.Width) + "x" + MillimetreText(info.Height) + "mm)";
}

// The prefix must match the one Load passes to StoredSectionNames, or recovery would not find the
// sections.
std::string CPaperSizeManager::GetPaperSectionName(const std::string& name) const {
  return "PAPER_" + EncodeSectionName(name);
}

int CPaperSizeManager::Load() {
  Clear();
  // Tested here and again after the list is read, so a read error at either point leaves ReadWhole
  // false.
  ReadWhole = platform::ProfileReadError(FileName) == 0;
  int count = ReadProfileInt(FileName, kListInfo, "PaperSizeNum", -1);
  std::vector<std::string> names;
  for (int p : ListPositions(FileName, kList, count <= 0 ? INT_MAX : count)) {
    std::string name = ReadProfileText(FileName, kList, std::to_string(p), "", 4095);
    if (!name.empty()) names.push_back(name);
  }
  // A file cut short lacks its count or part of its list: the sizes it
  // still holds are kept, and the file is written whole again.
  const bool shortList = count <= 0 || static_cast<int>(names.size()) < count;
  // With a count of 20 and 12 readable names the list is short, and the stored sections are
  // searched for the rest. If there are none, a positive count still loads the 12 names as they
  // stand.
  const std::vector<std::string> stored =
      shortList ? StoredSectionNames(FileName, "PAPER_", 255) : std::vector<std::string>();
  if (!stored.empty()) {
    Damaged = true;
    WriteErrorLog(nullptr, "CPaperSizeManager::Load() damaged file, kept what could be read: %s", FileName.c_str());
    // The two built-in sizes have no sections of their own.
    MendListedNames(&names, stored, [](const std::string& name) {
      return name == PaperAutoSizeName() || name == PaperAllImagesName();
    });
  } else if (count <= 0) {
    // Neither a count nor any section exists, so the standard sizes are created and written at
    // once.
    CreateDefaultData();
    Save(1);
    return 0;
  }
  ReadWhole = ReadWhole && platform::ProfileReadError(FileName) == 0;
  for (const std::string& name : names) {
    PaperSizeInfo* info = name == PaperAutoSizeName()     ? CreateAutoSize()
                          : name == PaperAllImagesName() ? CreateAllImagesSize()
                                                         : CreatePaperSizeInfo(GetPaperSectionName(name));
    if (!info) continue;
    PaperList.push_back(info);
    SavedList.push_back(info);
  }
  if (Damaged) {
    platform::ProfileBatch batch(FileName);
    if (PaperList.empty()) CreateDefaultData();
    Save(1);
  }
  return 0;
}

PaperSizeInfo* CPaperSizeManager::CreatePaperSizeInfo(const std::string& section) {
  PaperSizeInfo* info = NewEntry("CPaperSizeManager::CreatePaperSizeInfo()");
  if (!info) return nullptr;
  // A missing Type reads as -1 and makes a user entry; just a stored 0 gives a built-in one. A
  // missing Unit likewise means millimetres.
  info->Type = ReadProfileInt(FileName, section, "Type", -1) == 0 ? PAPER_TYPE_BUILTIN : PAPER_TYPE_USER;
  info->Name = ReadProfileText(FileName, section, "Name", "", 255);
  info->Unit = ReadProfileInt(FileName, section, "Unit", -1) == 1 ? 1 : 0;
  double scale = info->Unit == 1 ? 25.4 : 1.0;
  // The limits are scaled to the entry's unit, so 297 mm becomes about 11.69 inches. The inch
  // height limit is written as 17.0, which keeps a 17 inch sheet clear of rounding in 431.8 /
  // 25.4.
  info->Width = ReadSize(FileName, section, "Width", PAPER_MIN_WIDTH_MM / scale, PAPER_MAX_WIDTH_MM / scale);
  info->Height = info->Unit == 1
                     ? ReadSize(FileName, section, "Height", PAPER_MIN_HEIGHT_MM / scale, 17.0)
                     : ReadSize(FileName, section, "Height", PAPER_MIN_HEIGHT_MM, PAPER_MAX_HEIGHT_MM);
  info->DisplayText = GetDisplayText(*info);
  // Must follow DisplayText, which is one of the copied values.
  info->KeepSaved();
  return info;
}

PaperSizeInfo* CPaperSizeManager::CreateAutoSize() {
  PaperSizeInfo* info = NewEntry("CPaperSizeManager::CreateAutoSize()");
  if (!info) return nullptr;
  info->Name = PaperAutoSizeName();
  info->DisplayText = GetDisplayText(*info);
  info->KeepSaved();
  return info;
}

PaperSizeInfo* CPaperSizeManager::CreateAllImagesSize() {
  PaperSizeInfo* info = NewEntry("CPaperSizeManager::CreateAllImagesSize()");
  if (!info) return nullptr;
  info->Name = PaperAllImagesName();
  info->Width = 297;
  // Set directly, so this height may exceed the 431.8 mm limit that ReadSize applies to stored
  // sizes.
  info->Height = 470;
  info->DisplayText = GetDisplayText(*info);
  info->KeepSaved();
  return info;
}

void CPaperSizeManager::CreateDefaultData() {
  for (const StandardSize& s : kStandardSizes) {
    PaperSizeInfo* info = NewEntry("CPaperSizeManager::CreateDefaultData()");
    if (!info) return;
    info->Name = SettingsText(s.name);
    info->Type = PAPER_TYPE_BUILTIN;
    info->Unit = s.unit;
    info->Width = s.width;
    info->Height = s.height;
    info->DisplayText = GetDisplayText(*info);
    info->KeepSaved();
    // Keeps the entry due for writing, so if the save that follows fails, a later Save(0) still
    // writes its section.
    info->Modified = 1;
    PaperList.push_back(info);
    SavedList.push_back(info);
  }
}

int CPaperSizeManager::WritePaperListEntry(const PaperSizeInfo& info, int position) {
  char key[64];
  std::snprintf(key, sizeof(key), "%d", position);
  return WritePrivateProfileStringA(kList, key, info.Name.c_str(), FileName.c_str()) ? 1 : 0;
}

int CPaperSizeManager::WritePaperSize(const PaperSizeInfo& info) {
  std::string section = GetPaperSectionName(info.Name);
  const std::string values[][2] = {
      {"Name", info.Name},
      {"Type", std::to_string(info.Type)},
      {"Unit", std::to_string(info.Unit)},
      {"Width", FormatFixed(info.Width, 2)},
      {"Height", FormatFixed(info.Height, 2)},
  };
  for (const auto& kv : values) {
    if (!WritePrivateProfileStringA(section.c_str(), kv[0].c_str(), kv[1].c_str(), FileName.c_str())) {
      WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, FileName.c_str());
      return 0;
    }
  }
  return 1;
}

bool CPaperSizeManager::Save(int all) {
  platform::ProfileBatch batch(FileName, ReadWhole);
  // Removed sections go before the list is written, so an entry written below under the same name
  // keeps its new section.
  for (PaperSizeInfo* info : RemovedList)
    if (info) WritePrivateProfileStringA(GetPaperSectionName(info->Name).c_str(), nullptr, nullptr, FileName.c_str());
  // Clearing the whole list first leaves no old positions behind when it has become shorter.
  WritePrivateProfileStringA(kList, nullptr, nullptr, FileName.c_str());
  int position = 0;
  for (PaperSizeInfo* info : PaperList) {
    if (!info || info->Type == PAPER_TYPE_NEW) continue;
    WritePaperListEntry(*info, position);
    if (info->Modified || all == 1) WritePaperSize(*info);
    // Advances for written entries alone, so positions run from 0 without gaps and the final value
    // is the count.
    ++position;
  }
  WritePrivateProfileInt(FileName, kListInfo, "PaperSizeNum", position);
  // A write the file did not take leaves every change to be saved again.
  if (!batch.Commit()) return false;
  // Removed entries are freed after the commit, because a failed save must leave them for Cancel
  // or another try.
  for (PaperSizeInfo* info : RemovedList) delete info;
  RemovedList.clear();
  for (PaperSizeInfo* info : PaperList) {
    if (!info || info->Type == PAPER_TYPE_NEW || !(info->Modified || all == 1)) continue;
    info->Modified = 0;
    info->Added = 0;
    info->KeepSaved();
  }
  SavedList = PaperList;
  return true;
}

void CPaperSizeManager::Cancel() {
  // An entry added since the last save is deleted unless the last save
  // listed it (a new entry stays in the list through a save): the list is
  // refilled from the saved one, which must not point at deleted entries.
  for (PaperSizeInfo* info : PaperList)
    if (info && info->Added == 1 && !Contains(SavedList, info)) delete info;
  PaperList.clear();
  for (PaperSizeInfo* info : RemovedList)
    if (info && info->Added == 1 && !Contains(SavedList, info)) delete info;
  RemovedList.clear();
  // Entries removed since the last save return here in their old order, which is why the loops
  // above spare those in SavedList.
  PaperList = SavedList;
  for (PaperSizeInfo* info : PaperList) {
    // An edit made without setting Modified to 1 is not undone.
    if (!info || info->Modified != 1) continue;
    info->Modified = 0;
    info->Added = 0;
    info->Name = info->SavedName;
    info->DisplayText = info->SavedText;
    info->Unit = info->SavedUnit;
    info->Width = info->SavedWidth;
    info->Height = info->SavedHeight;
  }
}

// The list still owns the result; do not delete it or keep it across Load, or across a Save or
// Cancel that may free it.
PaperSizeInfo* CPaperSizeManager::FindPaperSize(const std::string& name) {
  for (PaperSizeInfo* info : PaperList)
    if (info && info->Name == name) return info;
  return nullptr;
}

// Compares the stored DisplayText, so an entry whose text was not rebuilt after an edit is still
// found under its old text.
std::string CPaperSizeManager::GetNameFromText(const std::string& text) {
  for (PaperSizeInfo* info : PaperList)
    if (info && info->DisplayText == text) return info->Name;
  return {};
}

std::string CPaperSizeManager::GetTextFromName(const std::string& name) {
  for (PaperSizeInfo* info : PaperList)
    if (info && info->Name == name) return info->DisplayText;
  return {};
}
