// TYRTableEngine: the table engine. It owns its settings and, during one
// RecogTblStructure, the work area (TableWork.h); the current table belongs
// to whoever asked for it. The stages of a recognition (candidates, line
// tests, shaping, dashed lines, cells, appended lines) are members working
// on the current table; each lives in its own source file.
#pragma once
#include <cstdint>

#include "jchar/table/ITYRTableEngine.h"
#include "jchar/table/TableAxes.h"
#include "jchar/table/TableBoxes.h"
#include "jchar/table/TableWork.h"
#include "velko/core/TYRObject.h"

// Holds the state that the table stages share, so that each stage can work on the current table,
// the image, the settings and the work area without passing them along. Recognition or SetTblInf
// makes a table current, and LabelOneCell and AppendTableLine then act on that table. Many steps
// are declared as a horizontal and vertical pair, with a private member beside them that takes a
// vertical flag instead. Because the stages communicate through these fields, an engine can handle
// just one table at a time.
class DLL_EXPORT TYRTableEngine : public TYRObject, public ITYRTableEngine {
 public:
  explicit TYRTableEngine(IMem* mem);
  // Copying is memberwise, so both engines point to the same current table, image, work area and
  // memory manager. Free the table through one of them only, and give the other a new current
  // table or null, since its pointer is not updated.
  TYRTableEngine(const TYRTableEngine& other) = default;
  TYRTableEngine& operator=(const TYRTableEngine& other) = default;
  ~TYRTableEngine() override;

  TYR_TABLECTL* RecogTblStructure(const TYR::tagTYR_IMAGE& image, const TYR::ITYRRect& area,
                                  int resolution) override;
  // Hands out the pointer without giving up the current table; null when no table is current. The
  // pointer is dead once FreeTblInf or ClearTblInf has freed that table.
  TYR_TABLECTL* GetTblInf() override { return m_pTable; }
  const TYR_TABLECTL* SetTblInf(TYR_TABLECTL* table) override;
  // Use this rather than the static DestroyTbl for a table that may be current: DestroyTbl has no
  // engine to work on and cannot reset m_pTable. Freeing some other table leaves the current one
  // in place.
  void FreeTblInf(TYR_TABLECTL* table) override;
  // Frees the current table as well as forgetting it, so a caller still holding the result must
  // not use or free it afterwards. To forget a table without freeing it, pass null to SetTblInf.
  void ClearTblInf() override;
  void LabelOneCell(TYR_Cell* cell, ITYRLabel* label) override;
  void RectChangeFlag(bool on) override { m_bRectChange = on; }
  int AppendTableLine(int x1, int y1, int x2, int y2, int kind) override;

  // --- ruled-line tables (TableLines.cpp) ---
  _TYR_lineTable* NewLineTable(_TYR_lineList* list, int position);
  // The four coordinates are plain ints and start and end have one type, so the compiler does not
  // notice swapped arguments.
  void AddHline(_TYR_lineTable* line, int x1, int y1, int x2, int y2, _TYR_lineTable* start, _TYR_lineTable* end,
                int thickness, int kind);
  void AddVline(_TYR_lineTable* line, int x1, int y1, int x2, int y2, _TYR_lineTable* start, _TYR_lineTable* end,
                int thickness, int kind);
  // Static, like NearestLine: it sees only its arguments, not the current table, so the caller
  // must pass the line to be changed.
  static void RemoveSegment(int index, _TYR_lineTable* line);
  static _TYR_lineTable* NearestLine(int position, const _TYR_lineList* list);

