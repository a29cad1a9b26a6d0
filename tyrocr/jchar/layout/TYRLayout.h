// The layout analyser. ITYRLayout is what the engine holds; TYRLayout divides
// one rectangular area of a 1-bit page into regions (horizontal text,
// vertical text, picture, table, figure, ruled line) and returns them as a
// TYR::tagTYRRegn list at full resolution. TYRLayoutTbl adds the table
// engine that decides whether a diagram is a table.
//
// Ownership and lifetime: an analyser lives as long as its engine and
// belongs to the engine's thread. Every RecogLayout is self-contained: the
// reduced image, the reduced reversed areas and the one work area (all pools
// of records, see LayoutTypes.h) are made at its start and released before it
// returns or throws; only the settings survive from one call to the next.
// The returned list belongs to the caller (TYR2FreeRegionInf).
#pragma once
#include <cstdint>
#include <vector>
#include "platform/export.h"
#include "jchar/layout/LayoutTypes.h"
#include "velko/core/TYRObject.h"
#include "velko/image/TYRImageDesc.h"
#include "jchar/table/ITYRTableEngine.h"

class ITYRImage;
class IMem;
namespace TYR {
class ITYRRect;
struct tagTYRRegn;
}  // namespace TYR

class DLL_EXPORT ITYRLayout {
 public:
  virtual ~ITYRLayout() = default;
  // Analyses `area` of the image and stores the region list in *out. image1
  // (or null: the image's current 1-bit image) is the page to analyse;
  // reversed asks to honour the image's reversed areas. Throws TYRWarning
  // 256 (no region) or 257 (too many boxes or regions), TYRException else.
  virtual void RecogLayout(ITYRImage& image, const TYR::ITYRRect& area, TYR::tagTYRRegn** out,
                           const tagTYR_IMAGE* image1, bool reversed, bool unused) = 0;
  virtual void SetDiagBoxDeleteMode(bool on) = 0;
  virtual void SetLayoutMode(tagTYRLayoutMode mode) = 0;
  virtual void SetLayoutMode2(short mode) = 0;
  // Returns the previous value.
  virtual bool SetReverseMode(bool on) = 0;
  virtual void SetMaxChar(int size) = 0;
  // Kept for the engine; no step uses it.
  virtual void SetTgtFileName(const char16_t* name) = 0;
};

class DLL_EXPORT TYRLayout : public TYRObject, public ITYRLayout {
 public:
  TYRLayout(tagTYRLayoutMode mode, bool cancelLine, int maxChar, bool unused = false);
  TYRLayout(const TYRLayout& other) = default;
  ~TYRLayout() override;

  void RecogLayout(ITYRImage& image, const TYR::ITYRRect& area, TYR::tagTYRRegn** out, const tagTYR_IMAGE* image1,
                   bool reversed, bool unused) override;
  // The same on a plain 1-bit page: dpi its resolution, reversedAreas (full
  // resolution, may be null) the white-on-black areas to honour.
  void RecogLayout(int dpi, const tagTYR_IMAGE& page, const TYR::ITYRRect& area, TYR::tagTYRRegn** out,
                   const std::vector<layout::LayRect>* reversedAreas);
  void SetDiagBoxDeleteMode(bool on) override { m_bDiagDelete = on; }
  void SetLayoutMode(tagTYRLayoutMode mode) override { m_eMode = mode; }
  void SetLayoutMode2(short mode) override { m_nMode2 = static_cast<uint16_t>(mode); }
  bool SetReverseMode(bool on) override {
    bool old = m_bReverse;
    m_bReverse = on;
    return old;
  }
  void SetMaxChar(int size) override { m_nMaxChar = size; }
  void SetTgtFileName(const char16_t*) override {}

  // Own virtual operations (a subclass may replace them).
  // Splits the diagram's rules into horizontal (*h) and vertical (*v) lists
  // and joins their pieces; true when the diagram is a table (kind 3).
  virtual bool CheckTableBoxInDiag(layout::_BOXLIS* diag, layout::_BOXLIS** h, layout::_BOXLIS** v,
                                   tagTYR_IMAGE* image);
  virtual int ClassifyCircumRect(layout::_DOCINFO** doc, tagTYR_IMAGE* image);
  // Frames of stacks of aligned long horizontal rules (tables drawn without
  // vertical rules), step 2 of ClassifyCircumRect: w is the reduced right
  // edge of the area; byRight exchanges the roles of the two edges; new
  // frames go to the head of `frames`, which may already hold some.
  void RuleFrames(int w, bool byRight, layout::_BOXLIS*& frames);
  virtual int AnalyzeLayout(layout::_REGN** list, tagTYR_IMAGE* image);
  virtual layout::_REGN* DiscriminateRegion(layout::_DOCINFO* doc, layout::_REGN* parent);

