// The flat C functions over the process-wide image object. Each loads the
// object and calls the member of the same name, supplying the arguments
// the members take by reference or as value types. No exception leaves a
// C function: one that meets a failed allocation answers 0 (or null) with
// the memory error as the last error.
#include <new>
#include <type_traits>

#include "wjimage/flat.h"
#include "last_error.h"
#include "wj_file.h"
#include "wjimage/cdib.h"

namespace {
// Runs the body of an export: an exception it lets out fails the call
// (a failed allocation with the memory error, a file failure with its
// code, anything else with the last error it left).
template <class Body>
auto Guarded(Body&& body) noexcept -> decltype(body()) {
  using Result = decltype(body());
  // The function is noexcept, so anything that got past these handlers would end the process.
  // Dib() is called inside the bodies, which puts a failure while constructing the object under
  // the same protection.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    // Set directly rather than through ErrorMessage, so no message box can appear from here.
    wjimage::SetLastError(wjimage::kErrNoMemory);
  } catch (const wjimage::FileError& e) {
    wjimage::SetLastError(e.Code());
  } catch (...) {
  }
  // Reached only after an exception. Result{} is 0 for numbers and null for pointers; a void body
  // has nothing to return. Where 0 is also a normal answer, as in GetSrcDIB, the result alone does
  // not show a failure.
  if constexpr (!std::is_void_v<Result>) return Result{};
}

// The interface object: made at the first call of any export (so after the
// library's other static objects, whatever their order) and destroyed when
// the library is unloaded. Message boxes are off.
class FlatDIB : public CDIB {
 public:
  // EnableErrorMessage(0) runs before any export can use the object, because Dib() hands it out
  // only once it is constructed.
  FlatDIB() { EnableErrorMessage(0); }
  // No selected image: 2008, with its message when message boxes are on.
  bool HasSelected() {
    // Used by SetZoom and Rotate to stop before the member runs without an image.
    if (GetSrcDIBPointer()) return true;
    ErrorMessage(wjimage::kErrNoImage);
    return false;
  }
};
// All exports share this one object, so each works on the state the earlier calls left: an image
// must be loaded or set before it can be stored. If construction throws, the next call tries
// again.
FlatDIB& Dib() {
  static FlatDIB dib;
  return dib;
}

// Turns an optional pointer into a value. Null becomes {0, 0, 0}, and since the members get a copy
// they cannot change the caller's structure.
_RESOLUTION Copy(const _RESOLUTION* res) { return res ? *res : _RESOLUTION{0, 0, 0}; }
}  // namespace

