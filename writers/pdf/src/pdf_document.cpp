/*
 * Keeps the state of one document: it owns the page records, hands out font indexes and wipes the
 * encryption material when it is destroyed. Pages are numbered from 1 by callers and from 0 in the
 * list.
 */
#include "pdf_document.h"

#include <cstring>

#include "pdf_format.h"
#include "platform/codepage.h"

namespace zqpdf {

std::recursive_mutex& ArrayLock() {
  static std::recursive_mutex lock;
  return lock;
}

void PdfEncryption::Clear() {
  // Writing through volatile keeps the compiler from dropping stores to memory that is about to be
  // released.
  volatile uint8_t* parts[] = {ownerKey, userKey, key, fileId};
  size_t sizes[] = {sizeof ownerKey, sizeof userKey, sizeof key, sizeof fileId};
  for (int i = 0; i < 4; ++i)
    for (size_t j = 0; j < sizes[i]; ++j) parts[i][j] = 0;
  enabled = false;
}

CPdfDocument::~CPdfDocument() {
  for (int i = 0; i < pages.Size(); ++i) delete pages.GetOr(i, nullptr);
  crypt.Clear();
}

CPageInfo* CPdfDocument::Page(int page) const { return pages.GetOr(page - 1, nullptr); }

CPageInfo* CPdfDocument::NewPage(int page) {
  // Pointers to the old record of this page dangle from here on.
  delete Page(page);
  auto* info = new CPageInfo();
  pages.Set(page - 1, info);
  return info;
}

// A face that does not fit the font record is cut at a character boundary.
static std::string FitFace(const std::string& face) {
  size_t end = 0;
  while (end < face.size()) {
    size_t step = platform::IsCp932LeadByte(static_cast<unsigned char>(face[end])) ? 2 : 1;
    // At most 35 bytes fit before the terminator; with 34 used, a two-byte character is left out
    // whole.
    if (end + step > kFaceNameSize - 1) break;
    end += step;
  }
  return face.substr(0, end);
}

int CPdfDocument::RegisterFont(const std::string& wholeFace) {
  std::string face = FitFace(wholeFace);
  // The lock covers both search and append, so two threads cannot add the same face twice.
  std::lock_guard<std::recursive_mutex> lock(ArrayLock());
  for (int i = 0; i < fonts.Size(); ++i) {
    FONT_INFO info;
    fonts.Get(i, &info);
    if (face == info.faceName) return i;
  }
  FONT_INFO info;
  std::memcpy(info.faceName, face.data(), face.size());
  return fonts.Add(info);
}

std::string CPdfDocument::WorkFilePath(int page) const { return tempPath + Fmt("_%03d", page); }

}  // namespace zqpdf
