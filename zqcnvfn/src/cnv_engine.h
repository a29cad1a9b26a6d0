// What the driver asks of the OCR engine, in one place. The real form
// calls the engine library; tests install a fake that counts what it
// hands out and what comes back. Every engine result the driver takes
// passes through here, so the pairing of each result with its free is
// visible in one interface.
#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "zq/apl_regn.h"
#include "zq/tyr_candinf.h"
#include "zq/tyr_mono_image.h"
#include "zqcnvfn/zqcnvfn.h"

struct TYR_Cell;
struct TYR_TABLECTL;
namespace TYR {
class ITYRRect;
class tagITYRCandInf;
}  // namespace TYR

namespace zqcnv {

class ICnvEngine {
 public:
  virtual ~ICnvEngine() = default;

  // Candidate conversions of the region records.
  // An engine list with the content of a UTF-16 chain (null for null).
  virtual TYR::tagITYRCandInf* CreateCandInfList(TYR::TYREngine* engine, _TYR_CandInfW* chain) = 0;
  // A Shift-JIS chain in global memory with the list's content (null for null).
  virtual _TYR_CandInf* CreateCandInfListA(const TYR::tagITYRCandInf* list, bool keepCodes) = 0;
  // Frees an engine list.
  virtual void FreeCandInf(TYR::TYREngine* engine, TYR::tagITYRCandInf* list) = 0;
  // Frees a chain made by CreateCandInfListA; nothing for a null engine.
  virtual void FreeCand(TYR::TYREngine* engine, _TYR_CandInf* chain) = 0;
  // Font-size estimates of a text region or a cell: 0, 2 for a null
  // engine, or the code of the engine's failure.
  virtual int CalcFontSizeA(TYR::TYREngine* engine, _TYR_CandInf* chain, _TYR_RECT* rect, bool horizontal) = 0;
  virtual int CalcCellFontSizeA(TYR::TYREngine* engine, _TYR_CandInf* chain, _TYR_RECT* rect, bool horizontal) = 0;
  // The three values of the last estimate (size in tenths of a point,
  // character and line spacing in pixels) into the outputs that are set.
  virtual int GetFontSize(TYR::TYREngine* engine, int* size, int* charSpacing, int* lineSpacing) = 0;

  // The recognition of the engine-driven conversion. Failures are thrown
  // as the engine's exceptions.
  virtual int SetLayoutMode(TYR::TYREngine* engine, int mode) = 0;
  virtual void RecogLayout(TYR::TYREngine* engine, const TYR::ITYRRect& area, TYR::tagTYRRegn** out) = 0;
  virtual void FreeRegion(TYR::TYREngine* engine, TYR::tagTYRRegn* list) = 0;
  virtual TYR::tagITYRCandInf* RecogPartImage(TYR::TYREngine* engine, const TYR::ITYRRect* region,
                                              bool horizontal) = 0;
  virtual TYR_TABLECTL* RecogTblStructure(TYR::TYREngine* engine, const TYR::ITYRRect* region) = 0;
  virtual TYR::tagITYRCandInf* RecogCell(TYR::TYREngine* engine, TYR_Cell* cell, bool flag) = 0;
  virtual void FreeTblInf(TYR::TYREngine* engine, TYR_TABLECTL* table) = 0;

  // The page preparation of the PDF back-end, all with the engine of the
  // page converting on the thread.
  // Gives the engine its page image for the background estimates (null
  // clears it): 0, 2 for resolutions out of range, 9 without an engine.
  virtual int SetOriginalImage(TYR::TYREngine* engine, BITMAPINFOHEADER* image, int xDpi, int yDpi) = 0;
  // The estimated page background of a rectangle as a packed DIB of the
  // image's depth from the engine's memory (free with FreeMemory), or null
  // when the engine made none. May throw the engine's exceptions.
  virtual BITMAPINFOHEADER* GetBgndImage(TYR::TYREngine* engine, const _TYR_RECT* rect) = 0;
  // Masks of the regions of a page of 1, 8 or 24 bits, with the region
  // areas of a page of 8 or 24 bits repainted with the background in place.
  // Throws the engine's exceptions, having freed what it made.
  virtual void PdfPreProc(TYR::TYREngine* engine, BITMAPINFOHEADER* page, _APL_REGN* regions,
                          _TYR_MONO_IMAGE_DATA** masks) = 0;
  // Frees every mask and the array made for a page of 8 or 24 bits.
  virtual void FreeRegionImage(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA* masks) = 0;
  // Frees a block of the engine's memory (backgrounds, a bi-level page's mask).
  virtual void FreeMemory(void* block) = 0;
};

// The engine in force for the process: the real one unless a test set
// another. SetCnvEngine(nullptr) restores the real one.
ICnvEngine& CnvEngine();
void SetCnvEngine(ICnvEngine* engine);

}  // namespace zqcnv