  // ---- black-pixel boxes ----
  bool GetRectOfBlackpix();
  layout::_BOXLIS* SetPixboxData(int left, int right, int top, int bottom, layout::_PIXINF* run);
  layout::_CHARINF* InitCharInfo(int size, int direction);
  layout::_REGN* NewRegion(const layout::LayRect& r, layout::_REGN* parent);
  // ---- ruled lines ----
  layout::_BOXLIS* GetHoriRuledLine();
  layout::_BOXLIS* GetVertRuledLine();
  // ---- box statistics and pixel tests ----
  int AverageCharBoxSize(layout::_BOXLIS* list);
  int AverageHoriCharDis(layout::_BOXLIS** list, int* peak);
  int AverageVertCharDis(layout::_BOXLIS** list, int* peak);
  // A thin character (long along vert, which true makes the vertical) of a
  // line set across it, among the boxes of list; see LayoutBoxStats.cpp.
  static bool StandsInRowAcross(layout::_BOXLIS* list, const layout::_BOXLIS* b, bool vert);
  void DeleteBigSizePix(layout::_BOXLIS** list, int size);
  bool CheckCharToDiag(const layout::_BOXLIS* box, const void* unused = nullptr);
  void CombineHoriRubyline(layout::_BOXLIS** list, short charSize);
  void CombineVertRubyline(layout::_BOXLIS** list, short charSize);
  using BoxLess = bool (*)(const layout::_BOXLIS*, const layout::_BOXLIS*);
  void RectQuickSort(layout::_BOXLIS** list, BoxLess less);
  int RowCrossingCount(const layout::LayRect& box) const;
  int ColumnCrossingCount(const layout::LayRect& box) const;
  // ---- character merging ----
  void MergeOverlapCharBox();
  void MergeDiagPixbox();
  void JobMergeDiagram(layout::_BOXLIS* diag, layout::_BOXLIS** chars, int16_t width, int16_t height);
  void MergeOverlapDiagBox(layout::_BOXLIS** list);
  void MergeHoriPixbox(layout::_BOXLIS** list, int reverse, int charSize, int lineGap);
  void MergeVertPixbox(layout::_BOXLIS** list, int reverse, int charSize, int lineGap);
  bool CheckHoriMGBox(layout::_BOXLIS* a, layout::_BOXLIS* b);
  bool CheckVertMGBox(layout::_BOXLIS* a, layout::_BOXLIS* b);
  void MergeHoriCharColumn(layout::_BOXLIS** list, int16_t charSize, int16_t lineGap);
  void MergeVertCharColumn(layout::_BOXLIS** list, int16_t charSize, int16_t lineGap);
  void MergeHoriCharNoColumn(layout::_BOXLIS** list);
  void MergeVertCharNoColumn(layout::_BOXLIS** list);
  void MergeHoriRuledline(layout::_BOXLIS** list);
  void MergeVertRuledline(layout::_BOXLIS** list);
  void MergeCharacter(layout::_BOXLIS** list, layout::_DOCINFO* doc);
  void MergeCharacter2(layout::_BOXLIS** list, layout::_DOCINFO* doc);
  // Joins the pieces of a column broken at a character with much white
  // along it (the second merge ends with it).
  void JoinColumnPieces(layout::_BOXLIS** list);
  // Joins a large glyph left out of the line merges (or sent to the
  // diagrams for its density, when the page image is given) to the line,
  // large glyph or piece of a glyph of its size it stands in line with.
  void JoinLargeGlyphs(layout::_DOCINFO* doc, const tagTYR_IMAGE* image);
  // Whether diagram box d looks like one glyph on the page: white left in
  // its reduced box and its ink in strokes.
  bool DiagramIsGlyph(const layout::_BOXLIS* d, const tagTYR_IMAGE& image) const;
  void ClassifyOtherAttrBox();
  // ---- neighbour tests and line merge ----
  using NeighborTest = bool (*)(tagTYRLayoutMode, const layout::_BOXLIS* l, const layout::_BOXLIS* r,
                                const layout::_BOXLIS* ul, const layout::_BOXLIS* dl, const layout::_BOXLIS* ur,
                                const layout::_BOXLIS* dr, int d);
  static const NeighborTest TYRCallHoriTable[16];
  static const NeighborTest TYRCallVertTable[16];
  bool CheckHoriNeighbor(const layout::_BOXLIS* l, const layout::_BOXLIS* r, const layout::_BOXLIS* ul,
                         const layout::_BOXLIS* dl, const layout::_BOXLIS* ur, const layout::_BOXLIS* dr, int d) const;
  bool CheckVertNeighbor(const layout::_BOXLIS* l, const layout::_BOXLIS* r, const layout::_BOXLIS* ul,
                         const layout::_BOXLIS* dl, const layout::_BOXLIS* ur, const layout::_BOXLIS* dr, int d) const;
  void MergeHoriOneLine(layout::_BOXLIS** list, int d);
  void MergeVertOneLine(layout::_BOXLIS** list, int d);
  bool CheckUpLineNeighArea(int i, int k, int d);
  bool CheckDnLineNeighArea(int i, int k, int d);
  bool CheckLtLineNeighArea(int i, int k, int d);
  bool CheckRtLineNeighArea(int i, int k, int d);
  bool CheckMergeHoriLine(int i, int k, int d, int n);
  bool CheckMergeVertLine(int i, int k, int d, int n);
  // ---- writing direction ----
  layout::_DOCINFO* SetAutoDocInfo(layout::_BOXLIS** list);
  // The direction the lines of an area of few boxes of large type run in,
  // from their shape: 0 horizontal, 1 vertical, -1 when the boxes are many,
  // small or their shape says nothing clear.
  int DirectionByShape(layout::_BOXLIS* list) const;
  // Whether the area holds a picture (a diagram larger than any
  // character): the blobs of a photograph and the flecks beside it are no
  // type, whatever their shape, and such an area is left to the gap
  // statistics.
  bool HoldsAPicture() const;
  // Joins the boxes of each line of large type that the shape found along
  // the direction into one line box.
  void JoinShapeLines(layout::_BOXLIS** list, bool vert);
  layout::_DOCINFO* SetHoriDocInfo(layout::_BOXLIS** list);
  layout::_DOCINFO* SetVertDocInfo(layout::_BOXLIS** list);
  layout::_DOCINFO* SetDocCharInfo(layout::_BOXLIS** list);
  void MergeCharAuto(layout::_BOXLIS** list, layout::_DOCINFO* doc);
  void MergeCharAuto2(layout::_BOXLIS** list, layout::_DOCINFO* doc);
  // ---- diagrams ----
  // Hands every diagram the rules inside it; with an image also drops
  // page-edge bands, dissolves frames, returns character-like diagrams to
  // the character list and asks CheckTableBoxInDiag about tables.
  void DeleteDiagPixbox(tagTYR_IMAGE* image);
  bool FrameTest(const layout::_BOXLIS* d, layout::_BOXLIS* h, layout::_BOXLIS* v, int fill, int dens);
  bool HasDarkBand(const layout::_BOXLIS* d, bool horizontal) const;
  // Moves into a photograph the pieces of it cut off from its largest part:
  // the characters that overlap it and the solid blobs close around it.
  void TakeInPieces(layout::_BOXLIS& photo, const tagTYR_IMAGE& image);
  layout::_REGN* GetDiagRegion(layout::_BOXLIS** list, layout::_REGN* parent);
  layout::_REGN* GetGeneralRegion(layout::_BOXLIS** list, layout::_REGN* parent, int kind);
  // ---- regions ----
  layout::_REGN* GetCharRegion(layout::_BOXLIS** list, layout::_REGN* parent, layout::_DOCINFO* doc);
  layout::_REGN* JobHoriCharRegn(layout::_BOXLIS** list, layout::_REGN* parent, layout::_DOCINFO* doc);
  layout::_REGN* JobVertCharRegn(layout::_BOXLIS** list, layout::_REGN* parent, layout::_DOCINFO* doc);
  void GetHoriCharArea(layout::_BOXLIS** list, layout::_BOXLIS* line, layout::_CHARINF* c, short gap);
  void GetVertCharArea(layout::_BOXLIS** list, layout::_BOXLIS* line, layout::_CHARINF* c, short gap);
  void DeleteUndecidedRegion(layout::_REGN** list);
  // Widens each text region (children too) over the tiny boxes just past
  // either end of its lines: a full stop after the longest line is too
  // small to be a character box, and the region would end before it.
  void TakeInEndMarks(layout::_REGN* list);
  // ---- region combination ----
  void DeleteWrongCharReagion(layout::_REGN* list);
  void CombCharRegion(layout::_REGN* list);
  void CombMidashiCharRegion(layout::_REGN* list);
  bool IsValidSurroundingArea(const layout::_REGN* r, layout::_REGN* list);
  // ---- grouping and reading order ----
  // Drops from *fresh the ordinary duplicates of the white-on-black regions
  // of kept, then appends kept.
  void RemoveReversedDuplicates(layout::_REGN** fresh, layout::_REGN* kept);
  void NestRegions(layout::_REGN** list);
  layout::_REGN* SetOrderRegion(layout::_REGN* list);
  void SetRegionCount(layout::_REGN* list);
  layout::_ORDER* RecordRegnInfo(layout::_REGN* list, int16_t n);
  int16_t HoriGroupRegion(layout::_ORDER* e, int n, layout::_REGN** seps);
  int16_t VertGroupRegion(layout::_ORDER* e, int n, layout::_REGN** seps);
  layout::_REGN* SetAreaInformation(const layout::LayRect& r, layout::_REGN* parent);
  const int16_t* RegionCounts() const { return m_pRegionCounts; }
  void DiscriminateArea(layout::_REGN* list);