// The written return type of the body is also what Guarded uses to build its failure value, here a
// null pointer.
BITMAPINFOHEADER* CreateDIB(int width, int height, int bits, BITMAPINFOHEADER* paletteSource) {
  return Guarded([&]() -> BITMAPINFOHEADER* {
    return Dib().CreateDIB(width, height, bits, paletteSource);
  });
}
int CreateThumbFile(char* path, int width, int height) {
  return Guarded([&]() -> int {
    // The size becomes a rectangle at the origin, so its right and bottom equal width and height.
    CRect rect(0, 0, width, height);
    return Dib().CreateThumbFile(path, rect);
  });
}
// The page is passed on unchanged. A page above the file's count answers 0.
int LoadDIBObject(char* path, int page) { return Guarded([&]() -> int { return Dib().LoadDIBObject(path, page); }); }
// Returning the void result of Guarded is legal in a void function and keeps all exports in one
// shape.
void SetSrcDIB(int selector) { return Guarded([&]() -> void { Dib().SetSrcDIB(selector); }); }
int GetSrcDIB() { return Guarded([&]() -> int { return Dib().GetSrcDIB(); }); }
void FreeSrcDIB(int selector) { return Guarded([&]() -> void { Dib().FreeSrcDIB(selector); }); }
// The code picks the writer in CDIB::StoreFile; for example 2 is BMP, 5 is JPEG at quality 75 and
// 42 is PNG.
int StoreFile(char* path, int code) { return Guarded([&]() -> int { return Dib().StoreFile(path, code); }); }
// Does the same as StoreFile with code 1: the image is added as a TIFF page, and the file is made
// when it is missing.
int StoreDIBObject(char* path) { return Guarded([&]() -> int { return Dib().StoreDIBObject(path); }); }
int SetDIBObject(BITMAPINFOHEADER* image, _RESOLUTION* res) {
  return Guarded([&]() -> int {
    // A named copy is made because the member takes its resolution by reference, which a temporary
    // might not bind to.
    _RESOLUTION r = Copy(res);
    return Dib().SetDIBObject(image, r);
  });
}
// A null res is not ignored: it passes a resolution of {0, 0, 0} to the member.
void SetDIBResolution(_RESOLUTION* res) {
  return Guarded([&]() -> void {
    _RESOLUTION r = Copy(res);
    Dib().SetDIBResolution(r);
  });
}
int SetFAXObject(char* data, int width, int height, int coding, int option, _RESOLUTION* res) {
  return Guarded([&]() -> int {
    // The two integers are packed into the value type the member expects; the coding and option
    // numbers go through as given.
    CSize size(width, height);
    _RESOLUTION r = Copy(res);
    return Dib().SetFAXObject(data, size, coding, option, r);
  });
}
// The 75 applies only while the object's own JPEG quality is -1; any other value there wins over
// it.
int StoreJPEGFile(char* path) { return Guarded([&]() -> int { return Dib().StoreJPEGFile(path, 75); }); }
// Replaces the whole file at path, whereas StoreDCXFile adds a page to an existing one.
int StorePCXFile(char* path) { return Guarded([&]() -> int { return Dib().StorePCXFile(path); }); }
int StoreDCXFile(char* path) { return Guarded([&]() -> int { return Dib().StoreDCXFile(path); }); }
int StoreBMPFile(char* path) { return Guarded([&]() -> int { return Dib().StoreBMPFile(path); }); }
int StorePNGFile(char* path) { return Guarded([&]() -> int { return Dib().StorePNGFile(path); }); }
// Do not feed the answer to StoreFile, which numbers the formats differently: a BMP is 6 here but
// 2 there.
int GetFileFormat(char* path) { return Guarded([&]() -> int { return Dib().GetFileFormat(path); }); }
// The answer is the mode that was set before, so 0 can be a valid old mode and not a failure.
int SetCompressMode(int mode) { return Guarded([&]() -> int { return Dib().SetCompressMode(mode); }); }
int TIFFInsertFile(char* src, unsigned long page, char* insert, char* dest) {
  return Guarded([&]() -> int {
    return Dib().TIFFInsertFile(src, page, insert, dest);
  });
}
int TIFFInsertDIBObject(char* src, unsigned long page, char* dest) {
  return Guarded([&]() -> int {
    return Dib().TIFFInsertDIBObject(src, page, dest);
  });
}
int TIFFDivideFile(char* src, unsigned long page, char* first, char* second) {
  return Guarded([&]() -> int {
    return Dib().TIFFDivideFile(src, page, first, second);
  });
}
int TIFFDeletePage(char* src, unsigned long* pages, char* dest) {
  return Guarded([&]() -> int {
    return Dib().TIFFDeletePage(src, pages, dest);
  });
}
int TIFFEjectPage(char* src, unsigned long* pages, char* ejected, char* rest) {
  return Guarded([&]() -> int {
    return Dib().TIFFEjectPage(src, pages, ejected, rest);
  });
}
int TIFFChangePage(char* src, unsigned long* pages, char* replacement, char* dest) {
  return Guarded([&]() -> int {
    return Dib().TIFFChangePage(src, pages, replacement, dest);
  });
}
int LoadBuffImage(unsigned char* data, int width, int height, int setRect) {
  return Guarded([&]() -> int {
    return Dib().LoadBuffImage(data, width, height, setRect);
  });
}
// Both pointers go to the member untested, unlike in GetDIBSize, where either may be null.
int SaveBuffImage(unsigned char* data, int* width, int* height) {
  return Guarded([&]() -> int {
    return Dib().SaveBuffImage(data, width, height);
  });
}
// Here res is passed as the caller's own pointer and not through Copy, so the member can write to
// it and also sees a null.
int GetImageFromDIBObject(int slot, int align, char* data, int bottomUp, int* width, int* height, _RESOLUTION* res) {
  return Guarded([&]() -> int {
    return Dib().GetImageFromDIBObject(slot, align, data, bottomUp, width, height, res);
  });
}
void ClearDIBObject() { return Guarded([&]() -> void { Dib().ClearDIBObject(); }); }
int TextOutDIB(char* textPath, _TEXT_FORMAT* format) {
  return Guarded([&]() -> int {
    // A null format is replaced by a value-initialised one. The member works on the local copy, so
    // nothing it changes there returns to the caller.
    _TEXT_FORMAT f = format ? *format : _TEXT_FORMAT{};
    return Dib().TextOutDIB(textPath, f);
  });
}
int TextConvTiff_f(char* textPath, char* faxPath, _TEXT_FORMAT* format) {
  return Guarded([&]() -> int {
    _TEXT_FORMAT f = format ? *format : _TEXT_FORMAT{};
    return Dib().TextConvTiff_f(textPath, faxPath, f);
  });
}

