/*
 * Keeps the state of one engine context: its memory blocks, manager, logger and last error.
 * Methods mostly store or return a field. SetMMU also updates the calling thread's manager
 * pointer, which DoMemAlloc0 and DoMemFree0 read, and the destructor ends the logger's life when
 * the context owns it.
 */
#include "velko/core/ITYRConst.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "velko/core/IMem.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/ITYRDebug.h"

namespace {
// Windows' pseudo handle of the own process.
HANDLE const kOwnProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}  // namespace

int ITYRConst::m_nMaxCharSize = 400;

ITYRConst::ITYRConst(ITYRDebug* logger)
    : m_nProcessId(static_cast<int32_t>(::getpid())), m_hProcess(kOwnProcess), m_pLogger(logger) {}

// Pointers are copied as they are, so the copy's logger is usable only until the owning context is
// destroyed.
ITYRConst::ITYRConst(const ITYRConst& other)
    : m_bBigEndian(other.m_bBigEndian),
      m_nProcessId(other.m_nProcessId),
      m_hProcess(other.m_hProcess),
      m_bBgImgOfTable(other.m_bBgImgOfTable),
      m_bBgRecvOfPDF(other.m_bBgRecvOfPDF),
      m_pThreadMem(other.m_pThreadMem),
      m_pLogger(other.m_pLogger),
      m_pMem(other.m_pMem),
      m_nThreadMemSize(other.m_nThreadMemSize),
      m_pWorkArea(other.m_pWorkArea),
      m_nLastExNo(other.m_nLastExNo),
      m_bOwnsLogger(false) {
  std::memcpy(m_szLastExMsg, other.m_szLastExMsg, sizeof m_szLastExMsg);
}

ITYRConst::~ITYRConst() {
  m_hProcess = nullptr;
  if (m_pLogger != nullptr && m_bOwnsLogger) {
    ITYRDebug* logger = m_pLogger;
    m_pLogger = nullptr;
    // TYRConstCreator places the logger inside the context's own block, so only its destructor
    // runs.
    logger->~ITYRDebug();
  }
}

bool ITYRConst::IsBigEndian() const { return m_bBigEndian; }
int ITYRConst::GetProcessID() const { return m_nProcessId; }
HANDLE ITYRConst::GetProcessHandle() const { return m_hProcess; }

int64_t ITYRConst::GetUTime() const {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  // Widened to 64 bits before multiplying: 2 s and 500000 µs give 2500000.
  return static_cast<int64_t>(usage.ru_utime.tv_sec) * 1000000 + usage.ru_utime.tv_usec;
}

bool ITYRConst::IsBgImgOfTable() const { return m_bBgImgOfTable; }
bool ITYRConst::IsBgRecvOfPDF() const { return m_bBgRecvOfPDF; }
ITYRDebug* ITYRConst::GetLogger() const { return m_pLogger; }
IMem* ITYRConst::GetMMU() const { return m_pMem; }

void ITYRConst::SetMMU(IMem* mem) {
  m_pMem = mem;
  // Call this on the thread that will use the manager; a null makes DoMemAlloc0 fall back to the
  // process-wide one.
  TYRThreadBlock::m_pMem = mem;
}

void* ITYRConst::GetThreadMem() { return m_pThreadMem; }
void ITYRConst::SetThreadMem(void* block, int size) {
  m_pThreadMem = block;
  m_nThreadMemSize = size;
}
int ITYRConst::GetThreadMemSize() { return m_nThreadMemSize; }
void ITYRConst::SetWorkArea(void* area) { m_pWorkArea = area; }
void* ITYRConst::GetWorkArea() { return m_pWorkArea; }
int ITYRConst::GetLastExNo() { return m_nLastExNo; }
const char16_t* ITYRConst::GetLastExMsg() { return m_szLastExMsg; }

void ITYRConst::SetLastError(int code, const char16_t* text, int length) {
  m_nLastExNo = code;
  // A null text changes the code but keeps the earlier message.
  if (text == nullptr) return;
  const int max = static_cast<int>(sizeof m_szLastExMsg / sizeof m_szLastExMsg[0]) - 1;
  int n = 0;
  // A zero character ends the copy even before length is reached: "abc" with length 10 stores
  // three characters.
  while (n < max && (length <= 0 || n < length) && text[n] != 0) {
    m_szLastExMsg[n] = text[n];
    ++n;
  }
  m_szLastExMsg[n] = 0;
}

ITYRConst* TYRGetConstObject() { return TYRThreadBlock::m_pConst; }
