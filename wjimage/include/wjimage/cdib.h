// CDIB: the image object of the image library, shared by every library of
// the suite. Other libraries embed it, put it on the stack or allocate it
// and run the exported constructor and destructor, so the member list, its
// order and the inline accessors below are part of the interface.
//
// An object owns up to three packed DIBs (locked movable global blocks):
// the original image, a display copy and a binarised copy; the selector
// m_nSrcDIB names the one most operations act on. It also owns the
// document and Software texts, the label buffers, the saved header and
// palette, the display palette and the annotation objects. Everything it
// owns is freed by the destructor. Images handed out by members that
// return a new DIB belong to the caller.
//
// One thread uses an object at a time; the last error is library-wide.
#pragma once
#include <list>
#include <string>
#include <vector>
#include "platform/bitmap.h"
#include "platform/export.h"
#include "wjimage/cdc.h"
#include "wjimage/wj_types.h"

class CAnnDrawObj;
class CAnnView;
class COleDataObject;
namespace wjimage {
class WjFile;
class TextFace;
}

// The hosted imaging control. Here it is not a window made from a control
// class id (there is no such control to create): m_hWnd holds the library's
// in-process stand-in (stand_in_control.h), which InitLead makes when the
// image object is made and DestroyLead ends.
class CLead {
 public:
  void* m_hWnd = nullptr;
};

// Drop target of the view window; it carries no state here.
class COleDropTarget {
 public:
  void* m_pView = nullptr;
};

using CAnnObjList = std::list<CAnnDrawObj*>;

class DLL_EXPORT CDIB {
 public:
  CDIB();
  virtual ~CDIB();
  CDIB(const CDIB&) = delete;
  CDIB& operator=(const CDIB&) = delete;

  // Last page image handed back by the PDF page rasteriser and its resolution.
  static HGLOBAL m_hPDFDIB;
  static int m_PDFRESX;
  static int m_PDFRESY;
  // The library's clipboard formats.
  static uint16_t m_cfDraw;
  static uint16_t m_cfObjectDescriptor;

  // ---- object life and image slots ----
  void ClearDIBObject();
  BITMAPINFOHEADER* GetSrcDIBPointer();
  void SetSrcDIB(int slot);
  void SetSrcDIB(void* hGlobal, int slot);
  void FreeSrcDIB(int slot);
  unsigned short GetDIBitCount();
  void GetZoomRate(float& x, float& y);
  int GetImageSize(int* size);
  char* GetDocument(unsigned long& len);
  int SetDocument(char* text, unsigned long& len);
  char* GetSoftware(unsigned long& len);
  int SetSoftware(char* text, unsigned long& len);
  int GetSavePage();
  void SetSavePage(int page);
  void SetBackColor(COLORREF color);
  void EnableErrorMessage(int enable);
  // Sets the flag; 1.
  int SetFlagMagnifyMemory(int flag);
  unsigned long GetErrorInformation();

  // ---- packed DIBs ----
  int SetDIBObject(BITMAPINFOHEADER* image, _RESOLUTION& res);
  int SetDIBPointer(BITMAPINFOHEADER* image, _RESOLUTION& res);
  void SetDIBResolution(_RESOLUTION& res);
  int SetFAXObject(char* data, CSize& size, int coding, int option, _RESOLUTION& res);
  int SetImageToDIBObject(int slot, int align, char* data, int bottomUp, int width, int height,
                          _RESOLUTION res);
  int GetImageFromDIBObject(int slot, int align, char* data, int bottomUp, int* width, int* height,
                            _RESOLUTION* res);
  int SaveBIHPalette(int slot);
  int LoadBuffImage(unsigned char* data, int width, int height, int setRect);
  int SaveBuffImage(unsigned char* data, int* width, int* height);
  char* GetCopyOrgDIB();
  void* GetDIB();
  BITMAPINFOHEADER* GetRectDIB(CRect& rect);
  int CombineDIB(BITMAPINFOHEADER* target, int x, int y, int width, int height,
                 BITMAPINFOHEADER* source, int mode);
  BITMAPINFOHEADER* CreateImage(int width, int height, int bits, _RESOLUTION res);
  BITMAPINFOHEADER* CreateDIB(int width, int height, int bits, BITMAPINFOHEADER* paletteSource);
  void CopyToClipboard();

