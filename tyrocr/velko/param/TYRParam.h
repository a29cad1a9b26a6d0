// TYRParam: the process-wide table of the engine's control parameters, kept
// in tyrparam.ini in the dictionary folder. Engine code registers each
// parameter once (section, key, default; registration reads the file);
// readers ask by key alone. The table is ordered by key, grows by
// registration and lives until the process ends; one lock flag serialises
// every operation. The engine's own parameter object derives from this
// class, registers its keys at load time and publishes itself in
// g_pParamInstance.
#pragma once
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

DLL_EXPORT extern const char* const INI_FILENAME_TYR;      // "tyrparam.ini"
DLL_EXPORT extern const int INI_KEY_NOT_FOUND_INT;         // 0x80000000
DLL_EXPORT extern const double INI_KEY_NOT_FOUND_DBL;      // the smallest positive normal double
DLL_EXPORT extern const char* const INI_KEY_NOT_FOUND_STR; // ""

class DLL_EXPORT TYRParam : public TYRThreadHeapAlloc {
 public:
  // The folder of the file (null: the dictionary folder; empty: the current
  // folder); re-reads every registered parameter from the new file.
  static void SetPath(const char* folder);
  // Register a parameter, or re-read it when the key exists (an existing
  // int or double keeps its section; a text takes the new one).
  static void SetParamInt(const char* section, const char* key, int defaultValue);
  static void SetParamDbl(const char* section, const char* key, double defaultValue);
  static void SetParamStr(const char* section, const char* key, const char* defaultValue);

  // The value of a registered key, else the not-found constant. The text
  // stays valid until the key is registered again or the path changes.
  int GetParamInt(const char* key) const;
  double GetParamDbl(const char* key) const;
  const char* GetParamStr(const char* key) const;

  // At log level above 1: the table, one line a key, in key order.
  virtual void DebugLogValues() const;

  static TYRParam* GetInstance();

  // The file's path.
  static char s_strInitPath[260];

 protected:
  // Runs the base library's start-up, then SetPath(null).
  TYRParam();
  virtual ~TYRParam();

  static void SetParamInt0(const char* section, const char* key, int defaultValue);
  static void SetParamDbl0(const char* section, const char* key, double defaultValue);
  static void SetParamStr0(const char* section, const char* key, const char* defaultValue);
};

// The engine's parameter object, null until it has registered its keys.
DLL_EXPORT extern TYRParam* g_pParamInstance;
