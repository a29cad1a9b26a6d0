// IEngineImp: construction and destruction, the page end, memory reporting,
// rectangles, the candidate factory, the test hooks and the default
// "unsupported" answers of the recognition operations.
#include "engine/IEngineImp.h"

#include <climits>
#include <cstring>

#include "engine/EngineFaults.h"
#include "engine/ResultXML.h"
#include "engine/TYRCandInfFactory.h"
#include "jchar/table/TYRTableRecords.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/crash/CSEHException.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/geometry/TYRRect.h"
#include "velko/image/ITYRImage.h"
#include "velko/tools/tools.h"

// Raised by the constructor and lowered by the destructor; MemSizeMax reads it to decide whether
// the process-wide manager counts too.
std::atomic<int> IEngineImp::m_nReferenceCounter{0};

// A class without a case of its own, zero and negative ones included, gets 4752.
int TYRImageSizeLimit(int sizeClass) {
  switch (sizeClass) {
    case 3: return 7136;
    case 5: return 5824;
    case 7: return 9504;
    case 9: return 3360;
    case 10: return 4112;
    case 11:
    case 100: return 2368;
    case 12: return 2912;
    case 13: return 1712;
    case 70: return 10208;
    default: return 4752;
  }
}

namespace {
// The memory-report tags of construction, page end and destruction.
constexpr int kReportCreate = 11;
constexpr int kReportReset = 10;
constexpr int kReportDestroy = 8558;
}  // namespace

// The base is built before the body can check mode, so its argument needs a null test of its own.
// The throw for a null mode comes before the counter is raised and so leaves nothing to undo.
IEngineImp::IEngineImp(tagTYRLanguageID lang, const tagTYRProcMode* mode, void* extra)
    : IEngineBase(lang, mode != nullptr && mode->baseFlag != 0) {
  if (mode == nullptr) TYR_THROW(2, u"IEngineImp::IEngineImp");
  SetImageSize(mode->sizeClass);
  // Values up to 256 are taken as no pointer: 256 gives null, 257 is kept.
  m_pExtra = reinterpret_cast<uintptr_t>(extra) > 256 ? extra : nullptr;
  ++m_nReferenceCounter;
  try {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("IEngineImp::IEngineImp()\n");
    GetMemory()->MemInfo(GetAllocFileName(), kReportCreate, nullptr);
    m_pCandFactory = new (GetMemory()) TYRCandInfFactory();
    m_bOwnCandFactory = true;
    m_pResultXML = new (GetMemory()) ResultXML();
    m_bOwnResultXML = true;
  } catch (CSEHException& e) {
    // A processor fault is logged and construction goes on; the count stays raised because the
    // destructor will run and lower it.
    e.EventLog(false, __FILE__, __LINE__);
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so the count is taken back here.
    --m_nReferenceCounter;
    throw;
  }
}

IEngineImp::~IEngineImp() {
  --m_nReferenceCounter;
  // A borrowed image is let go before the page end, so Reset does not clear its bitmap and the
  // delete below does not touch it.
  if (!m_bOwnImage) m_pImage = nullptr;
  try {
    // Must come before the deletes: it closes the result file through the writer and clears the
    // bitmap of the image object.
    IEngineImp::Reset();
  } catch (...) {
    // The page end of a dying engine has nothing left to report to.
  }
  if (m_bOwnCandFactory) delete m_pCandFactory;
  m_pCandFactory = nullptr;
  if (m_bOwnResultXML) delete m_pResultXML;
  m_pResultXML = nullptr;
  // Runs while the image object still exists, because it asks that object whether it borrows the
  // loaded image.
  FreeLoadedImage();
  delete m_pImage;
  m_pImage = nullptr;
  FreeBaseMembers();
  GetMemory()->MemInfo(GetAllocFileName(), kReportDestroy, nullptr);
  // Called for its side effect, the zero written through m_pMemArea; the size itself is dropped.
  IEngineImp::MemSize();
}

int IEngineImp::TimeLimit() const { return 0; }