  // ---- tone and point operations ----
  int Invert();
  int Invert(BITMAPINFOHEADER* image);
  void ClearDIB(int selector);
  void NegaPosiDIB(int selector);
  int GrayscaleDIB();
  int ContrastDIB();
  int BrightnessDIB();
  int DarknessDIB();
  int GraylevelDIB();
  int ContrastLinearDIB(int amount);
  int BrightnessLinearDIB(int amount);
  int GammaCorrectionDIB(double gamma);
  int GetVal(int value, int low, int high, int rounding);
  int GetVal(int value, int low, int high);
  int PosterizeDIB(int bits);
  int AddGaussNoiseDIB(int amplitude);
  int ChangeColor(BITMAPINFOHEADER* image, unsigned long from, unsigned long to);
  int ColorChangeDIB(int bits);
  int IsExistImage(int selector);
  uint32_t* HistogramDIB(int kind);
  void DifferenceHistogram(uint32_t* histogram);

  // ---- filters and edges ----
  int SmoothingDIB();
  int MedianDIB(int n);
  BITMAPINFOHEADER* Sharpness(BITMAPINFOHEADER* image, int strength);
  int SharpnessDIB(int strength);
  int ContractionDIB(int unused, int connectivity);
  int ExpansionDIB(int unused, int connectivity);
  BITMAPINFOHEADER* Gradient(BITMAPINFOHEADER* image, int kind);
  int GradientDIB(int kind);
  BITMAPINFOHEADER* TemplateEdge(BITMAPINFOHEADER* image, int set);
  int TemplateEdgeDIB(int set);
  BITMAPINFOHEADER* LaplacianEdge(BITMAPINFOHEADER* image);
  int LaplacianEdgeDIB();
  int HistoContrastDIB(int amount);

  // ---- binarisation and dithering ----
  int BinaryDIB(int plane, int family, int method, int level);
  BITMAPINFOHEADER* ErrorDiffuseDither(BITMAPINFOHEADER* image, int plane, int method);
  int ConstantVarianceEnhancement();
  int Dither();

  // ---- colour reduction and equalisation ----
  int DecreaseColorDIB(int bits);
  BITMAPINFOHEADER* MedianCutColor(BITMAPINFOHEADER* image, int bits);
  int FindNearRGB(BITMAPINFOHEADER* image, unsigned char red, unsigned char green, unsigned char blue);
  int PlaneLevelHistogramDIB();
  BITMAPINFOHEADER* PlaneLevelHistogram(BITMAPINFOHEADER* image);
  void LevelHistogram(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, int* histogram, int channel);
  int PlaneOrderAveHistogramDIB();
  BITMAPINFOHEADER* PlaneOrderAveHistogram(BITMAPINFOHEADER* image);

  // ---- labelling and noise removal ----
  int Labelling(BITMAPINFOHEADER* image, int left, int top, int width, int height);
  int DespeckleDIB(int size);
  int DelNoiseDIB(int size);

