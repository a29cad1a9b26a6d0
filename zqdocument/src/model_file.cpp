// The document model file: a 16-byte header ('ZqD', version 0x100, font
// and page counts), the font records, then the page records.
#include <sys/stat.h>
#include <unistd.h>

#include "model_stream.h"
#include "zqdocument/document.h"
#include "zqdocument/font.h"
#include "zqdocument/page.h"

namespace {
constexpr uint32_t kMagic = 0x005A7144;  // 'ZqD': bytes 44 71 5A 00
constexpr int32_t kVersion = 0x100;
}  // namespace

BOOL CZqDocDocument::Save(const char* path) {
  if (!path) return FALSE;
  // A file that cannot be opened is left alone: nothing of it was written.
  FILE* fp = std::fopen(path, "wb");
  if (!fp) return FALSE;
  struct stat st;
  bool regular = fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode);
  zqdoc::TakeWriteFailure();
  zqdoc::WriteU32(fp, kMagic);
  zqdoc::WriteI32(fp, kVersion);
  zqdoc::WriteI32(fp, GetFontCount());
  zqdoc::WriteI32(fp, GetPageCount());
  for (int i = 0; i < GetFontCount(); ++i) GetFont(i)->Write(fp);
  for (int i = 0; i < GetPageCount(); ++i) {
    // A position that holds no page is written as a default page.
    if (CZqDocPage* page = GetPage(i)) {
      page->Write(fp);
    } else {
      CZqDocPage().Write(fp);
    }
  }
  bool failed = zqdoc::TakeWriteFailure() || std::ferror(fp);
  failed = (std::fclose(fp) != 0) || failed;
  if (failed) {
    // A partial model file is removed (never a device or other special file).
    if (regular) unlink(path);
    return FALSE;
  }
  return TRUE;
}

void CZqDocDocument::Load(const char* path) {
  if (!path) return;
  FILE* fp = std::fopen(path, "rb");
  if (!fp) return;
  // Only a regular file has a known end, which bounds every count.
  struct stat st;
  uint32_t magic = 0;
  int32_t version = 0, fonts = 0, pages = 0;
  if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || !zqdoc::ReadU32(fp, &magic) ||
      !zqdoc::ReadI32(fp, &version) || magic != kMagic || version != kVersion ||
      !zqdoc::ReadCount(fp, &fonts, zqdoc::kFontRecordBytes) ||
      !zqdoc::ReadCount(fp, &pages, zqdoc::kPageRecordBytes)) {
    std::fclose(fp);
    return;
  }
  for (int32_t i = 0; i < fonts && !zqdoc::StreamEnded(fp); ++i) {
    auto* font = new CZqDocFont;
    AddFont(font);
    font->Read(fp);
  }
  for (int32_t i = 0; i < pages && !zqdoc::StreamEnded(fp); ++i) GetPage(AddPage())->Read(fp);
  std::fclose(fp);
}