// Null tells Initialize to keep the image object it already has; derived engines override this to
// supply one.
ITYRImage10* IEngineImp::CreateImage() { return nullptr; }

void IEngineImp::Initialize() {
  if (m_bInitialized) return;
  // Set before the work, so a nested call returns at once; the catch below clears it again so that
  // a failed start can be repeated.
  m_bInitialized = true;
  try {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("\n");
    ITYRImage10* image = CreateImage();
    if (image != nullptr) {
      // The old image goes only after its successor exists, so a throwing CreateImage leaves the
      // present one in place.
      if (m_bOwnImage) delete m_pImage;
      m_pImage = image;
      m_bOwnImage = true;
    }
  } catch (...) {
    m_bInitialized = false;
    throw;
  }
}

void IEngineImp::Reset() {
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("\n");
  CloseResultFile();
  // Only the bitmap is taken away; the image object itself stays for the next page.
  if (m_pImage != nullptr) m_pImage->SetDIB(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr, false);
  MemInfo(kReportReset, nullptr);
}

tagTYRLayoutMode IEngineImp::SetLayoutMode(tagTYRLayoutMode mode) {
  if (mode < 0 || mode > 2) TYR_THROW(2, u"IEngineImp::SetLayoutMode");
  const tagTYRLayoutMode previous = m_nLayoutMode;
  m_nLayoutMode = mode;
  return previous;
}

// Clamps to the range 0 to kQuarterPi. A NaN fails both comparisons and ends at the upper bound.
void IEngineImp::SetSkewMinLimit(double x) {
  if (x <= 0) {
    m_dSkewMin = 0;
  } else {
    m_dSkewMin = x < kQuarterPi ? x : kQuarterPi;
  }
}

void IEngineImp::SetSkewMaxLimit(double x) {
  if (x <= 0) {
    // Zero or less restores the default, which is also the ceiling: a caller can lower this limit
    // but not raise it above kSkewMaxDefault.
    m_dSkewMax = kSkewMaxDefault;
  } else {
    m_dSkewMax = x < kSkewMaxDefault ? x : kSkewMaxDefault;
  }
}

// --- Result files -------------------------------------------------------------

void IEngineImp::SetResultXML(IResultXML* writer) {
  // Passing the present writer again changes nothing, ownership included; without this test an
  // owned writer would be deleted and then kept. Another writer stays the caller's to free, and
  // null is allowed.
  if (writer == m_pResultXML) return;
  if (m_bOwnResultXML) delete m_pResultXML;
  m_pResultXML = writer;
  m_bOwnResultXML = false;
}

void IEngineImp::SetTrailerOfResult(const char* trailer) {
  if (trailer == nullptr) trailer = "";
  // One byte is reserved for the terminator. The check precedes the copy, so a refused string
  // leaves the old trailer as it was.
  if (std::strlen(trailer) > sizeof m_szTrailer - 1)
    TYR_THROW(2, u"IEngineImp::SetTrailerOfResult, specified string is too long.");
  std::strcpy(m_szTrailer, trailer);
  if (ITYRConst* context = TYRGetConstObject())
    if (ITYRDebug* log = context->GetLogger()) log->SetTrailer(m_szTrailer);
}

// A page's result files, when the thread's log level has bit 0x200 (0x800:
// detail mode); without a writer result files are off.
void IEngineImp::ChangeResultFile(int width, int height) {
  if (m_pResultXML == nullptr) return;
  // The previous page's file is closed before the log level is looked at, so it does not stay open
  // when logging has been switched off since.
  m_pResultXML->Close();
  ITYRDebug* log = TYRThreadBlock::m_pLogger;
  const int level = log != nullptr ? log->GetLevel() : 0;
  if ((level & 0x200) == 0) return;
  // The trailer names the files: it never adds a folder to their path.
  char suffix[sizeof m_szTrailer];
  // Only this copy is altered: a trailer "a/b" gives the file name suffix "a_b", while Open still
  // receives "a/b".
  std::strcpy(suffix, m_szTrailer);
  for (char* c = suffix; *c != 0; ++c)
    if (*c == '/') *c = '_';
  char path[kPathBytes];
  tools::GetTmpFileName(path, "Res", suffix);
  m_pResultXML->SetDetail((level & 0x800) != 0);
  m_pResultXML->Open(path, m_szTrailer, width, height);
}

