// The flat functions of image input and geometry: setting the page image,
// despeckling, skew and rotation, trapezoid correction, the colour
// converter's settings and the binary image's files.
#include <cstring>
#include <vector>

#include "engine/IEngineImp.h"
#include "engine/TYRFlatFrame.h"
#include "engine/TYRFlatFunctions.h"
#include "jchar/char/CharFeatures.h"
#include "preproc/mono/TYRDelAmi.h"
#include "preproc/velkocs/IVelkoCs.h"
#include "preproc/velkocs/VelkoBack.h"
#include "velko/core/IMem.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/ITYRImage.h"
#include "velko/image/TYRImageDesc.h"
#include "velko/imagelib/TYRImageFile.h"
#include "velko/imagelib/TYRTiff.h"

using namespace tyrflat;

namespace {
// Loads and reshapes the engine's page image, hands out corrected copies and controls how the page
// becomes black and white. The page functions check the handle and run the engine call inside
// Guard; where timing lines are written, the start line comes before the check and the end line
// after success, so a refused call logs a start alone. New DIBs returned through a pointer
// argument pass through ToDib. The later functions reach the image object with ImageOf and work on
// its binary image or on the rectangles of its colour converter.
constexpr double kPi = 3.141592653589793;

// The result can be null, so each user tests it before going on.
ITYRImage* ImageOf(void* handle) { return static_cast<ITYRImage*>(Base(handle)->GetImageObject()); }

// A call that hands out a DIB through *out (cleared first).
template <class F>
int ToDib(const char* name, int id, BITMAPINFOHEADER** out, F&& make) {
  *out = nullptr;
  // *out is assigned only after the call has returned, so an engine exception leaves the null set
  // above.
  const int status = Guard([&] { *out = make(); });
  // A null name means a function without timing lines, as TYRDeTrapezoidImage is.
  if (status == 0 && name != nullptr) TimeLine(name, id, 1);
  return status;
}
}  // namespace

namespace tyrflat {
// Decides between packed and padded rows by the stated image size. An 8-bit image 10 wide and 4
// high has 80 bits per row: with biSizeImage 40 the rows are packed and the answer is 10,
// otherwise (80 + 31) / 32 * 4 gives 12.
int RowBytes(const BITMAPINFOHEADER* h) {
  // A header with zero planes counts as one plane, which also keeps the division below from
  // dividing by zero.
  const int64_t planes = h->biPlanes != 0 ? h->biPlanes : 1;
  const int64_t bitsPerRow = static_cast<int64_t>(h->biBitCount) * h->biWidth / planes;
  // A negative height marks rows stored top first. Widening to 64 bits before the sign change
  // keeps even the smallest 32-bit value from overflowing.
  const int64_t height = h->biHeight < 0 ? -static_cast<int64_t>(h->biHeight) : h->biHeight;
  if (h->biSizeImage != 0 && height != 0 && h->biSizeImage == planes * height * bitsPerRow / 8)
    return static_cast<int>(bitsPerRow / 8);
  return static_cast<int>((bitsPerRow + 31) / 32 * 4);
}
}  // namespace tyrflat

extern "C" int TYRSetBmp(void* handle, const BITMAPINFOHEADER* dib, const unsigned char* bits) {
  TimeLine("TYRSetBmp", 10, 0);
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  const int status = Guard([&] { Engine(handle)->SetBmp(dib, bits); });
  if (status == 0) TimeLine("TYRSetBmp", 10, 1);
  return status;
}

// The engine keeps the page it loads (the caller never sees it) and frees
// it with the next page or when it is released.
extern "C" int TYRSetBmpFile(void* handle, const char16_t* path, int page) {
  TimeLine("TYRSetBmp2", 11, 0);
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  const int status = Guard([&] { Engine(handle)->SetBmp(path, page); });
  if (status == 0) TimeLine("TYRSetBmp2", 11, 1);
  return status;
}

