// The flat C functions over the process-wide image object. Each loads the
// object and calls the member of the same name, supplying the arguments
// the members take by reference or as value types.
#include "wjimage/flat.h"
#include "last_error.h"
#include "wjimage/cdib.h"

namespace {
// The interface object: made at the first call of any export (so after the
// library's other static objects, whatever their order) and destroyed when
// the library is unloaded. Message boxes are off.
class FlatDIB : public CDIB {
 public:
  FlatDIB() { EnableErrorMessage(0); }
  // No selected image: 2008, with its message when message boxes are on.
  bool HasSelected() {
    if (GetSrcDIBPointer()) return true;
    ErrorMessage(wjimage::kErrNoImage);
    return false;
  }
};
FlatDIB& Dib() {
  static FlatDIB dib;
  return dib;
}

_RESOLUTION Copy(const _RESOLUTION* res) { return res ? *res : _RESOLUTION{0, 0, 0}; }
}  // namespace

BITMAPINFOHEADER* CreateDIB(int width, int height, int bits, BITMAPINFOHEADER* paletteSource) {
  return Dib().CreateDIB(width, height, bits, paletteSource);
}
int CreateThumbFile(char* path, int width, int height) {
  CRect rect(0, 0, width, height);
  return Dib().CreateThumbFile(path, rect);
}
int LoadDIBObject(char* path, int page) { return Dib().LoadDIBObject(path, page); }
void SetSrcDIB(int selector) { Dib().SetSrcDIB(selector); }
int GetSrcDIB() { return Dib().GetSrcDIB(); }
void FreeSrcDIB(int selector) { Dib().FreeSrcDIB(selector); }
int StoreFile(char* path, int code) { return Dib().StoreFile(path, code); }
int StoreDIBObject(char* path) { return Dib().StoreDIBObject(path); }
int SetDIBObject(BITMAPINFOHEADER* image, _RESOLUTION* res) {
  _RESOLUTION r = Copy(res);
  return Dib().SetDIBObject(image, r);
}
void SetDIBResolution(_RESOLUTION* res) {
  _RESOLUTION r = Copy(res);
  Dib().SetDIBResolution(r);
}
int SetFAXObject(char* data, int width, int height, int coding, int option, _RESOLUTION* res) {
  CSize size(width, height);
  _RESOLUTION r = Copy(res);
  return Dib().SetFAXObject(data, size, coding, option, r);
}
int StoreJPEGFile(char* path) { return Dib().StoreJPEGFile(path, 75); }
int StorePCXFile(char* path) { return Dib().StorePCXFile(path); }
int StoreDCXFile(char* path) { return Dib().StoreDCXFile(path); }
int StoreBMPFile(char* path) { return Dib().StoreBMPFile(path); }
int StorePNGFile(char* path) { return Dib().StorePNGFile(path); }
int GetFileFormat(char* path) { return Dib().GetFileFormat(path); }
int SetCompressMode(int mode) { return Dib().SetCompressMode(mode); }
int TIFFInsertFile(char* src, unsigned long page, char* insert, char* dest) {
  return Dib().TIFFInsertFile(src, page, insert, dest);
}
int TIFFInsertDIBObject(char* src, unsigned long page, char* dest) { return Dib().TIFFInsertDIBObject(src, page, dest); }
int TIFFDivideFile(char* src, unsigned long page, char* first, char* second) {
  return Dib().TIFFDivideFile(src, page, first, second);
}
int TIFFDeletePage(char* src, unsigned long* pages, char* dest) { return Dib().TIFFDeletePage(src, pages, dest); }
int TIFFEjectPage(char* src, unsigned long* pages, char* ejected, char* rest) {
  return Dib().TIFFEjectPage(src, pages, ejected, rest);
}
int TIFFChangePage(char* src, unsigned long* pages, char* replacement, char* dest) {
  return Dib().TIFFChangePage(src, pages, replacement, dest);
}
int LoadBuffImage(unsigned char* data, int width, int height, int setRect) {
  return Dib().LoadBuffImage(data, width, height, setRect);
}
int SaveBuffImage(unsigned char* data, int* width, int* height) { return Dib().SaveBuffImage(data, width, height); }
int GetImageFromDIBObject(int slot, int align, char* data, int bottomUp, int* width, int* height, _RESOLUTION* res) {
  return Dib().GetImageFromDIBObject(slot, align, data, bottomUp, width, height, res);
}
void ClearDIBObject() { Dib().ClearDIBObject(); }
int TextOutDIB(char* textPath, _TEXT_FORMAT* format) {
  _TEXT_FORMAT f = format ? *format : _TEXT_FORMAT{};
  return Dib().TextOutDIB(textPath, f);
}
int TextConvTiff_f(char* textPath, char* faxPath, _TEXT_FORMAT* format) {
  _TEXT_FORMAT f = format ? *format : _TEXT_FORMAT{};
  return Dib().TextConvTiff_f(textPath, faxPath, f);
}