  // --- line tests and features (TableLineTest.cpp, TableLineFeat.cpp) ---
  int linetestX(tbl::Rect16& strip, int* centre, int* thickness, int* fill, int* lower, int* upper);
  // The strip is a non-const reference and may come back changed; a caller that still needs the
  // original rectangle must keep a copy.
  int linetestY(tbl::Rect16& strip, int* centre, int* thickness, int* fill, int* lower, int* upper);
  int GetHorLineFeat(tbl::Rect16& strip, int16_t* codes);
  int GetVerLineFeat(tbl::Rect16& strip, int16_t* codes);
  bool TestLineFeat(const int16_t* codes, int n, int* kind) const;
  // The strip is taken by value here, so whatever the line tests do to it stays inside the call.
  bool Test_and_AddHline(tbl::Rect16 strip, int x1, int y, int x2, int y2, _TYR_lineTable* start,
                         _TYR_lineTable* end, _TYR_lineTable* line, int tableY);
  bool Test_and_AddVline(tbl::Rect16 strip, int x, int y1, int x2, int y2, _TYR_lineTable* start,
                         _TYR_lineTable* end, _TYR_lineTable* line, int tableX);
  int ReTest_and_AddHline(tbl::Rect16 strip, int x1, int y1, int x2, int y2, _TYR_lineTable* start,
                          _TYR_lineTable* end, _TYR_lineTable* line, int offset);
  int ReTest_and_AddVline(tbl::Rect16 strip, int x1, int y1, int x2, int y2, _TYR_lineTable* start,
                          _TYR_lineTable* end, _TYR_lineTable* line, int offset);

  // --- candidates (TableCandidates.cpp, TableSlope.cpp) ---
  double get_slope(const TYR::ITYRRect& area);
  void brecog_sub(tbl::Rect16 rect, double* skew, const tbl::Box* boxes);

  // --- shaping, dashed lines, cells (TableShape*.cpp, TableDash.cpp, TableCell.cpp) ---
  void SeikeiTable(tbl::Rect16 rect, double* skew);
  int TestCross(const tbl::Skew& sk);
  void CutHline(_TYR_lineTable* v, int x, int y, _TYR_lineTable* h);
  void CutVline(_TYR_lineTable* h, int x, int y, _TYR_lineTable* v);
  void SearchAndReTestDashLine(int c, int s);
  void MakeCell(int e, int f, int c, int s);
  void AddLineUpperLower(int e, int f, int c, int s);
  void AddLineLeftRight(int e, int f, int c, int s);
  void AddNonLine(int e, int f, int c, int s);
  void AddNonLineLD(_TYR_lineTable* h, _TYR_lineTable* left, _TYR_lineTable* right, int c, int s, int e, int f);
  void AddNonLineRD(_TYR_lineTable* h, _TYR_lineTable* left, _TYR_lineTable* right, int c, int s, int e, int f);

  // --- cell labelling (TableCellLabel.cpp) ---
  enum { kLU, kLL, kRU, kRL };
  int GetDensity(int x, int y, int w, int h) const;
  // The corner is one of the enumerators above, numbered from 0, and the four wrappers below each
  // fix one: CheckKadoRU(b, w, h) is CheckKado(2, b, w, h). Reordering the enumerators is harmless
  // as long as callers use the names.
  int CheckKado(int corner, const tbl::Box* b, int w, int h) const;
  int CheckKadoLU(const tbl::Box* b, int w, int h) const { return CheckKado(kLU, b, w, h); }
  int CheckKadoLL(const tbl::Box* b, int w, int h) const { return CheckKado(kLL, b, w, h); }
  int CheckKadoRU(const tbl::Box* b, int w, int h) const { return CheckKado(kRU, b, w, h); }
  int CheckKadoRL(const tbl::Box* b, int w, int h) const { return CheckKado(kRL, b, w, h); }
  tbl::Box* NormalCellLabel(ITYRLabel* label, const TYR_Cell* c, int tx, int ty);
  tbl::Box* FlatCellLabel(ITYRLabel* label, const TYR_Cell* c, int tx, int ty, int n);
  tbl::Box* TallCellLabel(ITYRLabel* label, const TYR_Cell* c, int tx, int ty, int n);
  tbl::Box* MergeBorderBox(bool vertical, ITYRLabel* label, tbl::Box* a, tbl::Box* b);
  static tbl::Box* RemoveLargeAndSmallBox(tbl::Box* chain);
  static tbl::Box* RemoveKorituLineBox(const TYR_Cell* c, tbl::Box* chain, const TYR_AloneLine* alone, int count,
                                       int tx, int ty);