extern "C" int TYRFreeBmp(void* handle, BITMAPINFOHEADER* dib) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  // The handle is merely tested for null; the block is freed without going through that engine.
  TYR2MemFree(dib);
  return TYR_OK;
}

extern "C" int TYRDespeckle(void* handle, int size, _TYR_RECT* area) {
  TimeLine("TYRDespeckle", 24, 0);
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  TYR::ITYRRect rect(area);
  // A null area goes on as null, so the engine can tell "no area given" from a rectangle.
  const int status = Guard([&] { Engine(handle)->Despeckle(size, area != nullptr ? &rect : nullptr); });
  if (status == 0) TimeLine("TYRDespeckle", 24, 1);
  return status;
}

extern "C" int TYRSaveImageToFile(void* handle, const char16_t* path, tagTYRImageFileType type) {
  TimeLine("TYRSaveImage", 24, 0);
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  const int status = Guard([&] { Engine(handle)->SaveImage(path, type); });
  if (status == 0) TimeLine("TYRSaveImage", 24, 1);
  return status;
}

extern "C" int TYRSaveBinaryToFile(void* handle, const char16_t* path, tagTYRImageFileType type) {
  TimeLine("TYRSaveBinary", 24, 0);
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  const int status = Guard([&] { Engine(handle)->SaveBinary(path, type); });
  if (status == 0) TimeLine("TYRSaveBinary", 24, 1);
  return status;
}

extern "C" int TYRSkewManual(void* handle, double degrees) {
  AngleTimeLine("TYRSkewManual", 21, degrees);
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  // This entry takes degrees while the engine works in radians: 90 becomes about 1.5708.
  // TYRSkewAuto and TYRGetSkewedCopy use radians on the outside too.
  const int status = Guard([&] { Engine(handle)->SkewManual(degrees * kPi / 180); });
  if (status == 0) TimeLine("TYRSkewManual", 21, 1);
  return status;
}

extern "C" int TYRSkewAuto(void* handle, double* radians, int straighten) {
  TimeLine("TYRSkewAuto", 20, 0);
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  // Cleared first so that a failure leaves a defined 0. The pointer may be null, and the engine
  // call is made all the same.
  if (radians != nullptr) *radians = 0;
  const int status = Guard([&] {
    // Just the low byte of straighten counts, so 256 reads as false.
    const double angle = Engine(handle)->SkewAuto(static_cast<bool>(straighten & 0xFF));
    if (radians != nullptr) *radians = angle;
  });
  if (status == 0) TimeLine("TYRSkewAuto", 20, 1);
  return status;
}

extern "C" int TYRGetSkewedCopy(void* handle, BITMAPINFOHEADER** out, double radians) {
  TimeLine("TYRGetSkewedCopy", 22, 0);
  if (handle == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  return ToDib("TYRGetSkewedCopy", 22, out, [&] { return Engine(handle)->GetSkewedCopy(radians); });
}

extern "C" int TYRRotateManual(void* handle, tagTYRRotateDirection direction) {
  TimeLine("TYRRotateManual", 23, 0);
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  const int status = Guard([&] { Engine(handle)->RotateManual(direction); });
  if (status == 0) TimeLine("TYRRotateManual", 23, 1);
  return status;
}

extern "C" int TYRRotateAuto(void* handle, int* direction, int rotate) {
  TimeLine("TYRRotateAuto", 22, 0);
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  // As with the automatic skew, the output is optional and holds 0 if the engine call fails.
  if (direction != nullptr) *direction = 0;
  const int status = Guard([&] {
    const tagTYRRotateDirection d = Engine(handle)->RotateAuto(static_cast<bool>(rotate & 0xFF));
    if (direction != nullptr) *direction = d;
  });
  if (status == 0) TimeLine("TYRRotateAuto", 22, 1);
  return status;
}

extern "C" int TYRGetRotatedCopy(void* handle, BITMAPINFOHEADER** out, tagTYRRotateDirection direction) {
  TimeLine("TYRGetRotatedCopy", 22, 0);
  if (handle == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  return ToDib("TYRGetRotatedCopy", 22, out, [&] { return Engine(handle)->GetRotatedCopy(direction); });
}

extern "C" int TYRPutTrapezoidParam(void* handle, void* params) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] { Base(handle)->SetTrapezoidParam(params); });
}

