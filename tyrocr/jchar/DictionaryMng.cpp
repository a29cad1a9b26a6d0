/*
 * Reads whole dictionary files into blocks of the process-wide memory manager and counts their
 * users. Get takes the lock flag, joins folder and name, and calls the virtual LoadDic, so a
 * derived class can parse the file its own way; Release takes the same flag and calls the virtual
 * FreeDic when the count falls to zero. The name marks ownership: the bytes of a named object are
 * freed here, while those of an unnamed one stay with the caller.
 */
#include "jchar/DictionaryMng.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/folders.h"
#include "jchar/DictionaryFormat.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRObject.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/tools/tools.h"

bool DictionaryMng::g_bDictionaryControler = false;

namespace {
constexpr size_t kMaxPath = 511;

// Closes the stream and frees the block unless released.
struct LoadGuard {
  void* stream = nullptr;
  void* block = nullptr;
  // The stream is closed on success too; the block is freed only while LoadDic0 has not yet handed
  // it over by clearing the field.
  ~LoadGuard() {
    if (stream != nullptr) TYRFClose(stream);
    if (block != nullptr) IMem::Create()->MemFree(block);
  }
};

std::string FolderOnce() {
  std::string folder;
  if (const char* env = std::getenv("TYR_DICT_DIR"); env != nullptr && env[0] != '\0') {
    folder = env;
  } else {
    std::string module = platform::GetModulePath(reinterpret_cast<const void*>(&DictionaryMng::GetFolder));
    size_t slash = module.find_last_of('/');
    // Without a slash the folder stays empty, and Get then refuses the relative path instead of
    // trying the current folder.
    if (slash != std::string::npos) folder = module.substr(0, slash);
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}
}  // namespace

DictionaryMng::DictionaryMng() = default;
DictionaryMng::DictionaryMng(const char* name) : m_pName(name) {}
DictionaryMng::DictionaryMng(const DictionaryMng& other) = default;
DictionaryMng& DictionaryMng::operator=(const DictionaryMng& other) = default;

// A virtual call here would no longer reach a derived FreeDic, so a derived class that owns the
// memory behind m_pDic must free it in its own destructor and clear m_pDic first.
DictionaryMng::~DictionaryMng() {
  if (m_pName != nullptr) FreeDic0(m_pDic);
  m_pDic = nullptr;
}

const char* DictionaryMng::GetFolder() {
  // TYR_DICT_DIR is read on every call so that a process (or a test) can
  // point the engine at another folder before the first load.
  static thread_local std::string folder;
  folder = FolderOnce();
  return folder.c_str();
}

void* DictionaryMng::LoadDic0(const char* path, int* size) {
  static const char kSource[] = "..\\jchar\\DictionaryMng";
  if (size != nullptr) *size = 0;
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog1(__FILE__, __LINE__, "%s\n", path != nullptr ? path : "");
  LoadGuard guard;
  guard.stream = path != nullptr ? TYRFOpen(path, TYR_FOPEN_READ | TYR_FOPEN_BINARY) : nullptr;
  if (guard.stream == nullptr) {
    std::u16string text = u"Can not open dictionary file(" + platform::Utf8ToUtf16(path != nullptr ? path : "") + u")";
    throw TYRException(512, text.c_str(), kSource, __LINE__);
  }
  FILE* f = static_cast<FILE*>(guard.stream);
  if (std::fseek(f, 0, SEEK_END) != 0) throw TYRException(512, u"failed to load dictionary", kSource, __LINE__);
  long length = std::ftell(f);
  if (length < 0) throw TYRException(512, u"failed to load dictionary", kSource, __LINE__);
  // The limit is tested before the casts below, so the length fits both unsigned and int; exactly
  // 0x08000000 bytes still pass.
  if (static_cast<unsigned long>(length) > dicfile::kMaxSize)
    throw TYRException(512, u"dictionary file size may be too big.", kSource, __LINE__);
  std::rewind(f);
  guard.block = IMem::Create()->MemAllocNoInit(static_cast<unsigned>(length));
  if (std::fread(guard.block, 1, static_cast<size_t>(length), f) != static_cast<size_t>(length))
    throw TYRException(512, u"failed to load dictionary", kSource, __LINE__);
  void* block = guard.block;
  guard.block = nullptr;
  if (size != nullptr) *size = static_cast<int>(length);
  return block;
}

void DictionaryMng::FreeDic0(void* bytes) {
  if (bytes != nullptr) IMem::Create()->MemFree(bytes);
}

void DictionaryMng::LoadDic(const char* path, int* size) {
  int n = 0;
  m_pDic = LoadDic0(path, &n);
  m_nSize = static_cast<uint32_t>(n);
  if (size != nullptr) *size = n;
}

void DictionaryMng::FreeDic() {
  if (m_pName != nullptr) FreeDic0(m_pDic);
  m_pDic = nullptr;
  m_nSize = 0;
}

const void* DictionaryMng::Get(int* size) {
  if (size != nullptr) *size = 0;
  TYRObject::WaitForCritical(&g_bDictionaryControler);
  try {
    if (m_pDic == nullptr && m_pName != nullptr) {
      std::string path = std::string(GetFolder()) + m_pName;
      if (path[0] != '/' || path.size() > kMaxPath) {
        std::u16string text = u"Can not open dictionary file(" + platform::Utf8ToUtf16(path) + u")";
        throw TYRException(512, text.c_str(), "..\\jchar\\DictionaryMng", __LINE__);
      }
      LoadDic(path.c_str(), size);
    }
    // A failed load has thrown before this point, and an unnamed object without a block is not
    // counted either.
    if (m_pDic != nullptr) ++m_nCount;
  } catch (...) {
    // The flag is released before the exception leaves; otherwise the next Get or Release would
    // find it still held.
    TYRObject::ReleaseCritical(&g_bDictionaryControler);
    throw;
  }
  const void* bytes = m_pDic;
  TYRObject::ReleaseCritical(&g_bDictionaryControler);
  return bytes;
}

void DictionaryMng::Release() {
  TYRObject::WaitForCritical(&g_bDictionaryControler);
  if (--m_nCount <= 0) {
    m_nCount = 0;
    // A dictionary over a caller's block keeps what it built until it dies.
    if (m_pName != nullptr) {
      try {
        // An exception must not skip the release of the flag below, and m_pDic is cleared in
        // either case so that the next Get loads the file again.
        FreeDic();
      } catch (...) {
      }
      m_pDic = nullptr;
    }
  }
  TYRObject::ReleaseCritical(&g_bDictionaryControler);
}
