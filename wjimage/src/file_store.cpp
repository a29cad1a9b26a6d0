// Storing the selected image in each format the library writes itself.
#include <cstdio>
#include "image_files.h"
#include "wj_file.h"
#include "wjimage/cdib.h"
#include "dib_internal.h"
#include "last_error.h"

using namespace wjimage;

namespace {
// A file this call created and could not finish is not left behind.
void RemovePartial(WjFile& file, const char* path) {
  file.Close();
  std::remove(path);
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
  WjFile file;
  if (!OpenForStore(path, WjFile::kCreateAppend, file)) return 0;
  if (WriteTIFF(file)) return 1;
  if (LastError()) ErrorMessage(LastError());
  return 0;
}

int CDIB::StoreTiffFFile(char* path) {
  if (!SelectedSlot()) {
    SetLastError(kErrNoImage);
    return 0;
  }
  WjFile file;
  int cause = 0;
  if (!path || !file.Open(path, WjFile::kCreateAppend, &cause)) {
    SetLastError(1000ul + static_cast<unsigned long>(cause));
    return 0;
  }
  return WriteTIFF_F(file);
}

int CDIB::StorePCXFile(char* path) {
  WjFile file;
  BITMAPINFOHEADER* img = OpenForStore(path, WjFile::kCreate, file);
  if (!img) return 0;
  PCXError() = 0;
  if (WritePCXImage(img, &m_Resolution, &file, 0) == 0) return 1;
  RemovePartial(file, path);
  if (PCXError()) ErrorMessage(PCXError());
  return 0;
}

int CDIB::StoreDCXFile(char* path) {
  WjFile file;
  BITMAPINFOHEADER* img = OpenForStore(path, WjFile::kCreateAppend, file);
  if (!img) return 0;
  if (AppendDCXPage(&file, img, &m_Resolution) >= 0) return 1;
  if (PCXError()) ErrorMessage(PCXError());
  return 0;
}

int CDIB::StoreBMPFile(char* path) {
  WjFile file;
  BITMAPINFOHEADER* img = OpenForStore(path, WjFile::kCreate, file);
  if (!img) return 0;
  if (WriteBMPFile(&file, img, m_Resolution)) return 1;
  RemovePartial(file, path);
  ErrorMessage(LastError());
  return 0;
}

int CDIB::StoreJPEGFile(char* path, int quality) {
  BITMAPINFOHEADER* img = SelectedForStore();
  if (!img) return 0;
  int q = m_nJPEGQuality != -1 ? m_nJPEGQuality : quality;
  if (WriteJPEGFile(path, img, &m_Resolution, q)) return 1;
  ErrorMessage(LastError());
  return 0;
}

int CDIB::StorePNGFile(char* path) {
  BITMAPINFOHEADER* img = SelectedForStore();
  if (!img) return 0;
  return WritePNGFile(path, img);
}