extern "C" int TYRDetectTrapezoid(void* handle, tagTYR_TrapeCoord* out) {
  if (handle == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  tagTYR_TrapeCoord* block = nullptr;
  const int status = Guard([&] {
    block = Engine(handle)->DetectTrapezoid();
    // The engine's block is copied to the caller's structure. If detection gives no block, out
    // keeps its old content although the status can still be 0, so callers wanting to notice that
    // must preset it.
    if (block != nullptr) std::memcpy(out, block, sizeof(tagTYR_TrapeCoord));
  });
  // The block is released in a frame of its own, so an engine exception while freeing does not
  // replace the status of the detection.
  if (block != nullptr) Guard([&] { Engine(handle)->MemFree(block); });
  return status;
}

extern "C" int TYRDeTrapezoid(void* handle, const tagTYR_TrapeCoord* corners, int width, int height) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] { Engine(handle)->DeTrapezoid(corners, width, height); });
}

extern "C" int TYRDeTrapezoidImage(void* handle, BITMAPINFOHEADER** out, const BITMAPINFOHEADER* dib,
                                   const tagTYR_TrapeCoord* corners, int width, int height) {
  if (handle == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  return ToDib(nullptr, 0, out, [&] { return Engine(handle)->DeTrapezoid(dib, corners, width, height, nullptr); });
}

BITMAPINFOHEADER* TYRGetBgndImage(void* handle, _TYR_RECT* area) {
  if (handle == nullptr || area == nullptr) return nullptr;
  BITMAPINFOHEADER* dib = nullptr;
  const TYR::ITYRRect rect(area);
  // The status is dropped: a missing image and an engine exception both reach the caller as null.
  Guard([&] {
    if (ITYRImage* image = ImageOf(handle)) dib = image->GetBkGroundImage(&rect);
  });
  return dib;
}

int TYRSetRGBWeight(void* handle, int r, int g, int b) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] { Base(handle)->SetRGBWeight(r, g, b); });
}

int TYRSetBinarizeType(void* handle, int type) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] {
    IVelkoCreator* creator = nullptr;
    switch (type) {
      // Types 1 and 2 install a null creator, which stands for the default binarisation.
      case 1: case 2: break;
      case 3: creator = new VelkoHSVCreator; break;
      case 4: creator = new VelkoCs2Creator; break;
      case 5: creator = new VelkoBackCreator; break;
      case 6: creator = new VelkoBkHbCreator; break;
      // Thrown inside Guard, so the caller receives TYR_ERR_ARGUMENT, and the binarizer in use is
      // not touched.
      default: TYR_THROW(TYR_ERR_ARGUMENT, u"Bad type of binarization");
    }
    IVelkoCreator* previous = nullptr;
    try {
      // The engine takes over the new creator and gives back the one it held, which becomes this
      // function's to delete.
      previous = Base(handle)->SeBinarizer(creator);
    } catch (...) {
      // The exchange failed, so the new creator still belongs here and would leak without this.
      delete creator;
      throw;
    }
    delete previous;
  });
}

namespace {
// Reverses the order of the rows of a pixel block.
void FlipRows(unsigned char* bits, int rows, int rowBytes) {
  std::vector<unsigned char> swap(static_cast<size_t>(rowBytes));
  // Swaps rows in pairs from the outside in; the middle row of an odd count stays. With 5 rows, 0
  // and 4 change places, then 1 and 3, and row 2 is left.
  for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
    // The cast makes the offset a size_t product, so a large block does not overflow int.
    unsigned char* a = bits + static_cast<size_t>(top) * rowBytes;
    unsigned char* b = bits + static_cast<size_t>(bottom) * rowBytes;
    std::memcpy(swap.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, swap.data(), rowBytes);
  }
}
}  // namespace

