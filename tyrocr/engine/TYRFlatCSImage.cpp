// The managed-caller interface's life cycle, settings and image functions.
// The image functions keep the caller-held image (a packed DIB in the
// engine's memory) and the engine's current page in step.
#include <cstring>

#include "engine/IEngineImp.h"
#include "engine/TYREngineCreator.h"
#include "engine/TYRFlatCS.h"
#include "engine/TYRFlatFrame.h"
#include "velko/core/IMem.h"

using namespace tyrflat;

namespace {
// Most angles here cross the interface in degrees while the engine takes radians, so callers
// multiply by kPi / 180 on the way in and by 180 / kPi on the way out. For example, 90 degrees
// becomes about 1.5708.
constexpr double kPi = 3.141592653589793;
// The engine's code for memory that could not be had; the image functions
// answer it rather than letting an exception leave the library.
constexpr int kNoMemory = 1;

// A flag passed as int reaches the engine as its low byte.
bool Flag(int value) { return static_cast<bool>(value & 0xFF); }

// Shared body of the setters. The null check comes first because the lambda dereferences the
// engine, and set runs inside Guard so that an engine exception becomes the returned status.
template <class F>
int Setting(void* handle, F&& set) {
  if (handle == nullptr) return TYR_ERR_ARGUMENT;
  return Guard([&] { set(Engine(handle)); });
}

// Frees the image the caller holds (when any) and clears the variable.
void DropHeld(void* handle, BITMAPINFOHEADER** image) {
  // Nothing held is a normal case, so callers may drop without looking first; ReplaceHeld relies
  // on this after TYRLoadImageFileCS has already dropped the image.
  if (*image == nullptr) return;
  // The caller's variable is cleared before the block is freed. If MemFree throws, the caller is
  // left with null and not with a pointer to a block that may be gone.
  BITMAPINFOHEADER* old = *image;
  *image = nullptr;
  Engine(handle)->MemFree(old);
}

// Replaces the caller-held image with a copy the engine made and makes the
// copy the engine's page. A failure frees the copy and leaves image null.
template <class Make>
int ReplaceHeld(void* handle, BITMAPINFOHEADER** image, Make&& make) {
  // While copy is non-null this function owns the block. It lives outside the lambda so that it
  // can still be freed after Guard has caught an exception.
  BITMAPINFOHEADER* copy = nullptr;
  const int status = Guard([&] {
    // The copy has to be made before the held image is dropped, because make may read that image,
    // as the DeTrapezoid call does. If make throws, the steps below are skipped and the caller
    // keeps the image it had.
    copy = make();
    DropHeld(handle, image);
    // The old image is already gone here and *image is null. A throw from SetBmp therefore leaves
    // the caller with null, and the new block is freed after Guard.
    Engine(handle)->SetBmp(copy, nullptr);
    *image = copy;
    // Ownership has passed to the caller through *image, so clearing copy keeps the MemFree below
    // from freeing a block that is in use.
    copy = nullptr;
  });
  if (copy != nullptr) Engine(handle)->MemFree(copy);
  return status;
}
}  // namespace

namespace tyrflat {
// Byte size of a DIB whose header, colour table and pixels lie in one block. An 8-bit image with a
// 40-byte header and biClrUsed 0 has 256 table entries, so its pixels start at 40 + 4 * 256 =
// 1064.
size_t PackedDibSize(const BITMAPINFOHEADER* h) {
  size_t colours = 0;
  // A 16-bit image with compression 3 stores three 4-byte colour masks after the header, 12 bytes
  // in all. This test precedes biClrUsed, so the masks decide the size even when biClrUsed is set.
  if (h->biBitCount == 16 && h->biCompression == 3)
    colours = 3;
  else if (h->biClrUsed != 0)
    colours = h->biClrUsed;
  else if (h->biBitCount == 1 || h->biBitCount == 4 || h->biBitCount == 8)
    colours = size_t{1} << h->biBitCount;
  // A header with biPlanes left at 0 is counted as one plane; otherwise the pixel part would come
  // out as zero bytes.
  const size_t planes = h->biPlanes != 0 ? h->biPlanes : 1;
  // A negative height marks a top-down DIB and only its magnitude counts. Widening to 64 bits
  // before negating keeps the smallest 32-bit value from overflowing.
  const size_t height = h->biHeight < 0 ? -static_cast<int64_t>(h->biHeight) : h->biHeight;
  return h->biSize + 4 * colours + planes * height * static_cast<size_t>(RowBytes(h));
}
}  // namespace tyrflat