void IEngineImp::CloseResultFile() {
  if (m_pResultXML != nullptr) m_pResultXML->Close();
}

// --- Memory -----------------------------------------------------------------

void IEngineImp::MemFree(void* block) const {
  if (block == nullptr) return;
  // A fault while freeing is logged and dropped, so callers carry on as after a normal free.
  engine::SwallowingFaults([&] { IMem::FREE(block); });
}

void IEngineImp::FreeLoadedImage() {
  if (m_pLoaded == nullptr) return;
  // The image object may still borrow the loaded image.
  if (m_pImage != nullptr && m_pImage->GetDIB() == m_pLoaded)
    m_pImage->SetDIB(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr, false);
  MemFree(m_pLoaded);
  // Cleared so that a second call finds nothing to free.
  m_pLoaded = nullptr;
}

unsigned IEngineImp::MemSize() const {
  const uint64_t size = GetMemory()->MemSize();
  // Although the method is const, each call writes zero to the area m_pMemArea points at.
  if (m_pMemArea != nullptr) *m_pMemArea = 0;
  // Sizes are 64-bit inside; one that does not fit is reported as UINT_MAX instead of wrapping to
  // a small number.
  return static_cast<unsigned>(size > UINT_MAX ? UINT_MAX : size);
}

unsigned IEngineImp::MemSizeMax() const {
  uint64_t size = GetMemory()->MemSizeMax();
  // The process-wide manager's peak is added only while the counter is at most one; with two
  // engines counted, each reports its own manager alone.
  if (m_nReferenceCounter <= 1 && g_pMemoryMng != nullptr) size += g_pMemoryMng->MemSizeMax();
  return static_cast<unsigned>(size > UINT_MAX ? UINT_MAX : size);
}

const char* IEngineImp::GetAllocFileName() {
  // The name is made on first use and then kept, so every memory report of this engine names the
  // same file.
  if (m_szAllocFile[0] == 0) tools::GetTmpFileName2(m_szAllocFile, "alloc2", ".log");
  return m_szAllocFile;
}

// Fills out[0] and out[1] with a block of n bytes each, so out must have room for two pointers.
// The contents are not initialised, and n may be 0.
void IEngineImp::DoMemAlloc(char** out, int n) {
  if (out == nullptr || n < 0) TYR_THROW(2, u"IEngineImp::DoMemAlloc");
  IMem* mem = TYRThreadBlock::m_pMem != nullptr ? TYRThreadBlock::m_pMem : IMem::Create();
  out[0] = static_cast<char*>(mem->MemAllocNoInit(static_cast<unsigned>(n)));
  out[1] = static_cast<char*>(mem->MemAllocNoInit(static_cast<unsigned>(n)));
}

unsigned IEngineImp::DoHDException(unsigned* a, unsigned* b) {
  if (a == nullptr || b == nullptr) {
    // Reported as the access violation the stores would have caused.
    TYR_EXCEPTION_POINTERS record{TYR_EXCEPTION_ACCESS_VIOLATION, a == nullptr ? a : b};
    CSEHException(TYR_EXCEPTION_ACCESS_VIOLATION, &record).EventLog(false, __FILE__, __LINE__);
    TYR_THROW(0x8559, u"IEngineImp::DoHDException");
  }
  try {
    DoHDException0(a);
  } catch (const TYR::ITYRException&) {
    TYR_THROW(0x8559, u"IEngineImp::DoHDException");
  }
  // The misaligned store: a 32-bit 1 at byte 2 of b's block (the caller's
  // block holds at least 6 bytes).
  const uint32_t one = 1;
  // Copying bytes avoids a store through a misaligned pointer, which the language leaves
  // undefined. On a little-endian machine two words of 0xFFFFFFFF become 0x0001FFFF and
  // 0xFFFF0000.
  std::memcpy(reinterpret_cast<unsigned char*>(b) + 2, &one, sizeof one);
  return 1;
}