int TYRLoadBinImageFile0(void* handle, const char* path) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  IMem* mem = Base(handle)->GetMemory();
  // Both blocks are declared outside the guarded call so that they can be freed below even when
  // loading throws half way.
  BITMAPINFOHEADER* header = nullptr;
  unsigned char* bits = nullptr;
  int result = TYR_OK;
  const int status = Guard([&] {
    ITYRImage* image = ImageOf(handle);
    if (image == nullptr) TYR_THROW(TYR_ERR_ARGUMENT, u"TYRLoadBinImageFile0");
    // A page that already has one bit per pixel is left as it is: the file is not read and the
    // answer is TYR_OK.
    if (image->BitCount() == 1) return;
    tagTYR_IMGEXTRA extra;
    std::memset(&extra, 0, sizeof extra);
    extra.resolutionUnit = 1;  // the 16-bit field at byte 10
    TYRTiff(mem).LoadFile(path, &extra, &header, &bits);
    // Anything but a complete one-bit image is refused; the blocks that were loaded are still
    // freed at the end.
    if (header == nullptr || bits == nullptr || header->biBitCount != 1) {
      result = TYR_ERR_ARGUMENT;
      return;
    }
    tagTYR_IMAGE binary;
    binary.bits = bits;
    binary.width = header->biWidth;
    binary.height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    binary.bytesPerRow = RowBytes(header);
    // A binary image starts with its top row; a bottom-up file is turned
    // over in place, else the page would be read upside down.
    if (header->biHeight > 0) FlipRows(bits, binary.height, binary.bytesPerRow);
    // The image object only borrows a binary image handed to it. A file of
    // the page's own size (the usual case: the page's binary image saved
    // before) is copied into the buffer the image object owns, so the
    // loaded block can go; another size is handed over and stays with the
    // engine's memory.
    const tagTYR_IMAGE* own = image->GetBinaryImage();
    // Counts the bytes that hold pixels, without row padding: 100 pixels need (100 + 7) / 8 = 13
    // bytes.
    const int rowBytes = (binary.width + 7) / 8;
    if (own != nullptr && own->bits != nullptr && own->width == binary.width && own->height == binary.height &&
        own->bytesPerRow >= rowBytes) {
      // Copies row by row because the two buffers may pad their rows differently; each side
      // advances by its own row length, and the padding of the page's buffer is not written.
      for (int y = 0; y < binary.height; ++y)
        std::memcpy(own->bits + static_cast<size_t>(y) * own->bytesPerRow,
                    bits + static_cast<size_t>(y) * binary.bytesPerRow, rowBytes);
      image->SetBinaryImage(own);  // drops what was worked out from the old pixels
    } else {
      image->SetBinaryImage(&binary);
      // The image object now refers to this block, so clearing the pointer keeps it out of the
      // clean-up below.
      bits = nullptr;
    }
  });
  if (header != nullptr) mem->MemFree(header);
  if (bits != nullptr) mem->MemFree(bits);
  if (status != 0) TraceF("TYRLoadBinImageFile0 Error : %d\n", status);
  // An engine exception's code takes precedence; otherwise the result tells whether the file was
  // refused.
  return status != 0 ? status : result;
}

int TYRSaveBinImageFile0(void* handle, const char* path) {
  if (handle == nullptr || path == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] {
    ITYRImage* image = ImageOf(handle);
    if (image == nullptr || image->GetDIB() == nullptr) TYR_THROW(TYR_ERR_ARGUMENT, u"TYRSaveBinImageFile0");
    const BITMAPINFOHEADER* dib = image->GetDIB();
    // The binary image is written with the resolution of the page's DIB, which the image
    // description passed here does not supply.
    TYRTiff(Base(handle)->GetMemory())
        .SaveFile(path, 6, image->GetBinaryImage(), dib->biXPelsPerMeter, dib->biYPelsPerMeter);
  });
}