extern "C" int TYRGetEngineCS(void** out, tagTYRLanguageID lang) {
  return CSFrame([&]() -> int {
    // After this check *out is cleared at once, so a caller that ignores the status finds null and
    // no stale handle.
    if (out == nullptr) return TYR_ERR_ARGUMENT;
    *out = nullptr;
    TYR::TYREngine* engine = nullptr;
    try {
      engine = TYR::TYREngineCreator().GetEngine(lang, TYR_ENGINE_VERSION);
      *out = engine;
    } catch (const TYR::ITYRException& e) {
      if (engine != nullptr) TYR::TYREngineCreator::ReleaseEngine(engine);
      *out = nullptr;
      // An engine exception carries its own number and that number is the status. Failed
      // allocations and exceptions of other types have none, so the handlers below give them fixed
      // answers.
      return e.No();
    } catch (const std::bad_alloc&) {
      if (engine != nullptr) TYR::TYREngineCreator::ReleaseEngine(engine);
      *out = nullptr;
      return MemoryFailure();
    } catch (...) {
      if (engine != nullptr) TYR::TYREngineCreator::ReleaseEngine(engine);
      *out = nullptr;
      return TYR_ERR_FOREIGN;
    }
    return TYR_OK;
  });
}

extern "C" int TYRReleaseEngineCS(void* handle) {
  return CSFrame([&]() -> int {
    // Releasing nothing succeeds, unlike most functions here, which answer a null handle with
    // TYR_ERR_ARGUMENT. Clean-up code can call this without testing first.
    if (handle == nullptr) return TYR_OK;
    try {
      TYR::TYREngineCreator::ReleaseEngine(Engine(handle));
    } catch (const TYR::ITYRException& e) {
      return e.No();
    } catch (const std::bad_alloc&) {
      return MemoryFailure();
    } catch (...) {
      return TYR_ERR_FOREIGN;
    }
    return TYR_OK;
  });
}

extern "C" void TYRTerminateCS(void** engine, _TYR_REGN** regions, BITMAPINFOHEADER** image) {
  CSFrameVoid([&] {
    // All three addresses are needed, and if one is null nothing is released at all.
    if (engine == nullptr || regions == nullptr || image == nullptr) return;
    void* handle = *engine;
    // Regions and image go back to the engine's memory, so they must be freed while the engine
    // still exists; releasing it comes last. With a null engine the two variables are only
    // cleared.
    if (handle != nullptr) {
      TYRFreeRegion(handle, *regions);
      TYRFreeBmp(handle, *image);
    }
    *regions = nullptr;
    *image = nullptr;
    if (handle != nullptr) TYRReleaseEngine(handle);  // drops the colour converter creator too
  });
}

extern "C" int TYRGetDefProcessModeCS(tagTYRProcMode* mode) {
  return CSFrame([&]() -> int {
    if (mode == nullptr) return TYR_ERR_ARGUMENT;
    // The structure's size is filled in here, so the managed caller need not know the native
    // layout size. The three process-mode functions all do this before passing the structure on.
    mode->size = sizeof(tagTYRProcMode);
    return TYRGetDefProcessMode(mode);
  });
}

extern "C" int TYRGetProcessModeCS(tagTYRProcMode* mode) {
  return CSFrame([&]() -> int {
    if (mode == nullptr) return TYR_ERR_ARGUMENT;
    mode->size = sizeof(tagTYRProcMode);
    return TYRGetProcessMode(mode);
  });
}

extern "C" int TYRSetProcessModeCS(tagTYRProcMode* mode) {
  return CSFrame([&]() -> int {
    if (mode == nullptr) return TYR_ERR_ARGUMENT;
    // Only size is overwritten; the caller's other fields reach TYRSetProcessMode as they were
    // given.
    mode->size = sizeof(tagTYRProcMode);
    return TYRSetProcessMode(mode);
  });
}

