// Image records over private temporary files mapped a view at a time.
#include "device/qd_im_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/bitmap.h"
#include "platform/files.h"
#include "platform/folders.h"

int32_t QdIm_RowBytes(int32_t width, int32_t bits) {
  uint32_t bytes = platform::DibRowBytes(width, bits);
  return bytes > INT32_MAX ? 0 : static_cast<int32_t>(bytes);
}

int32_t QdIm_ImageBytes(int32_t width, int32_t height, int32_t bits) {
  int64_t row = QdIm_RowBytes(width, bits);
  if (row == 0 || height <= 0) return 0;
  int64_t bytes = row * height;
  return bytes > INT32_MAX ? 0 : static_cast<int32_t>(bytes);
}

bool QdIm_ViewHoldsImage(const QD_IM_IMAGE* image) {
  if (image == nullptr || image->data == nullptr) return false;
  int32_t need = QdIm_ImageBytes(image->width, image->height, image->bits);
  return need > 0 && image->mappedSize >= need;
}

QD_IM_IMAGE* QdIm_NewImage() {
  auto* image = new (std::nothrow) QD_IM_IMAGE{};
  if (image != nullptr) image->file = -1;
  return image;
}

namespace {

bool ValidGeometry(int32_t width, int32_t height, int32_t bits) {
  return width > 0 && height > 0 && (bits == 1 || bits == 8 || bits == 24);
}

// The mapping size asked for, or the pixel bytes when size is 0 or less; 0
// when the pixels do not fit an int32.
int32_t MappingSize(int32_t width, int32_t height, int32_t bits, int32_t size) {
  return size > 0 ? size : QdIm_ImageBytes(width, height, bits);
}

// Creates the record's temporary file "Rk5XXXXXX" in the private temporary
// folder. The file is removed from the folder at once, so that nothing is
// left behind whatever way the program ends; the name is kept for the record.
int32_t CreateBackingFile(QD_IM_IMAGE* image) {
  std::string folder = platform::GetPrivateTempFolder();
  if (folder.empty()) return QDIM_STS_FILE_ERR;
  std::string path;
  int fd = platform::CreateUniqueFile(folder, "Rk5", "", &path);
  if (fd < 0) return QDIM_STS_FILE_ERR;
  char* name = static_cast<char*>(std::calloc(QDIM_FILE_NAME_SIZE, 1));
  if (name == nullptr) {
    ::close(fd);
    ::unlink(path.c_str());
    return QDIM_STS_MEMORY_ERR;
  }
  std::strncpy(name, path.c_str(), QDIM_FILE_NAME_SIZE - 1);
  ::unlink(path.c_str());
  image->file = fd;
  image->fileName = name;
  return QDIM_STS_SUCCESS;
}

// Grows the record's file to hold size bytes, its blocks reserved now: a
// page written through a mapping of a sparse file would fault (SIGBUS)
// when the disk fills. A full disk and a file-size limit (EFBIG) are told
// as such, anything else as memory.
int32_t ReserveImageFile(int file, int32_t size) {
  struct stat st {};
  if (::fstat(file, &st) != 0) return QDIM_STS_MEMORY_ERR;
  if (st.st_size >= size || platform::ReserveFileSpace(file, size)) return QDIM_STS_SUCCESS;
  const int32_t status = QdIm_FileWriteStatus(errno);
  return status == QDIM_STS_FILE_ERR ? QDIM_STS_MEMORY_ERR : status;
}

// Maps the record's file at the size: the file grows to hold it.
int32_t CreateMapping(QD_IM_IMAGE* image, int32_t size) {
  if (size <= 0 || image->file < 0) return QDIM_STS_MEMORY_ERR;
  if (const int32_t reserved = ReserveImageFile(image->file, size)) return reserved;
  auto* mapping = new (std::nothrow) QdImMapping{image->file, size};
  if (mapping == nullptr) return QDIM_STS_MEMORY_ERR;
  image->mapping = mapping;
  image->bufferSize = size;
  return QDIM_STS_SUCCESS;
}

void CloseMapping(QD_IM_IMAGE* image) {
  QdIm_UnmappingViewImage(image);
  delete image->mapping;
  image->mapping = nullptr;
}

}  // namespace

int32_t QdIm_FileWriteStatus(int error) {
  if (error == ENOSPC || error == EDQUOT) return QDIM_STS_DISK_FULL;
  return error == EFBIG ? QDIM_STS_FILE_TOO_LARGE : QDIM_STS_FILE_ERR;
}