int TYRDeleteAllRect(void* handle) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] {
    // Having no image or no converter means there is nothing to remove, and that counts as
    // success, unlike in TYRDeleteRect.
    if (ITYRImage* image = ImageOf(handle))
      if (IVelkoCs* converter = image->GetVelko()) converter->RemoveAll();
  });
}

int TYRAddRect(void* handle, _TYR_RECT* area, short kind) {
  if (handle == nullptr || area == nullptr || ImageOf(handle) == nullptr) return TYR_ERR_ARGUMENT;
  ITYRImage* image = ImageOf(handle);
  const BITMAPINFOHEADER* dib = image->GetDIB();
  if (kind < 1 || kind > 3 || dib == nullptr) return TYR_ERR_ARGUMENT;
  const int height = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
  // The rectangle must have a positive size and lie wholly on the page, edges included. On a page
  // 100 wide, x 90 with width 10 is accepted and width 11 is refused.
  if (area->x < 0 || area->y < 0 || area->width <= 0 || area->height <= 0 || area->x + area->width > dib->biWidth ||
      area->y + area->height > height)
    return TYR_ERR_ARGUMENT;
  const TYR::ITYRRect rect(area);
  return Guard([&] {
    IVelkoCs* converter = image->GetVelko();
    if (converter == nullptr) TYR_THROW(TYR_ERR_ARGUMENT, u"TYRAddRect");
    // Kinds 2 and 3 are added in the same way; only kind 1 is told apart.
    if (kind == 1)
      converter->AddToTail(&rect, 1, true);
    else
      converter->AddToTail(&rect, -2, false);
  });
}

// Catches engine exceptions like its siblings.
int TYRDeleteRect(void* handle, _TYR_RECT* area) {
  if (handle == nullptr || area == nullptr) return TYR_ERR_ARGUMENT;
  const TYR::ITYRRect rect(area);
  int result = 0;
  const int status = Guard([&] {
    ITYRImage* image = ImageOf(handle);
    IVelkoCs* converter = image != nullptr ? image->GetVelko() : nullptr;
    if (converter == nullptr) TYR_THROW(TYR_ERR_ARGUMENT, u"TYRDeleteRect");
    // The converter's own answer becomes the return value when nothing is thrown, so a result
    // other than 0 need not be an exception code.
    result = converter->RemoveBoxAt(&rect);
  });
  return status != 0 ? status : result;
}

int TYRClearNoise(void* handle, TYR::tagTYR_IMAGE* image, int sizeLimit) {
  if (handle == nullptr || image == nullptr) return TYR_ERR_ARGUMENT;
  // Kept outside the guarded call so that both ways out can delete it. Guard lets exceptions other
  // than the engine's and failed allocations through, and the outer catch frees the remover for
  // those.
  ITYRDelAmi* remover = nullptr;
  try {
    const int status = Guard([&] {
      remover = ITYRDelAmi::CreateDelAmi(Base(handle)->GetMemory(), image);
      // Covers the full image, so sizeLimit is the sole restriction the caller has on what is
      // removed.
      const TYR::ITYRRect whole(0, 0, image->width, image->height);
      remover->DeleteDots(&whole, sizeLimit);
    });
    delete remover;
    return status;
  } catch (...) {
    delete remover;
    throw;
  }
}

int TYRCountBlack(void* handle, const unsigned char* bits, int stride, int x, int width, int rows) {
  // A null handle answers 0 rather than an error status, which a caller cannot tell from a count
  // of zero. The handle has no other part in the count.
  if (handle == nullptr) return 0;
  return CountBlack(bits, stride, x, width, rows);
}

int TyrMeshFeat49(const TYR::tagTYR_IMAGE* image, const TYR::ITYRRect* rect, unsigned char* out) {
  // Needs no engine handle, as the calculation works on the given image and rectangle alone.
  if (image == nullptr || rect == nullptr || out == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] { CalcMeshFeat49(image, rect, out); });
}
