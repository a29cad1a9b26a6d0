// Storing the selected image in each format the library writes itself. A
// file written anew goes to a work file beside the target that replaces it
// at the end; a page added to a multi-page file is taken out again when
// the call fails. Either way a failed store leaves the file as it was.
#include "image_files.h"
#include "file_update.h"
#include "wj_file.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

namespace {
// The code a failed writer leaves, or `otherwise` when it left none.
unsigned long Cause(unsigned long code, unsigned long otherwise) { return code ? code : otherwise; }

// Writes a new file through a work file that replaces the file at path once
// complete; `write` answers 0 or the code of its failure (it may clear the
// last error to see whether the writer set one). 0 or that code; a success
// leaves the last error as it was.
template <class Write>
unsigned long Replaced(char* path, Write write) {
  const unsigned long before = LastError();
  ReplacingFile out;
  unsigned long code = 0;
  if (out.Open(path, &code) && (code = write(out)) == 0) code = out.Publish();
  if (!code) SetLastError(before);
  return code;
}
}  // namespace

BITMAPINFOHEADER* CDIB::OpenForStore(char* path, int mode, WjFile& file) {
  BITMAPINFOHEADER* img = SelectedForStore();
  if (!img) return nullptr;
  int cause = 0;
  if (path && file.Open(path, static_cast<WjFile::Mode>(mode), &cause)) return img;
  ErrorMessage(1000ul + static_cast<unsigned long>(cause));
  return nullptr;
}

int CDIB::StoreDIBObject(char* path) {
  if (!SelectedForStore()) return 0;
  AppendedFile out;
  unsigned long code = 0;
  if (!out.Open(path, &code)) {
    ErrorMessage(code);
    return 0;
  }
  if (WriteTIFF(out.File())) {
    out.Keep();
    return 1;
  }
  if (LastError()) ErrorMessage(LastError());
  return 0;
}

int CDIB::StoreTiffFFile(char* path) {
  if (!SelectedSlot()) {
    SetLastError(kErrNoImage);
    return 0;
  }
  AppendedFile out;
  unsigned long code = 0;
  if (!out.Open(path, &code)) {
    SetLastError(code);
    return 0;
  }
  if (!WriteTIFF_F(out.File())) return 0;
  out.Keep();
  return 1;
}

int CDIB::StorePCXFile(char* path) {
  BITMAPINFOHEADER* img = SelectedForStore();
  if (!img) return 0;
  const unsigned long code = Replaced(path, [&](ReplacingFile& out) {
    PCXError() = 0;
    return WritePCXImage(img, &m_Resolution, &out.File(), 0) == 0 ? 0ul : Cause(PCXError(), kErrFormat);
  });
  if (code) ErrorMessage(code);
  return code ? 0 : 1;
}

int CDIB::StoreDCXFile(char* path) {
  BITMAPINFOHEADER* img = SelectedForStore();
  if (!img) return 0;
  AppendedFile out;
  unsigned long code = 0;
  if (!out.Open(path, &code)) {
    ErrorMessage(code);
    return 0;
  }
  PCXError() = 0;
  if (AppendDCXPage(&out.File(), img, &m_Resolution) >= 0) {
    out.Keep();
    return 1;
  }
  // (A table that lists the most pages is refused without a code.)
  if (PCXError()) ErrorMessage(PCXError());
  return 0;
}

int CDIB::StoreBMPFile(char* path) {
  BITMAPINFOHEADER* img = SelectedForStore();
  if (!img) return 0;
  const unsigned long code = Replaced(path, [&](ReplacingFile& out) {
    SetLastError(0);
    return WriteBMPFile(&out.File(), img, m_Resolution) ? 0ul : Cause(LastError(), kErrFormat);
  });
  if (code) ErrorMessage(code);
  return code ? 0 : 1;
}

int CDIB::StoreJPEGFile(char* path, int quality) {
  BITMAPINFOHEADER* img = SelectedForStore();
  if (!img) return 0;
  int q = m_nJPEGQuality != -1 ? m_nJPEGQuality : quality;
  const unsigned long code = Replaced(path, [&](ReplacingFile& out) {
    SetLastError(0);
    return WriteJPEGFile(out.WorkPath().c_str(), img, &m_Resolution, q) ? 0ul : Cause(LastError(), kErrJpegWrite);
  });
  if (code) ErrorMessage(code);
  return code ? 0 : 1;
}

int CDIB::StorePNGFile(char* path) {
  BITMAPINFOHEADER* img = SelectedForStore();
  if (!img) return 0;
  // Its failures are not shown in a message box.
  const unsigned long code = Replaced(path, [&](ReplacingFile& out) {
    SetLastError(0);
    return WritePNGFile(out.WorkPath().c_str(), img) ? 0ul : Cause(LastError(), kErrFormat);
  });
  if (code) SetLastError(code);
  return code ? 0 : 1;
}