  // Pair test against the reversed areas: the first area that holds either
  // rectangle must hold both; true when no area holds either.
  bool PairTest(const layout::LayRect& a, const layout::LayRect& b) const;
  // Merges b into a (union, larger size and hgap, summed count and black).
  static void MergeBox(layout::_BOXLIS* a, const layout::_BOXLIS* b);

  // State read by the tests and the later steps.
  layout::_PIXREC& Lists() { return m_rec; }
  const tagTYR_IMAGE& Reduced() const { return m_small; }
  tagTYR_IMAGE& Reduced() { return m_small; }
  const layout::LayRect& Area() const { return m_area; }
  int Factor() const { return m_nFactor; }
  int Dpi() const { return m_nDpi; }
  int MaxChar() const { return m_nMaxChar; }
  tagTYRLayoutMode Mode() const { return m_eMode; }
  uint16_t Mode2() const { return m_nMode2; }
  int BoxesUsed() const { return m_nBoxes; }
  layout::_DOCINFO* DocInfo() const { return m_pDoc; }
  // The box array and the neighbour pairs of the careful line merge.
  layout::_BOXLIS** BoxArray() { return m_ppBoxArray; }
  int16_t* NeighbourPairs() { return m_pPairs; }

  // Test and benchmark seam: analyse the reduced image `small` (not owned,
  // kept as is) over `area` (reduced coordinates) as one pass would, up to
  // and including ClassifyCircumRect; the work area stays until EndWork.
  int BeginWork(const tagTYR_IMAGE& small, const layout::LayRect& area, int dpi, int factor);
  // The same without ClassifyCircumRect: empty lists, the work area ready.
  void PrepareWork(const tagTYR_IMAGE& small, const layout::LayRect& area, int dpi, int factor);
  void EndWork();
  // Sets up the work area for the reduced image (InitialLayout).
  void InitialLayout();

