// The flat C functions over the process-wide image object. Each loads the
// object and calls the member of the same name, supplying the arguments
// the members take by reference or as value types.
#include "wjimage/flat.h"
#include "last_error.h"
#include "wjimage/cdib.h"

namespace {
// The interface object: made when the library is loaded, before any export
// can be called, and destroyed when it is unloaded. Message boxes are off.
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
FlatDIB g_dib;

_RESOLUTION Copy(const _RESOLUTION* res) { return res ? *res : _RESOLUTION{0, 0, 0}; }
}  // namespace

BITMAPINFOHEADER* CreateDIB(int width, int height, int bits, BITMAPINFOHEADER* paletteSource) {
  return g_dib.CreateDIB(width, height, bits, paletteSource);
}
int CreateThumbFile(char* path, int width, int height) {
  CRect rect(0, 0, width, height);
  return g_dib.CreateThumbFile(path, rect);
}
int LoadDIBObject(char* path, int page) { return g_dib.LoadDIBObject(path, page); }
void SetSrcDIB(int selector) { g_dib.SetSrcDIB(selector); }
int GetSrcDIB() { return g_dib.GetSrcDIB(); }
void FreeSrcDIB(int selector) { g_dib.FreeSrcDIB(selector); }
int StoreFile(char* path, int code) { return g_dib.StoreFile(path, code); }
int StoreDIBObject(char* path) { return g_dib.StoreDIBObject(path); }
int SetDIBObject(BITMAPINFOHEADER* image, _RESOLUTION* res) {
  _RESOLUTION r = Copy(res);
  return g_dib.SetDIBObject(image, r);
}
void SetDIBResolution(_RESOLUTION* res) {
  _RESOLUTION r = Copy(res);
  g_dib.SetDIBResolution(r);
}
int SetFAXObject(char* data, int width, int height, int coding, int option, _RESOLUTION* res) {
  CSize size(width, height);
  _RESOLUTION r = Copy(res);
  return g_dib.SetFAXObject(data, size, coding, option, r);
}
int StoreJPEGFile(char* path) { return g_dib.StoreJPEGFile(path, 75); }
int StorePCXFile(char* path) { return g_dib.StorePCXFile(path); }
int StoreDCXFile(char* path) { return g_dib.StoreDCXFile(path); }
int StoreBMPFile(char* path) { return g_dib.StoreBMPFile(path); }
int StorePNGFile(char* path) { return g_dib.StorePNGFile(path); }
int GetFileFormat(char* path) { return g_dib.GetFileFormat(path); }
int SetCompressMode(int mode) { return g_dib.SetCompressMode(mode); }
int TIFFInsertFile(char* src, unsigned long page, char* insert, char* dest) {
  return g_dib.TIFFInsertFile(src, page, insert, dest);
}
int TIFFInsertDIBObject(char* src, unsigned long page, char* dest) { return g_dib.TIFFInsertDIBObject(src, page, dest); }
int TIFFDivideFile(char* src, unsigned long page, char* first, char* second) {
  return g_dib.TIFFDivideFile(src, page, first, second);
}
int TIFFDeletePage(char* src, unsigned long* pages, char* dest) { return g_dib.TIFFDeletePage(src, pages, dest); }
int TIFFEjectPage(char* src, unsigned long* pages, char* ejected, char* rest) {
  return g_dib.TIFFEjectPage(src, pages, ejected, rest);
}
int TIFFChangePage(char* src, unsigned long* pages, char* replacement, char* dest) {
  return g_dib.TIFFChangePage(src, pages, replacement, dest);
}
int LoadBuffImage(unsigned char* data, int width, int height, int setRect) {
  return g_dib.LoadBuffImage(data, width, height, setRect);
}
int SaveBuffImage(unsigned char* data, int* width, int* height) { return g_dib.SaveBuffImage(data, width, height); }
int GetImageFromDIBObject(int slot, int align, char* data, int bottomUp, int* width, int* height, _RESOLUTION* res) {
  return g_dib.GetImageFromDIBObject(slot, align, data, bottomUp, width, height, res);
}
void ClearDIBObject() { g_dib.ClearDIBObject(); }
int TextOutDIB(char* textPath, _TEXT_FORMAT* format) {
  _TEXT_FORMAT f = format ? *format : _TEXT_FORMAT{};
  return g_dib.TextOutDIB(textPath, f);
}
int TextConvTiff_f(char* textPath, char* faxPath, _TEXT_FORMAT* format) {
  _TEXT_FORMAT f = format ? *format : _TEXT_FORMAT{};
  return g_dib.TextConvTiff_f(textPath, faxPath, f);
}

