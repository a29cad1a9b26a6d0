// TYRTiff: message handling, page counting and the directory walk.
#include "velko/imagelib/TYRTiff.h"

#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/imagelib/TYRTiffInternal.h"

namespace {
constexpr size_t kStepChars = 15;  // the library's message starts here

// Whether the library reported a failure while errno said ENOMEM (one of
// its allocations failed) since the calling thread's operation began.
thread_local bool t_outOfMemory = false;

void StoreMessage(const char* format, va_list args) {
  auto* tiff = static_cast<TYRTiff*>(TYRThreadBlock::m_pTiff);
  if (tiff == nullptr) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  TYRTiffStoreMessage(tiff, text);
}
void Handler(const char*, const char* format, va_list args) {
  if (errno == ENOMEM) t_outOfMemory = true;
  StoreMessage(format, args);
}
}  // namespace

bool TYRTiffMemoryFailed() { return t_outOfMemory; }

void TYRTiffStoreMessage(TYRTiff* tiff, const char* text) {
  auto* msg = const_cast<char16_t*>(tiff->Message());
  size_t i = kStepChars, k = 0;
  // The library's texts are ASCII; anything else is kept as '?'.
  for (; text[k] != 0 && i < kStepChars + 497; ++k, ++i) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    msg[i] = c < 0x80 ? c : u'?';
  }
  msg[i] = 0;
}

void TYRTiffInstallHandlers(TYRTiff* tiff) {
  t_outOfMemory = false;
  errno = 0;
  TYRThreadBlock::m_pTiff = tiff;
  TIFFSetErrorHandler(Handler);
  TIFFSetWarningHandler(Handler);
}

TYRTiff::TYRTiff(IMem* mem) : m_pMem(mem != nullptr ? mem : IMem::Create()) {}

TYRTiff::~TYRTiff() {
  if (TYRThreadBlock::m_pTiff == this) TYRThreadBlock::m_pTiff = nullptr;
}

void TYRTiff::WarningHandler(const char* format, va_list args) {
  if (errno == ENOMEM) t_outOfMemory = true;
  StoreMessage(format, args);
}

void TYRTiff::Step(const char16_t* name) {
  size_t i = 0;
  for (; name[i] != 0 && i < 511; ++i) m_szMsg[i] = name[i];
  m_szMsg[i] = 0;
}

// A step that failed after the library met a failed allocation failed for
// want of memory: the memory code, whatever the step's own.
void TYRTiff::Fail(int code) { TYR_THROW(TYRTiffMemoryFailed() ? 1 : code, m_szMsg); }

uint16_t TYRTiff::byte_change(uint16_t v) const {
  return m_bBigEndian ? static_cast<uint16_t>((v >> 8) | (v << 8)) : v;
}
uint32_t TYRTiff::int_change(uint32_t v) const {
  return m_bBigEndian ? ((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24)) : v;
}

int TYRTiff::GetTotalPage(const char* path) {
  TYRTiffInstallHandlers(this);
  Step(u"TYRTiff::Open    ");
  TIFF* tif = TYRTiffOpenClassic(path, "r");
  if (tif == nullptr) Fail(TYRFileFailureCode(1537));
  const tdir_t n = TIFFNumberOfDirectories(tif);
  TIFFClose(tif);
  if (TYRTiffMemoryFailed()) Fail(1);  // a count cut short for want of memory is no count
  return n == 0 ? 1 : static_cast<int>(n > 0x7FFF ? 0x7FFF : n);
}

int TYRTiff::GetFileDir(int fd, int* offset, tagTYR_IMGEXTRA* extra) {
  if (offset == nullptr || extra == nullptr) return -1;
  std::set<uint32_t> seen;
  uint32_t at = static_cast<uint32_t>(*offset);
  int found = 1;
  int16_t count = 0;
  for (int i = 0; at != 0 && seen.insert(at).second && i < 0x7FFF; ++i) {
    if (i == extra->page) {
      *offset = static_cast<int>(at);
      found = 0;
    }
    uint16_t entries;
    if (pread(fd, &entries, 2, at) != 2) return -1;
    entries = byte_change(entries);
    ++count;
    if (entries > 100) break;
    uint32_t next;
    const off_t nextAt = static_cast<off_t>(at) + 2 + 12 * static_cast<off_t>(entries);
    if (pread(fd, &next, 4, nextAt) != 4) return -1;
    if (found != 0) *offset = static_cast<int>(nextAt);
    at = int_change(next);
  }
  extra->pageCount = count;
  return found;
}