// This and the four setters below differ only in the engine call. Because Flag looks at the low
// byte alone, 1 and -1 switch a setting on, while 0 and also 256 switch it off.
extern "C" int TYRSetLowResolutionCS(void* handle, int v) {
  return CSFrame([&]() -> int { return Setting(handle, [&](TYR::TYREngine* e) { e->SetLowResolution(Flag(v)); }); });
}
extern "C" int TYRSetSpeedModeCS(void* handle, int v) {
  return CSFrame([&]() -> int { return Setting(handle, [&](TYR::TYREngine* e) { e->SetSpeedMode(Flag(v)); }); });
}
extern "C" int TYRSetItalicCS(void* handle, int v) {
  return CSFrame([&]() -> int { return Setting(handle, [&](TYR::TYREngine* e) { e->SetItalic(Flag(v)); }); });
}
extern "C" int TYRSetRubyCS(void* handle, int v) {
  return CSFrame([&]() -> int { return Setting(handle, [&](TYR::TYREngine* e) { e->SetRuby(Flag(v)); }); });
}
extern "C" int TYRSetCancelLineCS(void* handle, int v) {
  return CSFrame([&]() -> int { return Setting(handle, [&](TYR::TYREngine* e) { e->SetCancelLine(Flag(v)); }); });
}

extern "C" int TYRSetClassCS(void* handle, unsigned mask, unsigned* previous) {
  return CSFrame([&]() -> int {
    if (previous == nullptr) return TYR_ERR_ARGUMENT;
    // The assignment happens inside Guard after SetClass has returned, so *previous keeps its old
    // value when the handle is null or the engine throws.
    return Setting(handle, [&](TYR::TYREngine* e) { *previous = e->SetClass(mask); });
  });
}

extern "C" int TYRMemSizeInfoCS(void* handle, unsigned* size, unsigned* peak, unsigned* third) {
  return CSFrame([&]() -> int {
    // Every pointer is checked before the first write, so a refused call leaves all three outputs
    // untouched.
    if (handle == nullptr || size == nullptr || peak == nullptr || third == nullptr) return TYR_ERR_ARGUMENT;
    *size = TYRMemSize(handle);
    *peak = TYRMemSizeMax(handle);
    *third = 0;  // this memory manager keeps no further figure
    return TYR_OK;
  });
}

// Images.

extern "C" int TYRSetImageCS(void* handle, BITMAPINFOHEADER** image, const BITMAPINFOHEADER* dib) {
  // Copies the caller's DIB into a block of engine memory and makes that block the page. The
  // caller's own buffer is not kept and may go away after the call.
  return CSFrame([&]() -> int {
    if (handle == nullptr || image == nullptr) return TYR_ERR_ARGUMENT;
    BITMAPINFOHEADER* block = nullptr;
    // With a null dib, block stays null, and the code below then clears *image and passes null to
    // TYRSetBmp.
    if (dib != nullptr) {
      const size_t size = PackedDibSize(dib);
      block = static_cast<BITMAPINFOHEADER*>(TYRMemAlloc(handle, static_cast<int>(size)));
      // Returning here leaves *image and the engine's page as they were, since neither has been
      // changed yet.
      if (block == nullptr) return kNoMemory;
      std::memcpy(block, dib, size);
    }
    *image = block;
    // The block is stored in *image before this call, so the caller holds it and can free it
    // whatever status comes back.
    return TYRSetBmp(handle, block, nullptr);
  });
}

extern "C" int TYRSetImage2CS(void* handle, BITMAPINFOHEADER** image, const BITMAPINFOHEADER* header,
                              const unsigned char* bits) {
  return CSFrame([&]() -> int {
    // Without separate pixels the header is taken as a packed DIB, pixels included. A null header
    // goes the same way and clears the image.
    if (bits == nullptr || header == nullptr) return TYRSetImageCS(handle, image, header);
    if (handle == nullptr || image == nullptr) return TYR_ERR_ARGUMENT;
    const size_t size = PackedDibSize(header);
    // Bytes before the pixels: the header and its colour table, which must follow it directly in
    // the caller's memory. An 8-bit image of 50 rows with RowBytes 100 and a 40-byte header has
    // size 6064 and front 6064 - 5000 = 1064. The height and plane rules must stay equal to those
    // in PackedDibSize, or the split would fall in the wrong place.
    const size_t front =
        size - static_cast<size_t>(RowBytes(header)) *
                   (header->biHeight < 0 ? -static_cast<int64_t>(header->biHeight) : header->biHeight) *
                   (header->biPlanes != 0 ? header->biPlanes : 1);
    auto* block = static_cast<BITMAPINFOHEADER*>(TYRMemAlloc(handle, static_cast<int>(size)));
    if (block == nullptr) return kNoMemory;
    std::memcpy(block, header, front);
    // The pixels are placed straight after the colour table, which turns the two caller buffers
    // into the single packed block the other image functions expect.
    std::memcpy(reinterpret_cast<unsigned char*>(block) + front, bits, size - front);
    *image = block;
    return TYRSetBmp(handle, block, nullptr);
  });
}