// --- Image object -------------------------------------------------------------

void IEngineImp::SetImageObject(void* image) {
  // A cast from void* adjusts nothing, so the caller must have passed an ITYRImage10 pointer and
  // not one to another base of the object.
  auto* next = static_cast<ITYRImage10*>(image);
  if (m_bOwnImage && m_pImage != nullptr && m_pImage != next) delete m_pImage;
  m_pImage = next;
  // The caller owns the object from here on, even when it is the one the engine owned before.
  m_bOwnImage = false;
}

// Swaps the image and its ownership flag with the caller's pair and frees nothing. A second call
// with the same two variables puts the first image back.
void IEngineImp::PushImageObject(void** image, bool* owned) {
  if (image == nullptr || owned == nullptr) TYR_THROW(2, u"IEngineImp::PushImageObject");
  ITYRImage10* held = m_pImage;
  const bool heldOwned = m_bOwnImage;
  m_pImage = static_cast<ITYRImage10*>(*image);
  m_bOwnImage = *owned;
  *image = held;
  *owned = heldOwned;
}

void IEngineImp::SetLowResolution(bool low) {
  if (m_pImage != nullptr) m_pImage->SetLowResolution(low);
}

// --- Candidate factory and lists ----------------------------------------------

void IEngineImp::SetCandFactory(ICandFactory* factory) {
  if (factory == nullptr) TYR_THROW(2, u"p must not be NULL");
  // Setting the factory already in use keeps its ownership flag, so an owned one is still deleted
  // by the destructor.
  if (factory == m_pCandFactory) return;
  if (m_bOwnCandFactory) delete m_pCandFactory;
  m_pCandFactory = factory;
  m_bOwnCandFactory = false;
}

void IEngineImp::FreeCandInf(TYR::tagITYRCandInf* list) { TYR2FreeCandInf(list); }

// --- Rectangles ---------------------------------------------------------------

namespace {
// Places the rectangle in the given memory manager and forwards the arguments, so each CreateRect
// overload picks the matching TYRRect constructor. A processor fault, as from reading a bad source
// pointer, is logged and passed on to the caller.
template <class... Args>
TYR::ITYRRect* NewRect(IMem* mem, Args&&... args) {
  return engine::ReportingFaults([&]() -> TYR::ITYRRect* { return new (mem) TYRRect(std::forward<Args>(args)...); });
}
}  // namespace

TYR::ITYRRect* IEngineImp::CreateRect(const TYR::tagTYR_IMAGE* image) { return NewRect(GetMemory(), image); }
TYR::ITYRRect* IEngineImp::CreateRect(const _TYR_RECT* rect) { return NewRect(GetMemory(), rect); }
TYR::ITYRRect* IEngineImp::CreateRect(int left, int top, int right, int bottom) {
  return NewRect(GetMemory(), left, top, right, bottom);
}
TYR::ITYRRect* IEngineImp::CreateRect(const TYR::ITYRRect* rect) { return NewRect(GetMemory(), rect); }
TYR::ITYRRect* IEngineImp::CreateRect(const TYR::ITYRRect& rect) { return NewRect(GetMemory(), rect); }
TYR::ITYRRect* IEngineImp::CreateRect() { return NewRect(GetMemory()); }

// --- Cells --------------------------------------------------------------------

TYR::tagITYRCandInf* IEngineImp::RecogCell(TYR_Cell* cell, bool flag) {
  // The flag is written into the caller's cell and stays there after the call: true gives
  // direction 0, false gives 1. A null cell skips the write and is left to the one-argument
  // RecogCell to judge.
  if (cell != nullptr) cell->direction = static_cast<int16_t>(flag ? 0 : 1);
  return RecogCell(cell);
}