// Either output may be null and is then skipped. If the member throws, neither output is written
// and they keep the caller's values, so a caller should set them beforehand.
void GetShowDIBSize(int* width, int* height) {
  return Guarded([&]() -> void {
    CSize s = Dib().GetShowDIBSize();
    if (width) *width = static_cast<int>(s.cx);
    if (height) *height = static_cast<int>(s.cy);
  });
}
void GetDIBSize(int* width, int* height) {
  return Guarded([&]() -> void {
    CSize s = Dib().GetDIBSize();
    if (width) *width = static_cast<int>(s.cx);
    if (height) *height = static_cast<int>(s.cy);
  });
}
void GetDIBResolution(_RESOLUTION* res) {
  return Guarded([&]() -> void {
    // With a null res the member is not called at all.
    if (res) *res = Dib().GetDIBResolution();
  });
}
// An exception gives 0, which is no bit count of an image.
unsigned short GetDIBitCount() { return Guarded([&]() -> unsigned short { return Dib().GetDIBitCount(); }); }
char* GetCopyOrgDIB() { return Guarded([&]() -> char* { return Dib().GetCopyOrgDIB(); }); }
BITMAPINFOHEADER* GetRectDIB(int left, int top, int right, int bottom) {
  return Guarded([&]() -> BITMAPINFOHEADER* {
    // Takes the four edges, not a position and a size: left 10 and right 30 describe a width of
    // 20.
    CRect rect(left, top, right, bottom);
    return Dib().GetRectDIB(rect);
  });
}
// The member needs a variable for the length, so a local one stands in and the caller's pointer
// may be null. After an exception *length is left unchanged.
char* GetDocument(unsigned long* length) {
  return Guarded([&]() -> char* {
    unsigned long len = 0;
    char* text = Dib().GetDocument(len);
    if (length) *length = len;
    return text;
  });
}
int SetDocument(char* text, unsigned long* length) {
  return Guarded([&]() -> int {
    // The length goes in and comes out. A null pointer counts as length 0 on the way in.
    unsigned long len = length ? *length : 0;
    int result = Dib().SetDocument(text, len);
    // Written back whatever the result is, so after a failed call *length holds what the member
    // left in len.
    if (length) *length = len;
    return result;
  });
}
// Guarded changes the last error only when an exception arrives, so the wrapper does not disturb
// the code being read here.
unsigned long GetErrorInformation() { return Guarded([&]() -> unsigned long { return Dib().GetErrorInformation(); }); }
HPALETTE GetDIBPalette() { return Guarded([&]() -> HPALETTE { return Dib().GetDIBPalette(); }); }
int IsUseImageForDisplay() { return Guarded([&]() -> int { return Dib().IsUseImageForDisplay(); }); }
BITMAPINFOHEADER* GetOrgDIBPtr() { return Guarded([&]() -> BITMAPINFOHEADER* { return Dib().GetOrgDIBPtr(); }); }
BITMAPINFOHEADER* GetSrcDIBPointer() { return Guarded([&]() -> BITMAPINFOHEADER* { return Dib().GetSrcDIBPointer(); }); }
void* GetDIB() { return Guarded([&]() -> void* { return Dib().GetDIB(); }); }
int GetImageSize(int* size) { return Guarded([&]() -> int { return Dib().GetImageSize(size); }); }
void CopyToClipboard() { return Guarded([&]() -> void { Dib().CopyToClipboard(); }); }
int CombineDIB(BITMAPINFOHEADER* target, int x, int y, int width, int height, BITMAPINFOHEADER* source, int mode) {
  return Guarded([&]() -> int {
    return Dib().CombineDIB(target, x, y, width, height, source, mode);
  });
}