 protected:
  virtual void dummy() {}
  // Builds the public list from the internal one (0, or 257 when a level
  // holds more than 1499 regions).
  int ConvertLayoutInfo(layout::_REGN* regions, TYR::tagTYRRegn* parent, const tagTYR_IMAGE& image,
                        TYR::tagTYRRegn** out);
  bool CheckRegionLength(const layout::_REGN* r, const layout::LayRect& area, const tagTYR_IMAGE& image) const;
  void ChangeAttribute(layout::_REGN* list);
  void FreeWork();
  void Reduce(const tagTYR_IMAGE& page);

  tagTYRLayoutMode m_eMode;
  bool m_bCancelLine;
  int32_t m_nMaxChar;
  std::vector<layout::LayRect> m_reversed;  // reduced reversed areas of one call
  int32_t m_nDpi = 0;
  int32_t m_nFactor = 4;
  layout::LayRect m_area{};  // analysis area, reduced
  tagTYR_IMAGE m_small;      // reduced image
  bool m_bOwnSmall = false;
  bool m_bReverse = true;
  bool m_bReversePass = false;
  bool m_bShapeLines = false;  // the area's direction came from the shape of its lines  // the first (white-on-black) pass is running
  bool m_bDiagDelete = false;
  uint16_t m_nMode2 = 0;
  layout::_DOCINFO* m_pDoc = nullptr;
  unsigned char* m_pWork = nullptr;
  int16_t* m_pRegionCounts = nullptr;
  int32_t m_nRegions = 0;
  layout::_REGN* m_pRegions = nullptr;
  layout::_PIXREC m_rec{};
  layout::_PIXHEAD* m_pRows = nullptr;
  int32_t m_nBoxes = 0;
  layout::_BOXLIS* m_pBoxes = nullptr;
  layout::_BOXLIS** m_ppBoxArray = nullptr;
  int32_t m_nOrders = 0;
  layout::_ORDER* m_pOrders = nullptr;
  int32_t m_nCharInfs = 0;
  layout::_CHARINF* m_pCharInfs = nullptr;
  int16_t* m_pPairs = nullptr;
  int16_t* m_pHist = nullptr;
  int32_t m_nHist = 0;
  int32_t m_nM = 0;  // max(W, H)
  int32_t m_nW = 0;  // reduced right edge of the area
  int32_t m_nH = 0;  // reduced bottom edge of the area
};