void GetShowDIBSize(int* width, int* height) {
  CSize s = g_dib.GetShowDIBSize();
  if (width) *width = static_cast<int>(s.cx);
  if (height) *height = static_cast<int>(s.cy);
}
void GetDIBSize(int* width, int* height) {
  CSize s = g_dib.GetDIBSize();
  if (width) *width = static_cast<int>(s.cx);
  if (height) *height = static_cast<int>(s.cy);
}
void GetDIBResolution(_RESOLUTION* res) {
  if (res) *res = g_dib.GetDIBResolution();
}
unsigned short GetDIBitCount() { return g_dib.GetDIBitCount(); }
char* GetCopyOrgDIB() { return g_dib.GetCopyOrgDIB(); }
BITMAPINFOHEADER* GetRectDIB(int left, int top, int right, int bottom) {
  CRect rect(left, top, right, bottom);
  return g_dib.GetRectDIB(rect);
}
char* GetDocument(unsigned long* length) {
  unsigned long len = 0;
  char* text = g_dib.GetDocument(len);
  if (length) *length = len;
  return text;
}
int SetDocument(char* text, unsigned long* length) {
  unsigned long len = length ? *length : 0;
  int result = g_dib.SetDocument(text, len);
  if (length) *length = len;
  return result;
}
unsigned long GetErrorInformation() { return g_dib.GetErrorInformation(); }
HPALETTE GetDIBPalette() { return g_dib.GetDIBPalette(); }
int IsUseImageForDisplay() { return g_dib.IsUseImageForDisplay(); }
BITMAPINFOHEADER* GetOrgDIBPtr() { return g_dib.GetOrgDIBPtr(); }
BITMAPINFOHEADER* GetSrcDIBPointer() { return g_dib.GetSrcDIBPointer(); }
void* GetDIB() { return g_dib.GetDIB(); }
int GetImageSize(int* size) { return g_dib.GetImageSize(size); }
void CopyToClipboard() { g_dib.CopyToClipboard(); }
int CombineDIB(BITMAPINFOHEADER* target, int x, int y, int width, int height, BITMAPINFOHEADER* source, int mode) {
  return g_dib.CombineDIB(target, x, y, width, height, source, mode);
}

BITMAPINFOHEADER* GetReduceDIB(BITMAPINFOHEADER* image, int width, int height) {
  return g_dib.GetReduceDIB(image, width, height);
}
int FitWindow(int width, int height) {
  CRect rect(0, 0, width, height);
  return g_dib.FitWindow(rect);
}
int FitWidth(int width, int height) {
  CRect rect(0, 0, width, height);
  return g_dib.FitWidth(rect);
}
int FitHeight(int width, int height) {
  CRect rect(0, 0, width, height);
  return g_dib.FitHeight(g_dib.GetSrcDIBPointer(), g_dib.GetDIBResolution(), rect);
}
int SetZoom(int width, int height) {
  if (!g_dib.HasSelected()) return 0;
  CSize size(width, height);
  return g_dib.SetZoom(g_dib.GetSrcDIBPointer(), size);
}
int FitActual(HDC dc) { return g_dib.FitActual(g_dib.GetSrcDIBPointer(), dc); }
void ShowDIB(HDC dc, int x, int y) {
  CPoint at(x, y);
  g_dib.ShowDIB(dc, at);
}
int PrintDIB(HDC dc, int fit) { return g_dib.PrintDIB(dc, fit, 0, 0, 0, 0); }
void ShowRgnRectDIB(HDC dc, int x, int y, int width, int height) { g_dib.ShowRgnRectDIB(dc, x, y, width, height); }
int MagnifyRectDIB(int right, int bottom, int cx, int cy) {
  return g_dib.MagnifyRectDIB(CRect(0, 0, right, bottom), CSize(cx, cy));
}
int GetZoomMode() { return g_dib.GetZoomMode(); }
int SetZoomMode(int mode) {
  g_dib.SetZoomMode(mode);
  return mode;
}
int GetFitSize(int right, int bottom, int imageWidth, int imageHeight, _RESOLUTION* res, int* width, int* height) {
  CSize size = g_dib.GetFitSize(CRect(0, 0, right, bottom), CSize(imageWidth, imageHeight), Copy(res));
  if (width) *width = static_cast<int>(size.cx);
  if (height) *height = static_cast<int>(size.cy);
  return static_cast<int>(size.cy);
}
int GetRgnRect(int* width, int* height) {
  CRect rect;
  g_dib.GetRgnRect(rect, 0);
  if (width) *width = static_cast<int>(rect.Width());
  if (height) *height = static_cast<int>(rect.Height());
  return 1;
}
void SetRgnRect(int right, int bottom, int flag) { g_dib.SetRgnRect(CRect(0, 0, right, bottom), flag); }