  // Settings the stages read (public for the stages and the tests).
  int m_nResolution = 300;
  const TYR::tagTYR_IMAGE* m_pImage = nullptr;
  TYR_TABLECTL* m_pTable = nullptr;
  bool m_bRectChange = true;
  // The constructor sets nothing but the memory manager, so a new engine starts with these
  // in-class values. They are kept per engine, and a copied engine takes over the other's present
  // values.
  int m_nLineFill = 10;
  int m_nSolidFill = 95;
  int m_nHalfChar = 10;
  int m_nUpperBox = 170;
  int m_nStripLen = 57;
  int m_nLineDensity = 80;
  int m_nStripStep = 0;
  // The defaulted destructor does not release this pointer, so what AllocWork sets up has to be
  // given back through FreeWork, also when a stage throws.
  tbl::TableWork* m_pWork = nullptr;
  // The last two start values, 10000 and 0, match the cosine and sine that cell recognition falls
  // back on when no table is current.
  tbl::Skew m_skew{0, 0, 10000, 0};  // of the table being shaped

  // Zero-filled block from the engine's manager (raises on exhaustion).
  void* Alloc(size_t size);
  // Can be null if the constructor got no manager from GetMemory either; Alloc covers that case
  // with calloc, so stages should take blocks through Alloc.
  IMem* Mem() const { return m_pMem; }
  int get_charsize(const tbl::Box* boxes);

 private:
  void brecog3(const TYR::ITYRRect& area);
  void ColumnSeparators(tbl::BoxSet& boxes);
  void AllocWork();
  tbl::Box* PieceCellLabel(bool vertical, ITYRLabel* label, const TYR_Cell* c, int tx, int ty, int n);
  void FreeWork();

  // shaping internals
  void ProcRestNull(tbl::Rect16 rect, const tbl::Skew& sk);
  bool RemoveWeakLines();
  void JoinSegments();
  void SnapEnds(bool vertical, const tbl::Skew& sk);
  void ReTestLine(bool vertical, int index, const tbl::Skew& sk, _TYR_lineTable* line);
  void CutLine(bool vertical, _TYR_lineTable* cross, int x, int y, _TYR_lineTable* line);
  void Call_CutLine(bool vertical, _TYR_lineTable* cross, _TYR_lineTable* line);
  bool DuplicateOrOpen(bool vertical, int lineIndex, _TYR_lineTable* cross);
  void RemoveLine(bool vertical, int index);
  void KeepInside();
  // dashed lines
  void ReTestDash(bool vertical, _TYR_lineTable* line, int c, int s);
  void ReTestDashSub(bool vertical, _TYR_lineTable* line, _TYR_lineTable* from, _TYR_lineTable* to, int x0,
                     int y0, int x1, int y1);
  // cells
  // appended lines
  int CutCrossHline(_TYR_lineTable* h, int x, _TYR_lineTable* v);
  // Returns a bool where CutCrossHline returns an int, so the two results cannot be tested in the
  // same way.
  bool CutCrossVline(_TYR_lineTable* v, int y, _TYR_lineTable* h);
  void CutCellV(int x, int top, int bottom);
  void CutCellH(int y, int left, int right);
  int AppendLine(int x1, int y1, int x2, int y2, int kind);
  // line tests
  int LineTest(bool vertical, tbl::Rect16& strip, int* centre, int* thickness, int* fill, int* lower, int* upper);
  int LineFeat(bool vertical, tbl::Rect16& strip, int16_t* codes);
  bool TestAndAdd(bool vertical, tbl::Rect16 strip, int a1, int c, int a2, _TYR_lineTable* start,
                  _TYR_lineTable* end, _TYR_lineTable* line, int tableOrigin);
  int ReTestAndAdd(bool vertical, tbl::Rect16 strip, int x1, int y1, int x2, int y2, _TYR_lineTable* start,
                   _TYR_lineTable* end, _TYR_lineTable* line, int offset);
  void AddLine(bool vertical, _TYR_lineTable* line, int x1, int y1, int x2, int y2, _TYR_lineTable* start,
               _TYR_lineTable* end, int thickness, int kind);
  void RemoveCoveredAlone(bool vertical, int a, int b, int pos, int n1, int n2);

  // Borrowed, never freed here: the manager must outlive the engine, which Create also places on
  // the manager it is given.
  IMem* m_pMem;
};