extern "C" int TYRLoadImageFileCS(void* handle, BITMAPINFOHEADER** image, const char16_t* path, int page,
                                  int* pageCount) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || image == nullptr || pageCount == nullptr) return TYR_ERR_ARGUMENT;
    *pageCount = 0;
    // Unlike the other replacing functions, this one frees the held image before the new one is
    // made, so the two need not fit in memory together. The price is that a failed load leaves
    // *image null.
    DropHeld(handle, image);
    return ReplaceHeld(handle, image, [&] { return Engine(handle)->LoadImageA(path, page, pageCount); });
  });
}

extern "C" int TYRSaveImageToFileCS(void* handle, const char16_t* path, tagTYRImageFileType type) {
  // The handle and path are passed on unchecked, and TYRSaveImageToFile's status is returned as it
  // is.
  return CSFrame([&]() -> int { return TYRSaveImageToFile(handle, path, type); });
}

extern "C" int TYRFreeImageCS(void* handle, BITMAPINFOHEADER** image) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || image == nullptr) return TYR_ERR_ARGUMENT;
    // An image that is already null counts as success, so calling this twice does no harm.
    return Guard([&] { DropHeld(handle, image); });
  });
}

extern "C" void TYRFreeBmpCS(void* handle, BITMAPINFOHEADER** image) {
  CSFrameVoid([&] {
    // The variant without a status: a null variable or a variable holding null simply ends the
    // call.
    if (image == nullptr || *image == nullptr) return;
    TYRFreeBmp(handle, *image);
    *image = nullptr;
  });
}

extern "C" int TYRGetImageRectCS(const BITMAPINFOHEADER* dib, _TYR_RECT* out) {
  return CSFrame([&]() -> int {
    if (out == nullptr) return TYR_ERR_ARGUMENT;
    // A missing image has a status of its own, distinct from the one for a missing output.
    if (dib == nullptr) return 18;
    *out = _TYR_RECT{0, 0, static_cast<int16_t>(dib->biWidth),
                     static_cast<int16_t>(dib->biHeight < 0 ? -dib->biHeight : dib->biHeight)};
    // The rectangle starts at 0, 0 and holds the size in 16-bit fields, so each side must be at
    // most 32767. The sign of a top-down height is dropped.
    return TYR_OK;
  });
}

extern "C" int TYRSkewManualOldCS(void* handle, double degrees) {
  return CSFrame([&]() -> int {
    if (handle == nullptr) return TYR_ERR_ARGUMENT;
    // Works on the engine's own page and hands no image back, whereas TYRSkewManualCS makes a copy
    // and replaces the caller's image with it.
    return Guard([&] { Engine(handle)->SkewManual(degrees * kPi / 180); });
  });
}

extern "C" int TYRSkewManualCS(void* handle, double degrees, BITMAPINFOHEADER** image) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || image == nullptr) return TYR_ERR_ARGUMENT;
    return ReplaceHeld(handle, image, [&] { return Engine(handle)->GetSkewedCopy(degrees * kPi / 180); });
  });
}

extern "C" int TYRSkewAutoCS(void* handle, double* degrees, BITMAPINFOHEADER** image) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || degrees == nullptr || image == nullptr) return TYR_ERR_ARGUMENT;
    // Kept in radians, as the engine reports it, and converted only for the caller.
    double angle = 0;
    const int status = ReplaceHeld(handle, image, [&] {
      // Detection and copying share one lambda, so both run on the current page before ReplaceHeld
      // swaps it.
      angle = Engine(handle)->SkewAuto(false);
      return Engine(handle)->GetSkewedCopy(angle);
    });
    // The angle is reported only when the new image is in place; on failure *degrees is unchanged.
    // An angle of 0.0349 comes back as about 2 degrees.
    if (status == 0) *degrees = angle * 180 / kPi;
    return status;
  });
}

extern "C" int TYRDetectSkewCS(void* handle, double* degrees) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || degrees == nullptr) return TYR_ERR_ARGUMENT;
    // Measures only: the held image stays as it is, and *degrees is written only if SkewAuto
    // returns.
    return Guard([&] { *degrees = Engine(handle)->SkewAuto(false) * 180 / kPi; });
  });
}

