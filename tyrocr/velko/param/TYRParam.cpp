/*
 * Holds parameter values in one map from key to Entry and fills it from the ini file through the
 * profile calls. The public setters, getters, SetPath and the log dump take the table lock; the
 * Read functions, Find and the setters ending in 0 rely on the caller holding it. SetPath builds
 * the file path that later reads use, then reads each known key again with its present value as
 * the default. Entries are not removed, so a key once registered stays for the life of the
 * process.
 */
#include "velko/param/TYRParam.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/profile.h"
#include "velko/core/TYRObject.h"
#include "velko/core/VelkoInit.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/tools/tools.h"

const char* const INI_FILENAME_TYR = "tyrparam.ini";
// Returned for an unknown key. A parameter whose real value is -2147483648 cannot be told from a
// missing one.
const int INI_KEY_NOT_FOUND_INT = static_cast<int>(0x80000000u);
const double INI_KEY_NOT_FOUND_DBL = DBL_MIN;
const char* const INI_KEY_NOT_FOUND_STR = "";

char TYRParam::s_strInitPath[260] = {};
TYRParam* g_pParamInstance = nullptr;

namespace {
// Includes the terminator, so a text from the file is cut after 259 characters.
constexpr size_t kValueSize = 260;

// The type says which value field the last registration filled; the others keep what they had.
// Getters do not look at it: GetParamDbl on a key registered only as int gives 0.0.
struct Entry {
  int type = 0;  // 0 int, 1 double, 2 text
  std::string section;
  int intValue = 0;
  double dblValue = 0.0;
  std::string text;
};

// Ordered by key as strcmp compares (std::string compares unsigned bytes).
std::map<std::string, Entry>& Table() {
  // Built on first use, so a parameter object constructed during static initialisation already
  // finds a working table.
  static std::map<std::string, Entry> table;
  return table;
}
bool g_tableLock = false;

// Holds the table's lock flag; clears it on every exit.
struct TableLock {
  TableLock() { TYRObject::WaitForCritical(&g_tableLock); }
  ~TableLock() { TYRObject::ReleaseCritical(&g_tableLock); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
};

std::string ReadText(const char* section, const char* key, const char* fallback) {
  char buffer[kValueSize] = {};
  GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, TYRParam::s_strInitPath);
  return buffer;
}

// The reads, without the lock (callers hold it).
void ReadInt(const char* section, const char* key, int def) {
  // The call returns an unsigned number; the cast brings a negative default or value back.
  int value = static_cast<int>(GetPrivateProfileIntA(section, key, def, TYRParam::s_strInitPath));
  Entry& e = Table()[key];
  if (e.section.empty()) e.section = section;
  e.type = 0;
  e.intValue = value;
}

void ReadDbl(const char* section, const char* key, double def) {
  std::string text = ReadText(section, key, INI_KEY_NOT_FOUND_STR);
  // A missing key and a blank value both take the default. Text that is not a number does not:
  // atof turns it into 0.0.
  double value = text.empty() ? def : std::atof(text.c_str());
  Entry& e = Table()[key];
  if (e.section.empty()) e.section = section;
  e.type = 1;
  e.dblValue = value;
}

void ReadStr(const char* section, const char* key, const char* def) {
  std::string text = ReadText(section, key, def != nullptr ? def : "");
  Entry& e = Table()[key];
  e.section = section;
  e.type = 2;
  e.text = text;
}

// The pointer leads into a map node, which stays in place when other keys are added; the fields
// are steady only under the lock.
const Entry* Find(const char* key) {
  if (key == nullptr) return nullptr;
  auto it = Table().find(key);
  return it == Table().end() ? nullptr : &it->second;
}
}  // namespace

// Also re-reads keys registered before this object existed. A derived constructor runs afterwards,
// so its registrations read the file chosen here.
TYRParam::TYRParam() {
  VelkoInitializer0(false);
  SetPath(nullptr);
}