// Works on the image passed in, not on the selected one.
BITMAPINFOHEADER* GetReduceDIB(BITMAPINFOHEADER* image, int width, int height) {
  return Guarded([&]() -> BITMAPINFOHEADER* {
    return Dib().GetReduceDIB(image, width, height);
  });
}
int FitWindow(int width, int height) {
  return Guarded([&]() -> int {
    // The window is given by its size alone; its top left corner is taken as 0, 0.
    CRect rect(0, 0, width, height);
    return Dib().FitWindow(rect);
  });
}
int FitWidth(int width, int height) {
  return Guarded([&]() -> int {
    CRect rect(0, 0, width, height);
    return Dib().FitWidth(rect);
  });
}
int FitHeight(int width, int height) {
  return Guarded([&]() -> int {
    CRect rect(0, 0, width, height);
    // This member takes the image and resolution as arguments, unlike FitWindow and FitWidth, so
    // the selected image's own values are looked up and supplied here.
    return Dib().FitHeight(Dib().GetSrcDIBPointer(), Dib().GetDIBResolution(), rect);
  });
}
int SetZoom(int width, int height) {
  return Guarded([&]() -> int {
    // Tested first because the member is handed the image pointer, which would be null without a
    // selected image. The caller then gets 0 and error 2008.
    if (!Dib().HasSelected()) return 0;
    CSize size(width, height);
    return Dib().SetZoom(Dib().GetSrcDIBPointer(), size);
  });
}
// The selected image's pointer is passed without the HasSelected test, so the member must deal
// with a null.
int FitActual(HDC dc) { return Guarded([&]() -> int { return Dib().FitActual(Dib().GetSrcDIBPointer(), dc); }); }
void ShowDIB(HDC dc, int x, int y) {
  return Guarded([&]() -> void {
    CPoint at(x, y);
    Dib().ShowDIB(dc, at);
  });
}
// The last four arguments of the member are fixed at 0; a caller of the flat interface can choose
// only the device context and fit.
int PrintDIB(HDC dc, int fit) { return Guarded([&]() -> int { return Dib().PrintDIB(dc, fit, 0, 0, 0, 0); }); }
void ShowRgnRectDIB(HDC dc, int x, int y, int width, int height) {
  return Guarded([&]() -> void {
    Dib().ShowRgnRectDIB(dc, x, y, width, height);
  });
}
int MagnifyRectDIB(int right, int bottom, int cx, int cy) {
  return Guarded([&]() -> int {
    // The first two numbers are the right and bottom edges of a rectangle at the origin, and the
    // other two form a separate size.
    return Dib().MagnifyRectDIB(CRect(0, 0, right, bottom), CSize(cx, cy));
  });
}
int GetZoomMode() { return Guarded([&]() -> int { return Dib().GetZoomMode(); }); }
// Answers the mode just passed in, not the previous one as SetCompressMode does. To restore a mode
// later, call GetZoomMode first. Setting mode 0 answers 0, the same as a failure.
int SetZoomMode(int mode) {
  return Guarded([&]() -> int {
    Dib().SetZoomMode(mode);
    return mode;
  });
}
// Each of res, width and height may be null; a null res counts as {0, 0, 0}.
int GetFitSize(int right, int bottom, int imageWidth, int imageHeight, _RESOLUTION* res, int* width, int* height) {
  return Guarded([&]() -> int {
    CSize size = Dib().GetFitSize(CRect(0, 0, right, bottom), CSize(imageWidth, imageHeight), Copy(res));
    if (width) *width = static_cast<int>(size.cx);
    if (height) *height = static_cast<int>(size.cy);
    // The fitted height is both the result and the value put in *height, so a caller that needs
    // only the height can pass null for both outputs.
    return static_cast<int>(size.cy);
  });
}
// Only the extent of the region is handed out; its position is dropped. The answer is 1 unless an
// exception ended the call.
int GetRgnRect(int* width, int* height) {
  return Guarded([&]() -> int {
    CRect rect;
    Dib().GetRgnRect(rect, 0);
    if (width) *width = static_cast<int>(rect.Width());
    if (height) *height = static_cast<int>(rect.Height());
    return 1;
  });
}
// The region is anchored at 0, 0, so this interface cannot set one that begins elsewhere.
void SetRgnRect(int right, int bottom, int flag) {
  return Guarded([&]() -> void {
    Dib().SetRgnRect(CRect(0, 0, right, bottom), flag);
  });
}