extern "C" int TYRRotateManualOldCS(void* handle, tagTYRRotateDirection direction) {
  return CSFrame([&]() -> int {
    if (handle == nullptr) return TYR_ERR_ARGUMENT;
    return Guard([&] { Engine(handle)->RotateManual(direction); });
  });
}

extern "C" int TYRRotateManualCS(void* handle, tagTYRRotateDirection direction, BITMAPINFOHEADER** image) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || image == nullptr) return TYR_ERR_ARGUMENT;
    return ReplaceHeld(handle, image, [&] { return Engine(handle)->GetRotatedCopy(direction); });
  });
}

extern "C" int TYRRotateAutoCS(void* handle, int* direction, BITMAPINFOHEADER** image) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || direction == nullptr || image == nullptr) return TYR_ERR_ARGUMENT;
    *direction = TYR_ROTATE_NONE;
    tagTYRRotateDirection d = TYR_ROTATE_NONE;
    // The direction goes into d and not into *direction, so a failure after detection still
    // reports TYR_ROTATE_NONE, in keeping with an image that was not turned.
    const int status = ReplaceHeld(handle, image, [&] {
      d = Engine(handle)->RotateAuto(false);
      return Engine(handle)->GetRotatedCopy(d);
    });
    if (status == 0) *direction = d;
    return status;
  });
}

// As TYRRotateAutoCS for a caller that must hold an image. The held image
// is cleared as soon as it is freed, so a failing step never leaves the
// caller a freed block.
extern "C" int TYRRotateAutoCopyCS(void* handle, int* direction, BITMAPINFOHEADER** image) {
  return CSFrame([&]() -> int {
    // Refusing an empty *image is the one difference from TYRRotateAutoCS, which does the rest.
    if (handle == nullptr || direction == nullptr || image == nullptr || *image == nullptr) return TYR_ERR_ARGUMENT;
    return TYRRotateAutoCS(handle, direction, image);
  });
}

extern "C" int TYRDetectRotateCS(void* handle, int* direction) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || direction == nullptr) return TYR_ERR_ARGUMENT;
    *direction = TYR_ROTATE_NONE;
    // The output was preset, so a detection that throws reads as no rotation together with the
    // error status.
    return Guard([&] { *direction = Engine(handle)->RotateAuto(false); });
  });
}

extern "C" int TYRDeTrapezoidCS(void* handle, const tagTYR_TrapeCoord* corners, BITMAPINFOHEADER** image, int width,
                                int height) {
  return CSFrame([&]() -> int {
    if (handle == nullptr || corners == nullptr || image == nullptr) return TYR_ERR_ARGUMENT;
    // The lambda reads *image as its source, which works only because ReplaceHeld runs it before
    // freeing that image.
    return ReplaceHeld(handle, image,
                       [&] { return Engine(handle)->DeTrapezoid(*image, corners, width, height, nullptr); });
  });
}

extern "C" int TYRDespeckleCS(void* handle, int size, _TYR_RECT* area) {
  // This and the four functions below add only the CSFrame wrapper; arguments are passed on
  // unchecked.
  return CSFrame([&]() -> int { return TYRDespeckle(handle, size, area); });
}
extern "C" int TYRGetRotatedCopyCS(void* handle, BITMAPINFOHEADER** out, tagTYRRotateDirection direction) {
  return CSFrame([&]() -> int { return TYRGetRotatedCopy(handle, out, direction); });
}
extern "C" int TYRGetSkewedCopyCS(void* handle, BITMAPINFOHEADER** out, double radians) {
  // The angle is already in radians here, so no conversion is applied, unlike in TYRSkewManualCS.
  return CSFrame([&]() -> int { return TYRGetSkewedCopy(handle, out, radians); });
}
extern "C" int TYRDetectTrapezoidCS(void* handle, tagTYR_TrapeCoord* out) {
  return CSFrame([&]() -> int { return TYRDetectTrapezoid(handle, out); });
}
extern "C" int TYRDeTrapezoidImageCS(void* handle, BITMAPINFOHEADER** out, const BITMAPINFOHEADER* dib,
                                     const tagTYR_TrapeCoord* corners, int width, int height) {
  return CSFrame([&]() -> int { return TYRDeTrapezoidImage(handle, out, dib, corners, width, height); });
}