void GetShowDIBSize(int* width, int* height) {
  CSize s = Dib().GetShowDIBSize();
  if (width) *width = static_cast<int>(s.cx);
  if (height) *height = static_cast<int>(s.cy);
}
void GetDIBSize(int* width, int* height) {
  CSize s = Dib().GetDIBSize();
  if (width) *width = static_cast<int>(s.cx);
  if (height) *height = static_cast<int>(s.cy);
}
void GetDIBResolution(_RESOLUTION* res) {
  if (res) *res = Dib().GetDIBResolution();
}
unsigned short GetDIBitCount() { return Dib().GetDIBitCount(); }
char* GetCopyOrgDIB() { return Dib().GetCopyOrgDIB(); }
BITMAPINFOHEADER* GetRectDIB(int left, int top, int right, int bottom) {
  CRect rect(left, top, right, bottom);
  return Dib().GetRectDIB(rect);
}
char* GetDocument(unsigned long* length) {
  unsigned long len = 0;
  char* text = Dib().GetDocument(len);
  if (length) *length = len;
  return text;
}
int SetDocument(char* text, unsigned long* length) {
  unsigned long len = length ? *length : 0;
  int result = Dib().SetDocument(text, len);
  if (length) *length = len;
  return result;
}
unsigned long GetErrorInformation() { return Dib().GetErrorInformation(); }
HPALETTE GetDIBPalette() { return Dib().GetDIBPalette(); }
int IsUseImageForDisplay() { return Dib().IsUseImageForDisplay(); }
BITMAPINFOHEADER* GetOrgDIBPtr() { return Dib().GetOrgDIBPtr(); }
BITMAPINFOHEADER* GetSrcDIBPointer() { return Dib().GetSrcDIBPointer(); }
void* GetDIB() { return Dib().GetDIB(); }
int GetImageSize(int* size) { return Dib().GetImageSize(size); }
void CopyToClipboard() { Dib().CopyToClipboard(); }
int CombineDIB(BITMAPINFOHEADER* target, int x, int y, int width, int height, BITMAPINFOHEADER* source, int mode) {
  return Dib().CombineDIB(target, x, y, width, height, source, mode);
}

BITMAPINFOHEADER* GetReduceDIB(BITMAPINFOHEADER* image, int width, int height) {
  return Dib().GetReduceDIB(image, width, height);
}
int FitWindow(int width, int height) {
  CRect rect(0, 0, width, height);
  return Dib().FitWindow(rect);
}
int FitWidth(int width, int height) {
  CRect rect(0, 0, width, height);
  return Dib().FitWidth(rect);
}
int FitHeight(int width, int height) {
  CRect rect(0, 0, width, height);
  return Dib().FitHeight(Dib().GetSrcDIBPointer(), Dib().GetDIBResolution(), rect);
}
int SetZoom(int width, int height) {
  if (!Dib().HasSelected()) return 0;
  CSize size(width, height);
  return Dib().SetZoom(Dib().GetSrcDIBPointer(), size);
}
int FitActual(HDC dc) { return Dib().FitActual(Dib().GetSrcDIBPointer(), dc); }
void ShowDIB(HDC dc, int x, int y) {
  CPoint at(x, y);
  Dib().ShowDIB(dc, at);
}
int PrintDIB(HDC dc, int fit) { return Dib().PrintDIB(dc, fit, 0, 0, 0, 0); }
void ShowRgnRectDIB(HDC dc, int x, int y, int width, int height) { Dib().ShowRgnRectDIB(dc, x, y, width, height); }
int MagnifyRectDIB(int right, int bottom, int cx, int cy) {
  return Dib().MagnifyRectDIB(CRect(0, 0, right, bottom), CSize(cx, cy));
}
int GetZoomMode() { return Dib().GetZoomMode(); }
int SetZoomMode(int mode) {
  Dib().SetZoomMode(mode);
  return mode;
}
int GetFitSize(int right, int bottom, int imageWidth, int imageHeight, _RESOLUTION* res, int* width, int* height) {
  CSize size = Dib().GetFitSize(CRect(0, 0, right, bottom), CSize(imageWidth, imageHeight), Copy(res));
  if (width) *width = static_cast<int>(size.cx);
  if (height) *height = static_cast<int>(size.cy);
  return static_cast<int>(size.cy);
}
int GetRgnRect(int* width, int* height) {
  CRect rect;
  Dib().GetRgnRect(rect, 0);
  if (width) *width = static_cast<int>(rect.Width());
  if (height) *height = static_cast<int>(rect.Height());
  return 1;
}
void SetRgnRect(int right, int bottom, int flag) { Dib().SetRgnRect(CRect(0, 0, right, bottom), flag); }