int BinaryDIB(int plane, int family, int method) {
  return Guarded([&]() -> int {
    // The fourth argument is fixed at 128 and cannot be chosen through this function.
    return Dib().BinaryDIB(plane, family, method, 128);
  });
}
// The member can invert any image it is given; this export always gives it the selected one, which
// may be null.
int Invert() { return Guarded([&]() -> int { return Dib().Invert(Dib().GetSrcDIBPointer()); }); }
void ClearDIB(int selector) { return Guarded([&]() -> void { Dib().ClearDIB(selector); }); }
void NegaPosiDIB(int selector) { return Guarded([&]() -> void { Dib().NegaPosiDIB(selector); }); }
int MedianDIB(int n) { return Guarded([&]() -> int { return Dib().MedianDIB(n); }); }
int SharpnessDIB(int strength) { return Guarded([&]() -> int { return Dib().SharpnessDIB(strength); }); }
uint32_t* HistogramDIB(int kind) { return Guarded([&]() -> uint32_t* { return Dib().HistogramDIB(kind); }); }
int ContrastDIB() { return Guarded([&]() -> int { return Dib().ContrastDIB(); }); }
int DarknessDIB() { return Guarded([&]() -> int { return Dib().DarknessDIB(); }); }
int BrightnessDIB() { return Guarded([&]() -> int { return Dib().BrightnessDIB(); }); }
int GrayscaleDIB() { return Guarded([&]() -> int { return Dib().GrayscaleDIB(); }); }
// The exported name differs from the member's, GraylevelDIB. Callers link against the exported
// spelling, so it must not be changed to match.
int GrayslevelDIB() { return Guarded([&]() -> int { return Dib().GraylevelDIB(); }); }
int SmoothingDIB() { return Guarded([&]() -> int { return Dib().SmoothingDIB(); }); }
int PosterizeDIB(int bits) { return Guarded([&]() -> int { return Dib().PosterizeDIB(bits); }); }
int AddGaussNoiseDIB(int amplitude) { return Guarded([&]() -> int { return Dib().AddGaussNoiseDIB(amplitude); }); }
// The first argument is still forwarded, despite its name, because the member's signature has it.
int ContractionDIB(int unused, int connectivity) {
  return Guarded([&]() -> int {
    return Dib().ContractionDIB(unused, connectivity);
  });
}
int ExpansionDIB(int unused, int connectivity) {
  return Guarded([&]() -> int {
    return Dib().ExpansionDIB(unused, connectivity);
  });
}
int DespeckleDIB(int size) { return Guarded([&]() -> int { return Dib().DespeckleDIB(size); }); }
int DelNoiseDIB(int size) { return Guarded([&]() -> int { return Dib().DelNoiseDIB(size); }); }
int GradientDIB(int kind) { return Guarded([&]() -> int { return Dib().GradientDIB(kind); }); }
int TemplateEdgeDIB(int set) { return Guarded([&]() -> int { return Dib().TemplateEdgeDIB(set); }); }
int LaplacianEdgeDIB() { return Guarded([&]() -> int { return Dib().LaplacianEdgeDIB(); }); }
int HistoContrastDIB(int amount) { return Guarded([&]() -> int { return Dib().HistoContrastDIB(amount); }); }
int ContrastLinearDIB(int amount) { return Guarded([&]() -> int { return Dib().ContrastLinearDIB(amount); }); }
int BrightnessLinearDIB(int amount) { return Guarded([&]() -> int { return Dib().BrightnessLinearDIB(amount); }); }
int PlaneOrderAveHistogramDIB() { return Guarded([&]() -> int { return Dib().PlaneOrderAveHistogramDIB(); }); }
int PlaneLevelHistogramDIB() { return Guarded([&]() -> int { return Dib().PlaneLevelHistogramDIB(); }); }
int DecreaseColorDIB(int bits) { return Guarded([&]() -> int { return Dib().DecreaseColorDIB(bits); }); }