int BinaryDIB(int plane, int family, int method) { return g_dib.BinaryDIB(plane, family, method, 128); }
int Invert() { return g_dib.Invert(g_dib.GetSrcDIBPointer()); }
void ClearDIB(int selector) { g_dib.ClearDIB(selector); }
void NegaPosiDIB(int selector) { g_dib.NegaPosiDIB(selector); }
int MedianDIB(int n) { return g_dib.MedianDIB(n); }
int SharpnessDIB(int strength) { return g_dib.SharpnessDIB(strength); }
uint32_t* HistogramDIB(int kind) { return g_dib.HistogramDIB(kind); }
int ContrastDIB() { return g_dib.ContrastDIB(); }
int DarknessDIB() { return g_dib.DarknessDIB(); }
int BrightnessDIB() { return g_dib.BrightnessDIB(); }
int GrayscaleDIB() { return g_dib.GrayscaleDIB(); }
int GrayslevelDIB() { return g_dib.GraylevelDIB(); }
int SmoothingDIB() { return g_dib.SmoothingDIB(); }
int PosterizeDIB(int bits) { return g_dib.PosterizeDIB(bits); }
int AddGaussNoiseDIB(int amplitude) { return g_dib.AddGaussNoiseDIB(amplitude); }
int ContractionDIB(int unused, int connectivity) { return g_dib.ContractionDIB(unused, connectivity); }
int ExpansionDIB(int unused, int connectivity) { return g_dib.ExpansionDIB(unused, connectivity); }
int DespeckleDIB(int size) { return g_dib.DespeckleDIB(size); }
int DelNoiseDIB(int size) { return g_dib.DelNoiseDIB(size); }
int GradientDIB(int kind) { return g_dib.GradientDIB(kind); }
int TemplateEdgeDIB(int set) { return g_dib.TemplateEdgeDIB(set); }
int LaplacianEdgeDIB() { return g_dib.LaplacianEdgeDIB(); }
int HistoContrastDIB(int amount) { return g_dib.HistoContrastDIB(amount); }
int ContrastLinearDIB(int amount) { return g_dib.ContrastLinearDIB(amount); }
int BrightnessLinearDIB(int amount) { return g_dib.BrightnessLinearDIB(amount); }
int PlaneOrderAveHistogramDIB() { return g_dib.PlaneOrderAveHistogramDIB(); }
int PlaneLevelHistogramDIB() { return g_dib.PlaneLevelHistogramDIB(); }
int DecreaseColorDIB(int bits) { return g_dib.DecreaseColorDIB(bits); }

int Rotate(int quarter) {
  if (!g_dib.HasSelected()) return 0;
  return g_dib.Rotate(quarter);
}
void AffineLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angle,
                float shiftX, float shiftY) {
  g_dib.AffineLDIB(source, target, scaleX, scaleY, angle, shiftX, shiftY);
}
int RotationLDIB(float angle, int enlarge) { return g_dib.RotationLDIB(angle, enlarge); }
int ShiftLDIB(float dx, float dy) { return g_dib.ShiftLDIB(dx, dy); }
int ScaleLDIB(float scaleX, float scaleY) { return g_dib.ScaleLDIB(scaleX, scaleY); }
void PerspectLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angleY,
                  float angleZ, float angleX, float shiftX, float shiftY, float shiftZ, float viewpoint,
                  float screen) {
  g_dib.PerspectLDIB(source, target, scaleX, scaleY, angleY, angleZ, angleX, shiftX, shiftY, shiftZ, viewpoint,
                     screen);
}
int MirrorDIB() { return g_dib.MirrorDIB(); }
int FlipDIB() { return g_dib.FlipDIB(); }
int SkewDIB(int vertical, float angle) { return g_dib.SkewDIB(vertical, angle); }
int DeskewDIB() { return g_dib.DeskewDIB(); }
int SetMarginDIB(_RESOLUTION* res, int left, int right, int top, int bottom) {
  return g_dib.SetMarginDIB(Copy(res), left, right, top, bottom);
}
int ChangeResolutionDIB(_RESOLUTION* res, int faxLimit) { return g_dib.ChangeResolutionDIB(Copy(res), faxLimit); }
int ReduceMarginDIB(int width) { return g_dib.ReduceMarginDIB(width); }
int MagnifyMarginDIB(int width) { return g_dib.MagnifyMarginDIB(width); }
