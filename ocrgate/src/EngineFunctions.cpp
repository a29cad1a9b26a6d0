// The engines' creation and release, modes, and the images handed to the
// engine and taken back.
#include <cmath>
#include <cstring>
#include <utility>

#include "Conversions.h"
#include "EngineCalls.h"
#include "Guard.h"
#include "PackedDib.h"
#include "ProcMode.h"
#include "State.h"
#include "engine/TYRFlat.h"
#include "engine/TYRLoadImageFile.h"
#include "ocrgate/ocrgate.h"

using namespace ocrgate;

namespace {
// Each export runs its body inside a guard that turns an exception into a fixed answer and tags
// the report with the export's own number. The two engine handles are globals: the init exports
// fill them, the terminate exports clear them, and the image and mode exports work on g_pEngine
// alone. Mode settings may arrive before an engine exists; they wait in the process mode and in
// Globals() until InitEngine applies them. Images that an export hands out are engine memory, so
// they go back through TYRFreeImage while an engine is open.
constexpr double kPi = 3.141592653589793;

// The order matters: the process mode is read, adjusted and written back before TYRGetEngine
// creates the engine, while the pending post-processing mode needs a handle and so comes after it.
int InitEngine(void*& engine, tagTYRLanguageID lang, int sizeClass) {
  if (engine != nullptr) {
    // Unlike TerminateEngine this leaves modeSetByCaller alone, so a mode the caller set
    // beforehand still holds for the engine created below.
    TYRReleaseEngine(engine);
    // Cleared at once because the early return on a failed TYRSetProcessMode would otherwise leave
    // a released handle in the global.
    engine = nullptr;
  }
  State& s = Globals();
  tagTYRProcMode mode{};
  TYRGetProcessMode(&mode);
  // A mode from TYRSetProcMode outranks the init argument. Without one, sizeClass 3 replaces the
  // current value, while 0 or a negative number keeps it.
  if (!s.modeSetByCaller && sizeClass > 0) mode.sizeClass = sizeClass;
  if (const int status = TYRSetProcessMode(&mode); status != 0) return status;
  const int status = TYRGetEngine(&engine, lang, 0, nullptr, nullptr);
  // The value -1 means that no mode is waiting. The answer stays that of the creation; the status
  // of this call is dropped.
  if (s.pendingPostMode != -1 && engine != nullptr) flat::TYRSetPostProcMode(engine, s.pendingPostMode);
  return status;
}

// Releases the engine; its memory size goes to *memSize.
int TerminateEngine(void*& engine, unsigned* memSize) {
  // With no engine the call succeeds and *memSize is not written, so a figure recorded earlier
  // survives a second terminate.
  if (engine == nullptr) return 0;
  void* handle = engine;
  // The global is cleared before the release, so an exception from the release cannot leave it
  // pointing at the old engine.
  engine = nullptr;
  // The next init may apply its sizeClass argument again. The flag is shared, so ending either
  // engine clears it.
  Globals().modeSetByCaller = false;
  return TYRReleaseEngine(handle, memSize);
}

// A failure during the release still leaves the library without the engine.
int GuardedTerminate(int line, void*& engine, unsigned* memSize) {
  try {
    // The hook runs inside the try, so a fault it raises takes the same path as a failed release.
    RunFaultHook(kInterface, line);
    return TerminateEngine(engine, memSize);
  } catch (...) {
    // Needed for a throw from the hook, which comes before TerminateEngine has cleared the handle.
    engine = nullptr;
    if (FailedAllocation()) return MemoryFailure();
    ReportCaught(kInterface, line);
    return kCaught;
  }
}

// The caller's record filled from one of the engine's modes.
void GiveMode(int line, _TYR_PROCMODE* mode, int (*read)(tagTYRProcMode*)) {
  // The engine's record starts zeroed and is converted whatever status the read gives. A null mode
  // is ignored.
  GuardedVoid(kInterface, line, [&] {
    if (mode == nullptr) return;
    tagTYRProcMode e{};
    read(&e);
    FromEngineMode(e, *mode);
  });
}

// The handle is tested inside the guarded body and only g_pEngine counts; an open g_pEngineLat
// alone still gives kNoEngine.
int StatusWithEngine(int line, const char* group, auto body) {
  return Guarded(group, line, kCaught, [&] { return g_pEngine == nullptr ? kNoEngine : body(); });
}
}  // namespace