class DLL_EXPORT TYRLayoutTbl : public TYRLayout {
 public:
  TYRLayoutTbl(tagTYRLayoutMode mode, bool cancelLine, int maxChar, bool unused, ITYRTableEngine* tables)
      : TYRLayout(mode, cancelLine, maxChar, unused), m_pTables(tables) {}
  TYRLayoutTbl(const TYRLayoutTbl& other) = default;
  ~TYRLayoutTbl() override = default;
  ITYRTableEngine* TableEngine() const { return m_pTables; }
  // The plain split and join, then the table engine decides: a diagram
  // whose table has enough confirmed cells gets kind 3.
  bool CheckTableBoxInDiag(layout::_BOXLIS* diag, layout::_BOXLIS** h, layout::_BOXLIS** v,
                           tagTYR_IMAGE* image) override;

 private:
  ITYRTableEngine* m_pTables;  // owned by the engine
};

// Reductions of a 1-bit image by 2 and by 4 (a reduced pixel is black when
// any pixel of its block is): set dst's width, height and bytes per row and
// fill its bits, which the caller allocated large enough.
extern "C" DLL_EXPORT void TYRSmallHalfFixed(tagTYR_IMAGE* dst, const tagTYR_IMAGE* src);
extern "C" DLL_EXPORT void TYRSmallQuarterFixed(tagTYR_IMAGE* dst, const tagTYR_IMAGE* src);

// Copies a rectangle of a 1-bit image into a new image (bits zeroed from mem,
// or the C heap when null; the caller frees them there) with 8 white columns
// left and right and one white row above and below; one spare row follows.
DLL_EXPORT void TyrCutOutRectImage(const TYR::ITYRRect& rect, IMem* mem, tagTYR_IMAGE* out, const tagTYR_IMAGE& src);

// Moves every character box whose shorter side exceeds size to the head of
// the diagram list (kind 4).
extern "C" DLL_EXPORT void TYRLayMoveCharBoxToDiagram(layout::_PIXREC* lists, short size);

namespace layout {
// Pixel tests on a 1-bit image; rectangles are clipped to the image.
int CountBlackPixInRect(const tagTYR_IMAGE& image, const LayRect& r);
bool CheckBlackPixInRect(int x0, const tagTYR_IMAGE& image, int y0, int x1, int y1);
void ClearRectPix(tagTYR_IMAGE& image, const LayRect& r);
// Inverts the pixels of [l, r) x [t, b).
void ReverseRect(tagTYR_IMAGE& image, int l, int t, int r, int b);
// Whether the page's ink under a reduced box (reduction factor f) lies
// mostly in masses more than min(width, height) / part across both ways,
// as a photograph's does, rather than in strokes.
bool InkInBroadMasses(const tagTYR_IMAGE& page, const LayRect& box, int f, int part);
}  // namespace layout