int32_t QdIm_AllocImageFM(QD_IM_IMAGE* image, int32_t width, int32_t height, int32_t bits, float xResolution,
                          float yResolution, int32_t bufferSize) {
  if (image == nullptr || !ValidGeometry(width, height, bits)) return QDIM_STS_PARAM_ERR;
  int32_t size = MappingSize(width, height, bits, bufferSize);
  if (size <= 0) return QDIM_STS_MEMORY_ERR;
  image->width = width;
  image->height = height;
  image->bits = bits;
  image->xResolution = xResolution;
  image->yResolution = yResolution;
  if (image->file < 0) {
    int32_t status = CreateBackingFile(image);
    if (status != QDIM_STS_SUCCESS) return status;
  }
  CloseMapping(image);
  return CreateMapping(image, size);
}

int32_t QdIm_ReAllocImageFM(QD_IM_IMAGE* image, int32_t width, int32_t bits, int32_t height, int32_t bufferSize) {
  if (image == nullptr || !ValidGeometry(width, height, bits)) return QDIM_STS_PARAM_ERR;
  if (image->file < 0) return QDIM_STS_PARAM_ERR;
  int32_t size = MappingSize(width, height, bits, bufferSize);
  if (size <= 0) return QDIM_STS_MEMORY_ERR;
  // The file grows first: an image that cannot grow keeps its buffer and
  // its geometry, and takes the next page as before.
  if (const int32_t reserved = ReserveImageFile(image->file, size)) return reserved;
  image->width = width;
  image->height = height;
  image->bits = bits;
  CloseMapping(image);
  return CreateMapping(image, size);
}

int32_t QdIm_MappingViewImage(QD_IM_IMAGE* image, int32_t size, int32_t offset) {
  if (image == nullptr || image->mapping == nullptr || image->viewBase != nullptr) return QDIM_STS_PARAM_ERR;
  if (size < 0 || offset < 0 || offset >= image->bufferSize) return QDIM_STS_PARAM_ERR;
  if (static_cast<int64_t>(offset) + size > image->bufferSize) return QDIM_STS_PARAM_ERR;
  int32_t length = size == 0 ? image->bufferSize - offset : size;
  void* view = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED,
                      image->mapping->file, offset);
  if (view == MAP_FAILED) return QDIM_STS_MEMORY_ERR;
  image->viewBase = view;
  image->data = static_cast<uint8_t*>(view);
  image->mappedSize = length;
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_UnmappingViewImage(QD_IM_IMAGE* image) {
  if (image == nullptr || image->viewBase == nullptr) return QDIM_STS_SUCCESS;
  ::munmap(image->viewBase, static_cast<size_t>(image->mappedSize));
  image->viewBase = nullptr;
  image->data = nullptr;
  image->mappedSize = 0;
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_DeleteImage(QD_IM_IMAGE* image) {
  if (image == nullptr) return QDIM_STS_PARAM_ERR;
  CloseMapping(image);
  if (image->file >= 0) ::close(image->file);
  if (image->fileName != nullptr) ::unlink(image->fileName);
  std::free(image->fileName);
  delete image;
  return QDIM_STS_SUCCESS;
}

int32_t SwapData(QD_IM_IMAGE* work, QD_IM_IMAGE* image) {
  if (work == nullptr || image == nullptr) return QDIM_STS_PARAM_ERR;
  std::swap(work->file, image->file);
  std::swap(work->fileName, image->fileName);
  std::swap(work->mapping, image->mapping);
  std::swap(work->viewBase, image->viewBase);
  std::swap(work->mappedSize, image->mappedSize);
  if (image->mapping != nullptr && image->mapping->size < image->bufferSize) {
    int32_t size = image->bufferSize;
    CloseMapping(image);
    return CreateMapping(image, size);
  }
  return QDIM_STS_SUCCESS;
}

int32_t QdIm_FinishFM(QD_IM_IMAGE* image, QD_IM_IMAGE* work) {
  if (image->data != work->viewBase || work->data != image->viewBase) return QDIM_STS_MEMORY_ERR;
  int32_t status = SwapData(work, image);
  if (status != QDIM_STS_SUCCESS) return status;
  if (image->viewBase == nullptr) return QdIm_MappingViewImage(image, 0, 0);
  return QDIM_STS_SUCCESS;
}