extern "C" {
// Replaces the handle without releasing the one it held, so the caller must keep the old handle if
// it is still to be released.
DLL_EXPORT void* TYRSetEnginePtr(void* engine) {
  g_pEngine = engine;
  return engine;
}

DLL_EXPORT int TYRInitJCharRecog(int sizeClass) {
  return Guarded(kInterface, 201, kCaught, [&] { return InitEngine(g_pEngine, TYR_LANG_JAPANESE, sizeClass); });
}

DLL_EXPORT int TYRInitECharRecog(int sizeClass) {
  return Guarded(kInterface, 202, kCaught, [&] { return InitEngine(g_pEngineLat, TYR_LANG_TESS_FIRST, sizeClass); });
}

DLL_EXPORT int TYRTerminateJCharRecog() {
  // The size is kept because TYRGetMemorySize answers it once g_pEngine is null.
  return GuardedTerminate(203, g_pEngine, &Globals().releasedMemSize);
}

DLL_EXPORT int TYRTerminateJChar(unsigned* memSize) {
  // Starts at 0 so that the caller gets 0 when there was no engine to release. This figure does
  // not reach releasedMemSize.
  unsigned size = 0;
  const int status = GuardedTerminate(204, g_pEngine, &size);
  if (memSize != nullptr) *memSize = size;
  return status;
}

DLL_EXPORT int TYRTerminateECharRecog() {
  return GuardedTerminate(205, g_pEngineLat, &Globals().releasedMemSize);
}

DLL_EXPORT void TYRGetDefaultMode(_TYR_PROCMODE* mode) { GiveMode(206, mode, TYRGetDefProcessMode); }
DLL_EXPORT void TYRGetProcMode(_TYR_PROCMODE* mode) { GiveMode(207, mode, TYRGetProcessMode); }

DLL_EXPORT void TYRSetProcMode(_TYR_PROCMODE* mode) {
  GuardedVoid(kInterface, 208, [&] {
    if (mode == nullptr) return;
    // Converted before the flags change, so a throw here leaves the earlier settings in force.
    const tagTYRProcMode e = ToEngineMode(*mode);
    Globals().modeSetByCaller = true;
    // Drops a waiting post-processing mode, which the next init would otherwise lay over the mode
    // given here.
    Globals().pendingPostMode = -1;
    TYRSetProcessMode(&e);
  });
}

DLL_EXPORT int TYRSetPostProcMode(int mode) {
  return Guarded(kInterface, 209, kCaught, [&] {
    // Stored with or without an engine, so a mode set early succeeds with 0 and also carries over
    // to engines created later.
    Globals().pendingPostMode = mode;
    return g_pEngine == nullptr ? 0 : flat::TYRSetPostProcMode(g_pEngine, mode);
  });
}

// Sets mode 2 on the open engine only. It is not stored as pending, so a re-created engine does
// not inherit it.
DLL_EXPORT int TYRInitJPostProc() {
  return Guarded(kInterface, 210, kCaught,
                 [&] { return g_pEngine == nullptr ? 0 : flat::TYRSetPostProcMode(g_pEngine, 2); });
}

DLL_EXPORT int TYRTerminateJPostProc() {
  return Guarded(kInterface, 211, kCaught,
                 [&] { return g_pEngine == nullptr ? 0 : flat::TYRSetPostProcMode(g_pEngine, 0); });
}

DLL_EXPORT int TYRSetLanguage(int language) {
  return StatusWithEngine(212, kInterface, [&] {
    if (language != 0 && language != 1) return kBadArgument;
    // Language 1 switches the engine mode on and 0 switches it off; the engine's status is not
    // passed on.
    flat::TYRSetEngMode(g_pEngine, language == 1);
    return 0;
  });
}

DLL_EXPORT int TYRSetCellPostProc(int mode) {
  return StatusWithEngine(213, kInterface, [&] {
    flat::TYRSetCellPostMode(g_pEngine, mode);
    return 0;
  });
}

DLL_EXPORT int TYRSetOriginalImage(BITMAPINFOHEADER* dib, int xDpi, int yDpi) {
  return StatusWithEngine(214, kInterface, [&] {
    // The dpi arguments count only when the header lacks a usable resolution on either axis; then
    // both axes are overwritten in the caller's own header.
    if (dib != nullptr && (dib->biXPelsPerMeter <= 0 || dib->biYPelsPerMeter <= 0)) {
      constexpr int kMaxDpi = 54545991;
      // At the upper limit the conversion below gives 2147479961, which still fits the header's
      // 32-bit field.
      if (xDpi < 1 || xDpi > kMaxDpi || yDpi < 1 || yDpi > kMaxDpi) return kBadArgument;
      // An inch is 0.0254 m, so pixels per metre are dpi * 10000 / 254, and adding 127 rounds to
      // nearest: 96 dpi gives 960127 / 254 = 3780. The product needs 64 bits from 214749 dpi up.
      dib->biXPelsPerMeter = static_cast<int32_t>((static_cast<int64_t>(xDpi) * 10000 + 127) / 254);
      dib->biYPelsPerMeter = static_cast<int32_t>((static_cast<int64_t>(yDpi) * 10000 + 127) / 254);
    }
    const unsigned char* bits = dib == nullptr ? nullptr : reinterpret_cast<const unsigned char*>(dib) + PixelOffset(*dib);
    return flat::TYRSetBmp(g_pEngine, dib, bits);
  });
}

DLL_EXPORT int TYRLoadImage(const char* path, int page, BITMAPINFOHEADER** out) {
  return Guarded(kInterface, 215, 0, [&] {
    if (g_pEngine == nullptr || out == nullptr) return 0;
    *out = nullptr;
    char16_t wide[256];
    if (!PathToUnicode(path, wide)) return 0;
    // Callers count pages from 1 and the engine from 0. The answer is 1 only when the status is 0
    // and an image really came back.
    return TYRLoadImageEx(g_pEngine, wide, page - 1, out, nullptr) == 0 && *out != nullptr ? 1 : 0;
  });
}

DLL_EXPORT int TYRFreeImage(BITMAPINFOHEADER* dib) {
  return Guarded(kInterface, 216, 0, [&] {
    if (g_pEngine == nullptr || dib == nullptr) return 0;
    flat::TYR2MemFree(g_pEngine, dib);
    return 1;
  });
}

DLL_EXPORT int TYRSaveImage(const char* path, int type) {
  return Guarded(kInterface, 217, 0, [&] {
    if (g_pEngine == nullptr) return 0;
    char16_t wide[256];
    if (!PathToUnicode(path, wide)) return 0;
    return flat::TYRSaveImageToFile(g_pEngine, wide, type) == 0 ? 1 : 0;
  });
}

DLL_EXPORT int TYRBinaryImage(int kind, const char16_t* path) {
  return StatusWithEngine(218, kInterface, [&] {
    static constexpr int kTypes[] = {2, 1, 6};  // BMP, TIFF, TIFF
    // The test also guards the table index: kinds 0, 1 and 2 become engine types 2, 1 and 6.
    if (kind < 0 || kind > 2) return kBadArgument;
    return flat::TYRSaveBinaryToFile(g_pEngine, path, kTypes[kind]);
  });
}

DLL_EXPORT int TYRClearNoiseImage(_TYR_RECT* rect, int size) {
  return StatusWithEngine(219, kInterface, [&] { return flat::TYRDespeckle(g_pEngine, size, rect); });
}
}