int BinaryDIB(int plane, int family, int method) { return Dib().BinaryDIB(plane, family, method, 128); }
int Invert() { return Dib().Invert(Dib().GetSrcDIBPointer()); }
void ClearDIB(int selector) { Dib().ClearDIB(selector); }
void NegaPosiDIB(int selector) { Dib().NegaPosiDIB(selector); }
int MedianDIB(int n) { return Dib().MedianDIB(n); }
int SharpnessDIB(int strength) { return Dib().SharpnessDIB(strength); }
uint32_t* HistogramDIB(int kind) { return Dib().HistogramDIB(kind); }
int ContrastDIB() { return Dib().ContrastDIB(); }
int DarknessDIB() { return Dib().DarknessDIB(); }
int BrightnessDIB() { return Dib().BrightnessDIB(); }
int GrayscaleDIB() { return Dib().GrayscaleDIB(); }
int GrayslevelDIB() { return Dib().GraylevelDIB(); }
int SmoothingDIB() { return Dib().SmoothingDIB(); }
int PosterizeDIB(int bits) { return Dib().PosterizeDIB(bits); }
int AddGaussNoiseDIB(int amplitude) { return Dib().AddGaussNoiseDIB(amplitude); }
int ContractionDIB(int unused, int connectivity) { return Dib().ContractionDIB(unused, connectivity); }
int ExpansionDIB(int unused, int connectivity) { return Dib().ExpansionDIB(unused, connectivity); }
int DespeckleDIB(int size) { return Dib().DespeckleDIB(size); }
int DelNoiseDIB(int size) { return Dib().DelNoiseDIB(size); }
int GradientDIB(int kind) { return Dib().GradientDIB(kind); }
int TemplateEdgeDIB(int set) { return Dib().TemplateEdgeDIB(set); }
int LaplacianEdgeDIB() { return Dib().LaplacianEdgeDIB(); }
int HistoContrastDIB(int amount) { return Dib().HistoContrastDIB(amount); }
int ContrastLinearDIB(int amount) { return Dib().ContrastLinearDIB(amount); }
int BrightnessLinearDIB(int amount) { return Dib().BrightnessLinearDIB(amount); }
int PlaneOrderAveHistogramDIB() { return Dib().PlaneOrderAveHistogramDIB(); }
int PlaneLevelHistogramDIB() { return Dib().PlaneLevelHistogramDIB(); }
int DecreaseColorDIB(int bits) { return Dib().DecreaseColorDIB(bits); }

int Rotate(int quarter) {
  if (!Dib().HasSelected()) return 0;
  return Dib().Rotate(quarter);
}
void AffineLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angle,
                float shiftX, float shiftY) {
  Dib().AffineLDIB(source, target, scaleX, scaleY, angle, shiftX, shiftY);
}
int RotationLDIB(float angle, int enlarge) { return Dib().RotationLDIB(angle, enlarge); }
int ShiftLDIB(float dx, float dy) { return Dib().ShiftLDIB(dx, dy); }
int ScaleLDIB(float scaleX, float scaleY) { return Dib().ScaleLDIB(scaleX, scaleY); }
void PerspectLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angleY,
                  float angleZ, float angleX, float shiftX, float shiftY, float shiftZ, float viewpoint,
                  float screen) {
  Dib().PerspectLDIB(source, target, scaleX, scaleY, angleY, angleZ, angleX, shiftX, shiftY, shiftZ, viewpoint,
                     screen);
}
int MirrorDIB() { return Dib().MirrorDIB(); }
int FlipDIB() { return Dib().FlipDIB(); }
int SkewDIB(int vertical, float angle) { return Dib().SkewDIB(vertical, angle); }
int DeskewDIB() { return Dib().DeskewDIB(); }
int SetMarginDIB(_RESOLUTION* res, int left, int right, int top, int bottom) {
  return Dib().SetMarginDIB(Copy(res), left, right, top, bottom);
}
int ChangeResolutionDIB(_RESOLUTION* res, int faxLimit) { return Dib().ChangeResolutionDIB(Copy(res), faxLimit); }
int ReduceMarginDIB(int width) { return Dib().ReduceMarginDIB(width); }
int MagnifyMarginDIB(int width) { return Dib().MagnifyMarginDIB(width); }