TYRParam::~TYRParam() = default;

void TYRParam::SetPath(const char* folder) {
  if (folder == nullptr) folder = tools::GetDictPath();
  TableLock lock;
  // Folder and file name are joined as they are, so a folder that is not empty must end in a
  // separator.
  if (folder[0] == '\0')
    std::snprintf(s_strInitPath, sizeof s_strInitPath, "./%s", INI_FILENAME_TYR);
  else
    std::snprintf(s_strInitPath, sizeof s_strInitPath, "%s%s", folder, INI_FILENAME_TYR);
  // The reads look up keys that already exist, so nothing is inserted while the loop runs. Passing
  // the present value as default means a key gone from the new file keeps its last value.
  for (auto& [key, e] : Table()) {
    const std::string section = e.section;  // the reads may replace the entry's text
    switch (e.type) {
      case 0: ReadInt(section.c_str(), key.c_str(), e.intValue); break;
      case 1: ReadDbl(section.c_str(), key.c_str(), e.dblValue); break;
      default: {
        // A copy, so that the default does not point into the entry being rewritten.
        const std::string current = e.text;
        ReadStr(section.c_str(), key.c_str(), current.c_str());
      }
    }
  }
}

// These three neither lock nor test for null; the public setters below do both before calling
// them.
void TYRParam::SetParamInt0(const char* section, const char* key, int def) { ReadInt(section, key, def); }
void TYRParam::SetParamDbl0(const char* section, const char* key, double def) { ReadDbl(section, key, def); }
void TYRParam::SetParamStr0(const char* section, const char* key, const char* def) { ReadStr(section, key, def); }

void TYRParam::SetParamInt(const char* section, const char* key, int def) {
  if (section == nullptr || key == nullptr) return;
  TableLock lock;
  SetParamInt0(section, key, def);
}

void TYRParam::SetParamDbl(const char* section, const char* key, double def) {
  if (section == nullptr || key == nullptr) return;
  TableLock lock;
  SetParamDbl0(section, key, def);
}

void TYRParam::SetParamStr(const char* section, const char* key, const char* def) {
  if (section == nullptr || key == nullptr) return;
  TableLock lock;
  SetParamStr0(section, key, def);
}

int TYRParam::GetParamInt(const char* key) const {
  TableLock lock;
  const Entry* e = Find(key);
  return e != nullptr ? e->intValue : INI_KEY_NOT_FOUND_INT;
}

double TYRParam::GetParamDbl(const char* key) const {
  TableLock lock;
  const Entry* e = Find(key);
  return e != nullptr ? e->dblValue : INI_KEY_NOT_FOUND_DBL;
}

const char* TYRParam::GetParamStr(const char* key) const {
  TableLock lock;
  const Entry* e = Find(key);
  return e != nullptr ? e->text.c_str() : INI_KEY_NOT_FOUND_STR;
}

// Leaves before locking when the level is too low. Otherwise the lock is held over the whole dump,
// so the lines show one state of the table.
void TYRParam::DebugLogValues() const {
  ITYRDebug* log = TYRLoggerAbove(1);
  if (log == nullptr) return;
  TableLock lock;
  log->FLog1(__FILE__, __LINE__, "Current values of Control Parameters\x81\x46\n"  /* full-width colon, code page 932 */);
  for (const auto& [key, e] : Table()) {
    if (e.type == 0)
      log->FLog1(__FILE__, __LINE__, "\tkey=%s, value=%d\n", key.c_str(), e.intValue);
    else if (e.type == 1)
      log->FLog1(__FILE__, __LINE__, "\tkey=%s, value=%f\n", key.c_str(), e.dblValue);
    else
      log->FLog1(__FILE__, __LINE__, "\tkey=%s, value=%s\n", key.c_str(), e.text.c_str());
  }
}

TYRParam* TYRParam::GetInstance() { return g_pParamInstance; }
