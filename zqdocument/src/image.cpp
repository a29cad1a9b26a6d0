// Image regions: the path of their image file and the embedded copy of its
// bytes in the model file.
#include "zqdocument/image.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include "model_stream.h"
#include "platform/files.h"
#include "platform/folders.h"

IMPLEMENT_DYNAMIC(CZqDocRegionImage, CZqDocRegion)

namespace {
constexpr size_t kChunk = 1024;
}

CZqDocRegionImage::CZqDocRegionImage() : CZqDocRegion(Image) {}
CZqDocRegionImage::CZqDocRegionImage(double x1, double y1, double x2, double y2)
    : CZqDocRegion(Image, x1, y1, x2, y2) {}
CZqDocRegionImage::~CZqDocRegionImage() = default;

void CZqDocRegionImage::SetFilePath(const char* path) { m_filePath = path; }
CString CZqDocRegionImage::GetFilePath() { return m_filePath; }

void CZqDocRegionImage::WriteSubInfo(FILE* fp) {
  // An image that cannot be read is written with no bytes, which keeps the
  // record readable.
  FILE* in = m_filePath.IsEmpty() ? nullptr : std::fopen(m_filePath, "rb");
  long size = -1;
  if (in && std::fseek(in, 0, SEEK_END) == 0) size = std::ftell(in);
  if (!in || size < 0 || size > INT32_MAX || std::fseek(in, 0, SEEK_SET) != 0) {
    if (in) {
      std::fclose(in);
      zqdoc::NoteWriteFailure();
    }
    zqdoc::WriteI32(fp, 0);
    return;
  }
  zqdoc::WriteI32(fp, static_cast<int32_t>(size));
  char buffer[kChunk];
  for (long left = size; left > 0;) {
    size_t n = std::fread(buffer, 1, std::min<size_t>(kChunk, static_cast<size_t>(left)), in);
    if (n == 0) {
      // The file shrank: the record cannot be completed.
      zqdoc::NoteWriteFailure();
      break;
    }
    zqdoc::WriteBytes(fp, buffer, n);
    left -= static_cast<long>(n);
  }
  std::fclose(in);
}

void CZqDocRegionImage::Read(FILE* fp) {
  // The bytes go to a new private file "IMG*.tmp" in the temporary folder;
  // the file stays when the model is deleted.
  std::string path;
  int fd = -1;
  std::string folder = platform::GetPrivateTempFolder();
  if (!folder.empty()) fd = platform::CreateUniqueFile(folder, "IMG", ".tmp", &path);
  m_filePath = path.c_str();
  FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!out && fd >= 0) close(fd);

  int32_t size = 0;
  if (zqdoc::ReadCount(fp, &size, 1)) {
    char buffer[kChunk];
    for (int32_t left = size; left > 0;) {
      size_t n = std::min<size_t>(kChunk, static_cast<size_t>(left));
      if (!zqdoc::ReadBytes(fp, buffer, n)) break;
      if (out) std::fwrite(buffer, 1, n, out);
      left -= static_cast<int32_t>(n);
    }
  }
  if (out) std::fclose(out);
}
