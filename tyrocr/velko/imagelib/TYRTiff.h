// TYRTiff: reads a page of a TIFF file into a DIB and appends DIB pages to a
// TIFF file, over libtiff. One object lives for one operation on the
// caller's stack. Before each step it sets its message text to the step's
// name; the library's error and warning handlers (process-wide, installed
// on every open) write the library's message from the 16th character of
// the message text of the TYRTiff the calling thread registered
// (TYRThreadBlock::m_pTiff). A failure throws the message text as it is.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/export.h"
#include "velko/image/TYRImageDesc.h"
#include "velko/imagelib/TYRImageFile.h"

class IMem;

class DLL_EXPORT TYRTiff {
 public:
  explicit TYRTiff(IMem* mem);
  virtual ~TYRTiff();
  // Pages (directories) of the file; 1 when it has none. An unreadable file
  // raises 1537.
  virtual int GetTotalPage(const char* path);
  // Reads page extra->page; the page count goes to extra->pageCount, the
  // resolution fields to extra. With bits the DIB is a header only and the
  // rows are a separate block.
  virtual void LoadFile(const char* path, tagTYR_IMGEXTRA* extra, BITMAPINFOHEADER** dib, unsigned char** bits);
  // Appends a 1-bit page (group 4 for type 1).
  virtual void SaveFile(const char* path, int type, const tagTYR_IMAGE* image, int xppm, int yppm);
  // Appends a DIB page (type 1: group 4 for 1-bit DIBs; else uncompressed).
  virtual void SaveFile(const char* path, int type, const BITMAPINFOHEADER* dib, const unsigned char* bits);

  // Walks the directory chain by hand from *offset: 0 when page
  // extra->page was found (its offset in *offset), 1 when not (*offset at
  // the last next-directory field), -1 when a read fails. The page count
  // becomes the number of directories visited. A chain that loops ends.
  int GetFileDir(int fd, int* offset, tagTYR_IMGEXTRA* extra);
  uint16_t byte_change(uint16_t v) const;
  uint32_t int_change(uint32_t v) const;
  // Stores a formatted message like the installed handlers.
  static void WarningHandler(const char* format, va_list args);

  const char16_t* Message() const { return m_szMsg; }

 protected:
  virtual void dummy() {}
  void Step(const char16_t* name);
  [[noreturn]] void Fail(int code);

  IMem* m_pMem;
  bool m_bBigEndian = false;
  char16_t m_szMsg[512] = {};
};