  // ---- geometry ----
  // Quarter turns: 1 = 90 degrees clockwise, 2 = 180, 3 = 270 clockwise.
  int Rotate(int quarter);
  int Rotate(BITMAPINFOHEADER* image, int quarter);
  // Centred transforms into a target of the same depth (bilinear: L,
  // nearest: N); a positive angle turns clockwise as seen.
  void AffineLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angle,
                  float shiftX, float shiftY);
  void AffineNDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angle,
                  float shiftX, float shiftY);
  int RotationLDIB(float angle, int enlarge);
  int RotationNDIB(float angle, int enlarge);
  int ShiftLDIB(float dx, float dy);
  int ShiftNDIB(float dx, float dy);
  int ScaleLDIB(float scaleX, float scaleY);
  int ScaleNDIB(float scaleX, float scaleY);
  int RotationSize(BITMAPINFOHEADER* image, float angle, int* width, int* height);
  void PerspectLDIB(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, float scaleX, float scaleY, float angleY,
                    float angleZ, float angleX, float shiftX, float shiftY, float shiftZ, float viewpoint,
                    float screen);
  void Symmentry(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, int unused1, int unused2, int unused3,
                 int unused4, int kind, int a, int b);
  int MirrorDIB();
  int FlipDIB();
  void Skew(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, int vertical, float angle);
  int SkewDIB(int vertical, float angle);
  int Deskew(BITMAPINFOHEADER* source, BITMAPINFOHEADER* target);
  int DeskewDIB();

  // ---- margins, resolution change and thumbnails ----
  // Margins in millimetres (left, right, top, bottom), kept with their pixels.
  int SetMarginDIB(_RESOLUTION res, int left, int right, int top, int bottom);
  void GetMarginDIB(int& left, int& right, int& top, int& bottom);
  // New images with the margins (in pixels) added around, or made inside
  // the page by reducing the image; width 0 or a page width limit.
  char* ReduceMargin(BITMAPINFOHEADER* image, int left, int right, int top, int bottom, int width);
  char* MagnifyMargin(BITMAPINFOHEADER* image, int left, int right, int top, int bottom, int width);
  int ReduceMarginDIB(int width);
  int MagnifyMarginDIB(int width);
  // Resamples to a new resolution; faxLimit keeps the page within 1728 x 2338.
  int ChangeResolutionDIB(_RESOLUTION res, int faxLimit);
  int ChangeResolution(_RESOLUTION res, CSize size);
  // Writes a thumbnail fitting rect (empty: 64 x 64); the extension picks the format.
  int CreateThumbFile(char* path, CRect& rect);

  // ---- display, zoom and printing ----
  // Two-colour reduction kernel: 0 sample, 1 row OR, 2 block OR, 3 grey average.
  void SetZoomMode(int mode);
  // Makes the display copy of the selected (or a given) image at size; a
  // width of 0 changes nothing, a height of 0 is taken as 1.
  int SetZoom(CSize& size);
  int SetZoom(BITMAPINFOHEADER* image, CSize& size);
  // A new reduced copy owned by the caller, or null.
  BITMAPINFOHEADER* GetReduceDIB(BITMAPINFOHEADER* image, int width, int height);
  BITMAPINFOHEADER* GetZoomDIBAddress();
  int FitActual(CDC* dc);
  int FitActual(BITMAPINFOHEADER* image, CDC* dc);
  int FitWindow(CRect& rect);
  int FitWindow(BITMAPINFOHEADER* image, _RESOLUTION res, CRect& rect);
  int FitWidth(CRect& rect);
  int FitWidth(BITMAPINFOHEADER* image, _RESOLUTION res, CRect& rect);
  int FitHeight(CRect& rect);
  int FitHeight(BITMAPINFOHEADER* image, _RESOLUTION res, CRect& rect);
  CSize GetFitSize(CRect rect, CSize image, _RESOLUTION res);
  CSize GetFitWidthSize(CRect rect, CSize image, _RESOLUTION res);
  CSize GetFitHeightSize(CRect rect, CSize image, _RESOLUTION res);
  CSize GetSetZoomSize(CSize asked, CSize image);
  void ShowDIB(CDC* dc, CPoint& point);
  void ShowImage(CDC* dc, CPoint point);
  void ShowRgnRectDIB(CDC* dc, int x, int y, int width, int height);
  int PrintDIB(CDC* dc, int fit, int x1, int y1, int x2, int y2);
  int SetDisplayRect(int left, int top, int width, int height);
  CRect GetDisplayRect();
  int SetSrcDisplayRect(int left, int top, int width, int height);
  int SetDstDisplayRect(int left, int top, int width, int height);
  int GetSrcDisplayLeft();
  int GetSrcDisplayTop();
  int GetSrcDisplayWidth();
  int GetSrcDisplayHeight();
  int GetDstDisplayLeft();
  int GetDstDisplayTop();
  int GetDstDisplayWidth();
  int GetDstDisplayHeight();
  void SetRgnRect(CRect rect, int flag);
  void GetRgnRect(CRect& rect, int unused);
  void SetRgnFlag(int flag);
  void SetRgnStyle(int style);
  void SetRgnDisplayType(int type);
  void SetRgnDisplay(CRect rect);
  void GetRgnDisplay(CRect& rect);
  void GetRectImage(CRect& rect, int which);
  int SetRectImage(CRect rect, CSize size, int mode);
  int SetRectImage(CRect rect, CSize size, float zoom, int mode);
  int MagnifyRectDIB(CRect rect, CSize size);
  void SetZoomRect(CSize from, CSize to, CRect& rect);

  // ---- hosted imaging control, format codes and file checks ----
  // Own readers first, the control for other formats (page 1-based).
  // Text files drawn onto the selected image or into a fax TIFF file, and
  // the reading and cleaning of a text file.
  int TextOutDIB(char* textPath, _TEXT_FORMAT format);
  int TextConvTiff_f(char* textPath, char* faxPath, _TEXT_FORMAT format);
  int TextInfoGet(char* path, int bufferSize, int tabWidth, std::string& text);

  int Load(char* path, int page, int ownReadersOff);
  // Codes 1-6 and 42 by the own writers; quality is JPEG's (over 100: 75).
  int Save(char* path, int code, int quality, int controlOnly);
  // File information: the control's answers, or the object's without it.
  int GetFileInfo(char* path, int page);
  int GetInfoBits();
  int GetInfoWidth();
  int GetInfoHeight();
  int GetInfoPage();
  std::string GetInfoCompress();
  int GetInfoFormat();
  // 1 for the library codes of multi-page formats, and of the formats the
  // library writes itself.
  int IsMultiPage(int code);
  int IsStore(int code);
  int IgnoreFilters(const std::string& list);
  int PreloadFilters(int first, int second, const std::string& list);
  // 1 when the file starts like an image the library reads (a BMP also
  // has its exact length).
  int IsDataOK(char* path);
  // Bytes of image data of a TIFF page (1-based) with its depth, size and
  // resolution; -1 when the page cannot be read.
  int GetTiffImageSize(char* path, int page, int* bits, int* width, int* height, _RESOLUTION* res);

  // ---- files ----
  int LoadDIBObject(char* path, int page);
  unsigned long GetTotalPage(char* path);
  int GetFileFormat(char* path);
  int StoreFile(char* path, int code);
  int StoreDIBObject(char* path);
  int StoreTiffFFile(char* path);
  int StoreJPEGFile(char* path, int quality);
  int StorePCXFile(char* path);
  int StoreDCXFile(char* path);
  int StoreBMPFile(char* path);
  int StorePNGFile(char* path);
  int SetCompressMode(int mode);
  int TIFFInsertFile(char* src, unsigned long page, char* insert, char* dest);
  int TIFFInsertDIBObject(char* src, unsigned long page, char* dest);
  int TIFFDivideFile(char* src, unsigned long page, char* first, char* second);
  int TIFFDeletePage(char* src, unsigned long* pages, char* dest);
  int TIFFEjectPage(char* src, unsigned long* pages, char* ejected, char* rest);
  int TIFFChangePage(char* src, unsigned long* pages, char* replacement, char* dest);
  int TIFFChangeResolution(char* src, _RESOLUTION res, char* dest);
  static int PDFRecive(int page, void* hDIB, int xres, int yres);

  // ---- annotations (objects in drawing order, the selection, tools) ----
  // Mouse events of the host view in client coordinates (flags: 1 left
  // button, 4 Shift, 8 Ctrl), routed to the current annotation tool.
  void LButtonDown(unsigned flags, CPoint point);
  void LButtonDblClk(unsigned flags, CPoint& point);
  void LButtonUp(unsigned flags, CPoint point);
  void MouseMove(unsigned flags, CPoint point);
  // Nothing.
  void RButtonDown(unsigned flags, CPoint point);
  void RButtonUp(unsigned flags, CPoint point);
  // Draws every object, head first, with the handles of selected ones
  // (document coordinates; the view is not used).
  void Draw(CDC* dc, void* view);
  void AddObject(CAnnDrawObj* object);
  void RemoveObject(CAnnDrawObj* object);
  void RemoveSelection(CAnnDrawObj* object);
  CAnnDrawObj* ObjectAt(const CPoint& point);
  int CreateView(CAnnView* view);
  void InvalObj(CAnnDrawObj* object);
  CRect GetInitialPosition();
  void ClientToDoc(CPoint& point);
  void ClientToDoc(CRect& rect);
  void DocToClient(CPoint& point);
  void DocToClient(CRect& rect);
  void Select(CAnnDrawObj* object, int add);
  int IsSelected(const CAnnDrawObj* object);
  void SelectWithinRect(CRect rect, int add);
  void Deselect(CAnnDrawObj* object);
  void CloneSelection();
  void UpdateAnnSelection();
  void DrawAnnSelectCancel();
  int DrawAnnSelect(int left, int top, int right, int bottom);
  int IsOnAnn(int x, int y);
  int GetAnnStyle(int x, int y);
  // The number of selected objects (both), and of objects.
  int IsSelectedAnn();
  int GetAnnSelectedCount();
  int GetAnnCount();
  int GetAnnPointCount();
  void GetAnnRect(CRect& rect);
  int GetAnnText(std::string& text);
  void ClearAnn();
  void ClearAllAnn();
  int MoveAnnForward();
  int MoveAnnBack();
  int MoveAnnToFront();
  int MoveAnnToBack();
  void SetAnnStyle(int style);
  // Stored for the host; nothing in the library reads them.
  void SetAnnMode(int mode);
  void SetAnnAutoDrawEnable(int on);
  void SetAnnAutoMenuEnable(int on);
  void SetAutoAnnProperty(int on) { m_bAutoAnnProperty = on; }
  int DrawAnnLine(int x1, int y1, int x2, int y2);
  int DrawAnnRect(int x1, int y1, int x2, int y2);
  int DrawAnnText(int x, int y, int width, int height, const std::string& text, int unused);
  int DrawAnnStamp(int x, int y, int width, int height, const std::string& path);
  // Setters: target 0 the selection, 1 all objects, else the defaults.
  // Getters: flag non-zero the defaults, 0 the one selected object.
  int SetAnnForeground(int target, COLORREF colour);
  int GetAnnForeground(int defaults, COLORREF* colour);
  int SetAnnBackground(int target, COLORREF colour);
  int GetAnnBackground(int defaults, COLORREF* colour);
  int SetAnnLineProperty(int target, int width, int style);
  int GetAnnLineProperty(int defaults, int* width, int* style);
  int SetAnnFillProperty(int target, int brushOn, int brushStyle, int hatch, int fillMode);
  int GetAnnFillProperty(int defaults, int* brushOn, int* brushStyle, int* hatch, int* fillMode);
  int SetAnnFontProperty(int target, const std::string& face, int size, int weight, int italic, int underline,
                         int strikeout);
  int GetAnnFontProperty(int defaults, char* face, int* size, int* weight, int* italic, int* underline,
                         int* strikeout);
  int SetAnnStampProperty(int target, const std::string& path);
  int GetAnnStampProperty(int defaults, char* path);
  void SetDefColor(COLORREF pen, COLORREF brush);
  void SetDefLine(int width, int style);
  void SetDefFill(int brushOn, int hatch, int fillMode);
  void SetDefFont(const std::string& face, int size, int weight, int italic, int underline, int strikeout);
  // The defaults for new objects: pen and brush colour; pen width and
  // style; brush on, brush style, hatch and polygon fill mode; the font.
  void GetDefColor(COLORREF& pen, COLORREF& brush);
  void GetDefLine(int& width, int& style);
  void GetDefFill(int& brushOn, int& brushStyle, int& hatch, int& fillMode);
  void GetDefFont(std::string& face, int& size, int& weight, int& italic, int& underline, int& strikeout);
  // The selection on the clipboard ("WjImage Clip Format") and back.
  int CopyAnn();
  int CutAnn();
  int PasteAnnReady();
  int PasteAnn();
  // Reads the annotation archive a data object offers under the
  // clipboard format and appends its objects to the selection (not to the
  // object list); 0 (2001) when it offers none or it is damaged.
  int PasteNative(COleDataObject& data);
  // Annotation files and blocks (the list archive). A save replaces the
  // file whole; reads refuse damaged or foreign archives (result 0).
  int SaveAnnList(const char* path, CAnnObjList& list);
  int SaveAnn(const char* path, int selection);
  int LoadAnnList(const char* path, CAnnObjList& list);
  int LoadAnn(const char* path, int selection);
  void* GetAnnContaner();
  void* GetAnnSelectedList();
  int SetAnnContaner(void* block);
  void ZoomAnnObjects(float zoomX, float zoomY);
  void ZoomAnnSelection(float zoomX, float zoomY);
  // Draws the objects (or the selection) into the selected image.
  int AttachAnn(int selection);
  int SetJPEGQuality(int quality);
  // Regions of annotations are not kept: HasRgn and IsPtInRgn answer 1,
  // OffsetRgn and AnnContextMenu do nothing; HistogramEqualization does
  // nothing and answers 1.
  int HasRgn();
  int IsPtInRgn(int x, int y);
  void OffsetRgn(int x, int y);
  void AnnContextMenu(int x, int y);
  int HistogramEqualization();

  // ---- inline accessors (compiled into callers) ----
  int GetShowFlag() { return m_nShowFlag; }
  int GetJPEGQuality() { return m_nJPEGQuality; }
  int GetRgnDisplayType() { return m_nRgnDisplayType; }
  int IsAutoAnnProperty() { return m_bAutoAnnProperty; }
  float GetXZoom() { return m_fXZoom; }
  float GetYZoom() { return m_fYZoom; }
  void* GetView() { return m_pView; }
  int GetAnnStyle() { return m_nAnnStyle; }
  int Is256Color() { return m_bIs256Color; }
  BITMAPINFOHEADER* GetSaveBIHPalette() { return m_pSaveBIHPalette; }
  int GetFlagMagnifyMemory() { return m_bFlagMagnifyMemory; }
  BITMAPINFOHEADER* GetBinaryDIBPointer() { return m_pBinaryDIB; }
  int GetSrcDIB() { return m_nSrcDIB; }
  int GetZoomMode() { return m_nZoomMode; }
  int IsUseImageForDisplay() { return (m_nShowFlag == 2 || m_nShowFlag == 4) ? 0 : 1; }
  BITMAPINFOHEADER* GetOrgDIBPtr() { return m_pOrgDIB; }
  CSize GetDIBSize() { return m_sizeDIB; }
  CSize GetShowDIBSize() { return m_sizeShowDIB; }
  HPALETTE GetDIBPalette() { return m_hPalette; }
  _RESOLUTION GetDIBResolution() { return m_Resolution; }

 protected:
  CAnnObjList& GetObjects() { return m_Objects; }
  void InitRgnStatus();
  void InitLabel();
  void ErrorMessage(unsigned long code);
  char* CopyDIB(BITMAPINFOHEADER* image);
  // Adopts a finished image as the original (the common tail of the
  // adoption members): frees the old images, records size and state.
  void AdoptOriginal(BITMAPINFOHEADER* image, const _RESOLUTION& res, bool resetDocument,
                     bool recordBitCount);
  // The image the selector names.
  BITMAPINFOHEADER*& SelectedSlot();

  int ClearDIBColor(BITMAPINFOHEADER* image, CRect rect);
  int ClearDIBMono(BITMAPINFOHEADER* image, CRect rect);
  int NegaPosiDIBColor(BITMAPINFOHEADER* image, CRect rect);
  int NegaPosiDIBMono(BITMAPINFOHEADER* image, CRect rect);
  void MakeLookupTable(int type, int start, int end, int low, int high, int* table);
  int FindRGB(BITMAPINFOHEADER* image, unsigned char red, unsigned char green, unsigned char blue);
  uint32_t* Histogram(BITMAPINFOHEADER* image, int kind);
  void SmoothingHistogram(const uint32_t* source, uint32_t* target);
  // Applies a tone table to the selected image (palette or pixels).
  int ApplyToneTable(const int* table);

  // Binarisers: each returns a new 1-bit image (0 white, 1 black) or null.
  BITMAPINFOHEADER* FixThreshold(BITMAPINFOHEADER* image, int plane, int method, int level);
  BITMAPINFOHEADER* AverageBinary(BITMAPINFOHEADER* image, int plane);
  BITMAPINFOHEADER* AdaptiveBinary(BITMAPINFOHEADER* image);
  BITMAPINFOHEADER* DynamicThreshold(BITMAPINFOHEADER* image);
  BITMAPINFOHEADER* ModeThreshold(BITMAPINFOHEADER* image);
  BITMAPINFOHEADER* ValueThreshold(BITMAPINFOHEADER* image, int plane, int level);
  BITMAPINFOHEADER* DitherPattern(BITMAPINFOHEADER* image, int plane, int method);
  BITMAPINFOHEADER* ErrorDiffuse(BITMAPINFOHEADER* image, int plane, int method);
  BITMAPINFOHEADER* ErrorPropagation(BITMAPINFOHEADER* image, int plane);
  BITMAPINFOHEADER* ErrorDiffuseFilter(BITMAPINFOHEADER* image, int plane, int method);
  // Replaces the selected image with a new one (the old one is freed).
  void ReplaceSelected(BITMAPINFOHEADER* image);
  // Perspective mapping of target to source positions and 4 x 4 products.
  void PersParam(float out[9], float scaleX, float scaleY, float shiftX, float shiftY, float shiftZ, float angleX,
                 float angleY, float angleZ, float viewpoint, float screen, int halfWidth, int halfHeight);
  void matrix(float a[4][4], float b[4][4], float c[4][4]);
  // The common body of the affine wrappers (width, height 0: the source's).
  int TransformSelected(bool bilinear, float scaleX, float scaleY, float angle, float shiftX, float shiftY,
                        int width, int height);
  // A blank image shaped like img for a transform (2001 when img is not a
  // usable image, 3001 when memory is short).
  BITMAPINFOHEADER* BlankTargetOf(BITMAPINFOHEADER* img);
  // Paints the four margin bands (pixels) white.
  int ClearMarginDIB(BITMAPINFOHEADER* image, int left, int right, int top, int bottom);
  // A two-colour image with black first gets white first, looking the same.
  void MakeWhiteFirst(BITMAPINFOHEADER* image);
  // The margin operations on the selected image.
  int ReplaceWithMargins(bool magnify, int width);
  // Scales the selected image to a new size and resolution.
  int Resample(int width, int height, const _RESOLUTION& res);
  // Adopts the display copy in place of the selected image, with res.
  int AdoptScaled(const _RESOLUTION& res);
  // Writes a drawn fax sheet, cut to y plus the bottom margin, as the
  // next page of the file (frees the sheet).
  int ImageFileMake(BITMAPINFOHEADER* sheet, double y, int bottomMargin, const std::string& faxPath);
  // Copies a drawn bitmap of the selected image's size back into the
  // selected image in its own format (palette images: the nearest entry
  // for every pixel whose colour changed); 0 when nothing can be copied.
  int ImageDIBMake(HBITMAP drawn);
  // Text layout pieces: the split at the first line feed (1 when there
  // was one), the longest piece of a line from start that fits, and the
  // width of a string as the sum of its characters' widths.
  int SeparateString(std::string& text, std::string& first, std::string& rest);
  void MaxlengthString(wjimage::TextFace& face, const std::string& line, std::string& piece, int& start,
                       int charsPerLine, int available);
  int MojiLengthSize(wjimage::TextFace& face, const std::string& text);
  // A new empty file of a unique name in a directory (created with
  // exclusive access); 0 when none can be made.
  int TempFileNameGet(const std::string& directory, std::string& name);
  // The name after a path's last separator (the whole path without one)
  // and the folder before it (empty without one).
  void DocFNameGet(const std::string& path, std::string& name);
  void DocFPathGet(const std::string& path, std::string& directory);
  // A 40-byte header for width, height and a depth class (below 2: 1 bit,
  // up to 4: 4, up to 8: 8, else 24) with the image size filled in.
  void InitBitmapInfoHeader(BITMAPINFOHEADER* header, int width, int height, int colours);
  // The hosted control (made by InitLead, gone with DestroyLead), taking
  // its image as the original, and the translation of format codes
  // between the library and the control.
  int InitLead();
  void DestroyLead();
  int LeadToWjI();
  int GetLeadFormat(int code);
  int FormatConvToWjI(int controlFormat);
  int IsSaveMultiPage(int controlFormat);
  // String id of an error code's message.
  int GetResNo(int code);
  // The reduction kernel dispatch (two-colour images by the zoom mode).
  BITMAPINFOHEADER* ReduceDIB(BITMAPINFOHEADER* image, CSize size);
  // Shows the image itself (flag 1) or stretched when drawn (flag 3) at size.
  void ShowAtOwnPixels(int flag, long width, long height, CSize size);
  // Zooms for SetRectImage unless the display copy already has that zoom;
  // false (2008) without a selected image.
  bool ZoomForRectImage(CSize size);
  void StoreRectImage(const RECT& plain, int mode);
  // The fit to the rectangle's width or height.
  int FitSide(BITMAPINFOHEADER* image, const _RESOLUTION& res, const CRect& rect, bool height);
  // The image ShowDIB and ShowImage draw (zooming first when nothing is
  // shown yet); null when the show flag names an image that is missing.
  BITMAPINFOHEADER* ImageToShow();
  // Scales the annotation objects (and the selection) to the zoom just set.
  void FollowZoomWithAnnotations();
  // Draws every annotation object, head first, each followed by its
  // handles when it is selected in annotation mode and the device is not
  // a printer; client 1 maps document to client coordinates.
  void DrawAnnObjects(CDC* dc, int client);
  // Mirrors the selected image or its region (a: left-right, b: top-bottom).
  int MirrorImage(int a, int b);

 protected:
  char* ReadTIFF(wjimage::WjFile& file, unsigned long page);
  int WriteTIFF(wjimage::WjFile& file);
  int WriteTIFF_F(wjimage::WjFile& file);
  // Selected image with 2008 reported when there is none.
  BITMAPINFOHEADER* SelectedForStore();
  // The selected image and its output file opened in mode (a WjFile mode);
  // null with the failure reported.
  BITMAPINFOHEADER* OpenForStore(char* path, int mode, wjimage::WjFile& file);
  // Opens a file for reading and reads its first two bytes; false with the
  // failure reported.
  bool OpenAndPeek(char* path, wjimage::WjFile& file, uint8_t* first, size_t* got);

 public:
  // ---- data members, in the order of the shared declaration ----
  int m_bIs256Color;
  int m_nShowFlag;
  int m_nZoomMode;
  BITMAPINFOHEADER* m_pOrgDIB;
  CSize m_sizeDIB;
  _RESOLUTION m_Resolution;
  char* m_pDocument;
  unsigned long m_dwDocumentLen;
  char* m_pSoftware;
  unsigned long m_dwSoftwareLen;
  int m_nCompressMode;
  BITMAPINFOHEADER* m_pZoomDIB;
  CSize m_sizeShowDIB;
  HPALETTE m_hPalette;
  int m_nLogPixelsX;
  int m_nLogPixelsY;
  int m_nRgnFlag;
  int m_bAutoAnnProperty;
  CAnnObjList m_Selection;
  void* m_hLabel[5];
  WORD m_nLabelCount;
  COLORREF m_crBackColor;
  int m_nSavePage;
  int m_nPage;
  int m_nJPEGQuality;
  RECT m_rcDisplay;
  RECT m_rcSrcDisplay;
  RECT m_rcDstDisplay;
  POINT m_ptRgnDisplay;
  RECT m_rcRgnDisplay;
  std::string m_strDefFont;
  int m_nDefFontSize;
  int m_nDefFontWeight;
  int m_nDefFontStyle[3];
  int m_nDefFill[5];
  COLORREF m_crDefFore;
  COLORREF m_crDefBack;
  int m_nDefLineStyle;
  int m_nDefLineWidth;
  float m_fXZoom;
  float m_fYZoom;
  int m_nOrgBitCount;
  int m_bErrorMessage;
  CLead m_Lead;
  int m_bLeadReady;
  int m_nRgnStyle;
  int m_nRgnDisplayType;
  int m_nAnnStyle;
  int m_nAnnMode;
  int m_bAnnAutoDraw;
  int m_bAnnAutoMenu;
  CAnnObjList m_Objects;
  void* m_pView;
  int m_bViewCreated;
  COleDropTarget m_DropTarget;
  int m_nMargin[4];
  int m_nMarginPixel[4];
  int m_nTextFixedPitch = 0;
  int m_bFlagMagnifyMemory;
  std::vector<std::string> m_TextLines;
  std::string m_strText;
  int m_nSrcDIB;
  BITMAPINFOHEADER* m_pBinaryDIB;
  int m_ptMagnify[3];
  BITMAPINFOHEADER* m_pSaveBIHPalette;
  float m_fRgnXZoom;
  float m_fRgnYZoom;
  int m_bFitZoom;
  int m_rcRgn[4];
  int m_rcImage[4];
  RECT m_rcRectImage;
};
