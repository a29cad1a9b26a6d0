// Bitmap headers, the table of image writers and saving an image file.
#include "device/qd_im_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>

#include "device/qd_im_codecs.h"
#include "platform/files.h"

namespace {

const char* const kMimeTypes[] = {"image/bmp", "image/gif", "image/jpeg", "image/png", "image/tiff"};

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteByType(int fd, const QD_IM_IMAGE& image, int32_t type, int32_t encoderValue) {
  if (type == QDIM_TYPE_TIFF) {
    int copy = ::dup(fd);
    return copy >= 0 && QdIm_WriteTiff(copy, image, encoderValue);
  }
  int copy = ::dup(fd);
  if (copy < 0) return false;
  FILE* file = ::fdopen(copy, "wb");
  if (file == nullptr) {
    ::close(copy);
    return false;
  }
  bool ok = false;
  switch (type) {
    case QDIM_TYPE_BMP: ok = QdIm_WriteBmp(file, image); break;
    case QDIM_TYPE_GIF: ok = QdIm_WriteGif(file, image); break;
    case QDIM_TYPE_JPEG: ok = QdIm_WriteJpeg(file, image, encoderValue); break;
    case QDIM_TYPE_PNG: ok = QdIm_WritePng(file, image); break;
    default: break;
  }
  if (std::fflush(file) != 0) ok = false;
  if (std::fclose(file) != 0) ok = false;
  return ok;
}

}  // namespace

int32_t QdIm_DotsPerMetre(float dpi) {
  double ppm = std::round(static_cast<double>(dpi) / 0.0254);
  if (!(ppm > 0)) return 0;
  return ppm > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ppm);
}

int32_t QdIm_CreateDIBInfo(const QD_IM_IMAGE* image, BITMAPINFO** header) {
  if (image == nullptr || header == nullptr) return QDIM_STS_PARAM_ERR;
  int colours = image->bits == 8 ? 256 : image->bits == 1 ? 2 : 0;
  if (image->bits != 24 && colours == 0) return QDIM_STS_BIT_ERR;
  size_t bytes = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
  auto* info = static_cast<BITMAPINFO*>(std::calloc(1, bytes));
  if (info == nullptr) return QDIM_STS_MEMORY_ERR;
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = image->width;
  h.biHeight = image->height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(image->bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(QdIm_ImageBytes(image->width, image->height, image->bits));
  h.biClrUsed = static_cast<DWORD>(colours);
  auto* palette = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + sizeof(BITMAPINFOHEADER));
  if (colours == 256) {
    for (int i = 0; i < 256; ++i) {
      auto v = static_cast<BYTE>(i);
      palette[i] = RGBQUAD{v, v, v, 0};
    }
  } else if (colours == 2) {
    palette[0] = RGBQUAD{0, 0, 0, 0};
    palette[1] = RGBQUAD{255, 255, 255, 255};
  }
  *header = info;
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_GetEncoderClsid(const char* mimeType, int32_t* encoder) {
  if (mimeType == nullptr) return -1;
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kMimeTypes)); ++i) {
    if (std::strcmp(mimeType, kMimeTypes[i]) == 0) {
      if (encoder != nullptr) *encoder = i;
      return i;
    }
  }
  return -1;
}

int32_t QdIm_SaveImageFile(const char* fileName, int32_t encoderValue, const QD_IM_IMAGE* image, int32_t type) {
  if (type < QDIM_TYPE_BMP || type > QDIM_TYPE_TIFF) return QDIM_STS_PARAM_ERR;
  if (fileName == nullptr || fileName[0] == '\0' || image == nullptr) return QDIM_STS_PARAM_ERR;
  if (image->bits != 1 && image->bits != 8 && image->bits != 24) return QDIM_STS_BIT_ERR;
  if (!QdIm_ViewHoldsImage(image)) return QDIM_STS_PARAM_ERR;
  int32_t encoder = -1;
  if (QdIm_GetEncoderClsid(kMimeTypes[type], &encoder) < 0) return QDIM_STS_ENCODER_ERR;

  // The new file replaces the target only once it is complete, so that a
  // failed save leaves an existing file as it was; a name that is a link
  // stays one, the file it names takes the image.
  std::string target;
  if (const int error = platform::PublishTarget(fileName, &target))
    return error == ENOMEM ? QDIM_STS_MEMORY_ERR : QdIm_FileWriteStatus(error);
  std::string work;
  int fd = platform::CreateUniqueFile(FolderOf(target), ".qdim", ".tmp", &work);
  if (fd < 0) return QdIm_FileWriteStatus(errno);
  // The saved file gets the replaced file's permission bits or a new
  // file's, not the work file's 0600, where the file system keeps them (FAT
  // has none).
  platform::SetModeWherePossible(fd, platform::ModeForReplacement(target));
  errno = 0;
  bool ok = WriteByType(fd, *image, encoder, encoderValue);
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  const int error = errno;  // what made a write fail (a full disk shows here)
  if (ok && platform::RenameReplace(work, target) != 0) ok = false;
  if (!ok) {
    ::unlink(work.c_str());
    return QdIm_FileWriteStatus(error);
  }
  return QDIM_STS_SUCCESS;
}