DLL_EXPORT int TYRSetBinarizeType(int type) {
  return StatusWithEngine(220, kInterface, [&] { return flat::TYRSetBinarizeType(g_pEngine, type); });
}

DLL_EXPORT int TYRSetRGBWeight(int r, int g, int b) {
  return StatusWithEngine(221, kInterface, [&] { return flat::TYRSetRGBWeight(g_pEngine, r, g, b); });
}

// The handle goes to the engine unchecked (the engine answers a null one).
DLL_EXPORT int TYRSetImageFileName(const char16_t* name) {
  return Guarded(kInterface, 222, kCaught, [&] { return flat::TYRSetFileName(g_pEngine, name); });
}

extern "C" {
DLL_EXPORT int TYRColor_RotateImageAuto(int* direction, int copy, void (*callback)(int, int*),
                                        BITMAPINFOHEADER** out) {
  return Guarded(kInterface, 223, kCaught, [&] {
    if (g_pEngine == nullptr || direction == nullptr) return kNoEngine;
    *direction = 0;
    if (copy) {
      if (out == nullptr) return kBadArgument;
      *out = nullptr;
    }
    int found = 0;
    int status = flat::TYRRotateAuto(g_pEngine, &found, 0);
    // The callback runs once after the detection, whether it succeeded or not; what it writes
    // through the pointer is not read.
    if (callback != nullptr) {
      int zero = 0;
      callback(70, &zero);
    }
    if (status == 0 && copy) status = flat::TYRGetRotatedCopy(g_pEngine, found, out);
    *direction = found;
    return status;
  });
}

DLL_EXPORT int TYRColor_SlopeImageAuto(float* degrees, int copy, BITMAPINFOHEADER** out) {
  return Guarded(kInterface, 224, kCaught, [&] {
    if (g_pEngine == nullptr || degrees == nullptr) return kNoEngine;
    *degrees = 0;
    if (copy) {
      if (out == nullptr) return kBadArgument;
      *out = nullptr;
    }
    // A reference into the shared state, so the engine's result stays there in radians for
    // TYR_GetLastAngle.
    double& angle = Globals().lastAngle;
    angle = 0;
    int status = flat::TYRSkewAuto(g_pEngine, &angle);
    // The copy uses the full double in radians, not the rounded float in degrees that the caller
    // gets.
    if (status == 0 && copy) status = flat::TYRGetSkewedCopy(g_pEngine, angle, out);
    *degrees = static_cast<float>(angle * 180 / kPi);
    return status;
  });
}

DLL_EXPORT int TYRColor_RotateImageManual(unsigned direction, BITMAPINFOHEADER** out) {
  return StatusWithEngine(225, kInterface, [&] {
    // Being unsigned, a caller's -1 arrives as 4294967295 and is refused here too.
    if (direction > 3) return kBadArgument;
    return flat::TYRGetRotatedCopy(g_pEngine, static_cast<int>(direction), out);
  });
}

DLL_EXPORT int TYRColor_SlopeImageManual(float degrees, BITMAPINFOHEADER** out) {
  return StatusWithEngine(226, kInterface, [&] {
    if (out == nullptr) return kBadArgument;
    *out = nullptr;
    // Degrees become radians: 45 gives about 0.7854. The stored last angle is not changed.
    return flat::TYRGetSkewedCopy(g_pEngine, degrees * kPi / 180, out);
  });
}

DLL_EXPORT double TYR_GetLastAngle() {
  // The angle is in radians; 9.0 stands for no engine and 2147483647.0 for a caught failure.
  return Guarded(kInterface, 227, 2147483647.0, [&] { return g_pEngine == nullptr ? 9.0 : Globals().lastAngle; });
}

DLL_EXPORT int TYRSetTrapezoidParam(void* params) {
  return StatusWithEngine(301, kTrapezoid, [&] { return flat::TYRPutTrapezoidParam(g_pEngine, params); });
}

DLL_EXPORT int TYRColor_GetTrapezoidCoordinate(tagTYR_TrapeCoord* out) {
  return StatusWithEngine(302, kTrapezoid, [&] { return flat::TYRDetectTrapezoid(g_pEngine, out); });
}

DLL_EXPORT int TYRColor_TrapezoidImage(tagTYR_TrapeCoord* corners, int copy, int width, int height,
                                       BITMAPINFOHEADER** out) {
  return StatusWithEngine(303, kTrapezoid, [&] {
    if (!copy) return flat::TYRDeTrapezoid(g_pEngine, corners, width, height);
    if (out == nullptr) return kBadArgument;
    if (int status = flat::TYRDeTrapezoidImage(g_pEngine, corners, width, height, out); status != 0) return status;
    // The copy becomes the engine's current image; the caller still owns it.
    // When it cannot become it (no memory), the caller gets no copy.
    const int status = flat::TYRSetBmp(g_pEngine, *out, reinterpret_cast<const unsigned char*>(*out) + PixelOffset(**out));
    if (status != 0) {
      // The exchange clears *out before the block is freed, so the caller is never left with a
      // freed pointer.
      flat::TYR2MemFree(g_pEngine, std::exchange(*out, nullptr));
      return status;
    }
    return 0;
  });
}

DLL_EXPORT int TYRLayoutGetResolution() {
  return StatusWithEngine(228, kInterface, [&] {
    int dpi = 0;
    const int status = flat::GetDPI(g_pEngine, &dpi);
    return status == 0 ? dpi : status;
  });
}

DLL_EXPORT void TYRLayoutSetResolution(int dpi) {
  GuardedVoid(kInterface, 229, [&] {
    if (g_pEngine != nullptr) flat::SetDPI(g_pEngine, dpi);
  });
}

DLL_EXPORT int TYRSetResolution(int xDpi, int yDpi) {
  return StatusWithEngine(230, kInterface, [&] {
    // The engine takes one resolution, so the mean is used: 300 and 200 give 250, 300 and 301 give
    // 300. The sum is made in 64 bits so that large values cannot overflow.
    const int dpi = static_cast<int>((static_cast<int64_t>(xDpi) + yDpi) / 2);
    if (dpi < 1) return kBadArgument;
    flat::SetDPI(g_pEngine, dpi);
    return 0;
  });
}

DLL_EXPORT BITMAPINFOHEADER* TYRGetBgndImage(_TYR_RECT* rect) {
  return Guarded<BITMAPINFOHEADER*>(kSarnoval, 401, nullptr, [&]() -> BITMAPINFOHEADER* {
    if (g_pEngine == nullptr) return nullptr;
    BITMAPINFOHEADER* dib = nullptr;
    if (flat::TYRGetBgndImage(g_pEngine, rect, &dib) != 0 || dib == nullptr) return nullptr;
    const size_t size = PackedDibSize(*dib);
    void* copy = nullptr;
    // The size test comes first because the cast to unsigned would cut a larger size and the copy
    // would then overrun the block.
    if (size > 0xFFFFFFFFu || flat::TYRMemAlloc(g_pEngine, static_cast<unsigned>(size), &copy) != 0 ||
        copy == nullptr) {
      flat::TYR2MemFree(g_pEngine, dib);
      return nullptr;
    }
    std::memcpy(copy, dib, size);
    // The engine's image is released on both paths; the caller owns only the copy.
    flat::TYR2MemFree(g_pEngine, dib);
    return static_cast<BITMAPINFOHEADER*>(copy);
  });
}

DLL_EXPORT int TYRPdfPreProc(BITMAPINFOHEADER* dib, _APL_REGN* regions, _TYR_MONO_IMAGE_DATA** out) {
  return StatusWithEngine(402, kSarnoval, [&] {
    flat::TYRPdfPreProc0(g_pEngine, dib, regions, out);
    return 0;
  });
}

DLL_EXPORT void TYRFreeRegionImage(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA* images) {
  GuardedVoid(kSarnoval, 403, [&] { flat::TYRFreeRegionImage0(regions, images); });
}

DLL_EXPORT int TYRLoadBinImageFile(const char* path) {
  return Guarded(kInterface, 231, kCaught, [&] { return flat::TYRLoadBinImageFile0(g_pEngine, path); });
}

DLL_EXPORT int TYRSaveBinImageFile(const char* path) {
  return Guarded(kInterface, 232, kCaught, [&] { return flat::TYRSaveBinImageFile0(g_pEngine, path); });
}

DLL_EXPORT int TYRFreeFigInf(void* figure) {
  return StatusWithEngine(233, kInterface, [&] { return flat::TYRFreeFigInf(g_pEngine, figure); });
}

// Figures are not recognised: none found.
DLL_EXPORT int TYRColorFigRecog(void*, int* count) {
  return StatusWithEngine(234, kInterface, [&] {
    if (count != nullptr) *count = 0;
    return 0;
  });
}
}