int Rotate(int quarter) {
  return Guarded([&]() -> int {
    // Without a selected image the call ends here with 0 and error 2008.
    if (!Dib().HasSelected()) return 0;
    return Dib().Rotate(quarter);
  });
}
// Both images come from the caller. With no return value, an exception shows only through the last
// error.
void AffineLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angle,
                float shiftX, float shiftY) {
  return Guarded([&]() -> void {
    Dib().AffineLDIB(source, target, scaleX, scaleY, angle, shiftX, shiftY);
  });
}
int RotationLDIB(float angle, int enlarge) {
  return Guarded([&]() -> int {
    return Dib().RotationLDIB(angle, enlarge);
  });
}
int ShiftLDIB(float dx, float dy) { return Guarded([&]() -> int { return Dib().ShiftLDIB(dx, dy); }); }
int ScaleLDIB(float scaleX, float scaleY) {
  return Guarded([&]() -> int {
    return Dib().ScaleLDIB(scaleX, scaleY);
  });
}
// The angles come in the order Y, Z, X, while the shifts come as X, Y, Z. All are floats, so the
// compiler would not notice a mix-up.
void PerspectLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angleY,
                  float angleZ, float angleX, float shiftX, float shiftY, float shiftZ, float viewpoint,
                  float screen) {
  return Guarded([&]() -> void {
    Dib().PerspectLDIB(source, target, scaleX, scaleY, angleY, angleZ, angleX, shiftX, shiftY, shiftZ, viewpoint,
                       screen);
  });
}
int MirrorDIB() { return Guarded([&]() -> int { return Dib().MirrorDIB(); }); }
int FlipDIB() { return Guarded([&]() -> int { return Dib().FlipDIB(); }); }
int SkewDIB(int vertical, float angle) { return Guarded([&]() -> int { return Dib().SkewDIB(vertical, angle); }); }
int DeskewDIB() { return Guarded([&]() -> int { return Dib().DeskewDIB(); }); }
int SetMarginDIB(_RESOLUTION* res, int left, int right, int top, int bottom) {
  return Guarded([&]() -> int {
    // Copy(res) can be passed directly since this member does not need a modifiable variable,
    // unlike SetDIBResolution. A null res again arrives as zeros.
    return Dib().SetMarginDIB(Copy(res), left, right, top, bottom);
  });
}
int ChangeResolutionDIB(_RESOLUTION* res, int faxLimit) {
  return Guarded([&]() -> int {
    return Dib().ChangeResolutionDIB(Copy(res), faxLimit);
  });
}
int ReduceMarginDIB(int width) { return Guarded([&]() -> int { return Dib().ReduceMarginDIB(width); }); }
int MagnifyMarginDIB(int width) { return Guarded([&]() -> int { return Dib().MagnifyMarginDIB(width); }); }
