// DictionaryMng: the loader of every dictionary-like file of the engine. It
// reads a whole file into one block of the process-wide memory manager and
// counts its users; the first Get loads, the last Release frees. Objects are
// usually process-wide (made by the engine library's start-up with a file
// name relative to the dictionary folder) and shared by all threads; Get
// and Release run under the lock flag g_bDictionaryControler.
#pragma once
#include <cstdint>
#include "platform/export.h"

class DLL_EXPORT DictionaryMng {
 public:
  DictionaryMng();
  // Stores the pointer; nothing is read until Get.
  explicit DictionaryMng(const char* name);
  DictionaryMng(const DictionaryMng& other);
  DictionaryMng& operator=(const DictionaryMng& other);
  // Frees the bytes when the object has a name.
  virtual ~DictionaryMng();
  // Keeps what LoadDic0 returns.
  virtual void LoadDic(const char* path, int* size);
  // Frees the bytes when the object has a name, and forgets them.
  virtual void FreeDic();

  // Reads the whole file into a new block of the process-wide manager;
  // *size is 0 first and the byte count at the end. TYRException 512 when
  // the file cannot be opened or read or is longer than 0x08000000 bytes.
  static void* LoadDic0(const char* path, int* size);
  static void FreeDic0(void* bytes);

  bool IsLoaded() const { return m_pDic != nullptr; }
  // Loads on first use (the dictionary folder followed by the name) and
  // counts one user; returns the bytes. *size is 0 unless this call loaded
  // the file. An unnamed object (over a caller's block) is never loaded
  // from a file: it only counts users of what it holds.
  const void* Get(int* size);
  // Counts one user down; the last one frees a named object's bytes.
  void Release();
  int32_t GetUseCount() const { return m_nCount; }
  // The byte count of the loaded file (0 for a caller's block).
  uint32_t GetLoadedSize() const { return m_nSize; }

  // The process-wide lock flag of Get and Release.
  static bool g_bDictionaryControler;
  // The folder dictionaries are read from, ending with "/": TYR_DICT_DIR,
  // else the folder of the engine library; never the current folder. Empty
  // when neither is known.
  static const char* GetFolder();

 protected:
  void* m_pDic = nullptr;
  const char* m_pName = nullptr;
  int32_t m_nCount = 0;
  uint32_t m_nSize = 0;
};
