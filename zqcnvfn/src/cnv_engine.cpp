// The real engine behind the driver's engine interface: the engine's
// virtual operations and its exported candidate conversions.
#include "cnv_engine.h"

#include <atomic>

#include "engine/TYREngine.h"
#include "engine/TYRFlat.h"
#include "engine/TYRFlatRecords.h"
#include "jchar/table/TYRTableRecords.h"
#include "preproc/pdf/PdfPreProc.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/ITYRImage.h"

namespace zqcnv {
namespace {

IEngineBase* Base(TYR::TYREngine* engine) { return static_cast<IEngineBase*>(engine); }

// The estimate reads the engine's own list form of the chain.
int Estimate(TYR::TYREngine* engine, _TYR_CandInf* chain, _TYR_RECT* rect, bool horizontal, bool cell) {
  if (engine == nullptr || rect == nullptr) return TYR_ERR_ARGUMENT;
  TYR::tagITYRCandInf* list = nullptr;
  try {
    list = ::CreateCandInfListA(engine, chain, true);
    Base(engine)->CalcFontSize(list, TYR::ITYRRect(rect), horizontal, cell);
  } catch (const TYR::ITYRException& e) {
    if (list != nullptr) engine->FreeCandInf(list);
    return e.No();
  }
  if (list != nullptr) engine->FreeCandInf(list);
  return TYR_OK;
}

thread_local ITYRImage* t_background = nullptr;

class RealEngine final : public ICnvEngine {
 public:
  TYR::tagITYRCandInf* CreateCandInfList(TYR::TYREngine* engine, _TYR_CandInfW* chain) override {
    return chain == nullptr ? nullptr : ::CreateCandInfList(engine, chain);
  }
  _TYR_CandInf* CreateCandInfListA(const TYR::tagITYRCandInf* list, bool keepCodes) override {
    return list == nullptr ? nullptr : ::CreateCandInfListA(list, keepCodes);
  }
  void FreeCandInf(TYR::TYREngine* engine, TYR::tagITYRCandInf* list) override {
    if (engine != nullptr && list != nullptr) engine->FreeCandInf(list);
  }
  void FreeCand(TYR::TYREngine* engine, _TYR_CandInf* chain) override { ::TYRFreeCand(engine, chain); }
  int CalcFontSizeA(TYR::TYREngine* engine, _TYR_CandInf* chain, _TYR_RECT* rect, bool horizontal) override {
    return Estimate(engine, chain, rect, horizontal, false);
  }
  int CalcCellFontSizeA(TYR::TYREngine* engine, _TYR_CandInf* chain, _TYR_RECT* rect, bool horizontal) override {
    return Estimate(engine, chain, rect, horizontal, true);
  }
  int GetFontSize(TYR::TYREngine* engine, int* size, int* charSpacing, int* lineSpacing) override {
    if (engine == nullptr) return TYR_ERR_ARGUMENT;
    Base(engine)->GetFontSize(size, charSpacing, lineSpacing);
    return TYR_OK;
  }
  int SetLayoutMode(TYR::TYREngine* engine, int mode) override {
    return engine->SetLayoutMode(static_cast<tagTYRLayoutMode>(mode));
  }
  void RecogLayout(TYR::TYREngine* engine, const TYR::ITYRRect& area, TYR::tagTYRRegn** out) override {
    engine->RecogLayout(area, out);
  }
  void FreeRegion(TYR::TYREngine* engine, TYR::tagTYRRegn* list) override { engine->FreeRegion(list); }
  TYR::tagITYRCandInf* RecogPartImage(TYR::TYREngine* engine, const TYR::ITYRRect* region, bool horizontal) override {
    return engine->RecogPartImage(region, horizontal, nullptr);
  }
  TYR_TABLECTL* RecogTblStructure(TYR::TYREngine* engine, const TYR::ITYRRect* region) override {
    return engine->RecogTblStructure(region);
  }
  TYR::tagITYRCandInf* RecogCell(TYR::TYREngine* engine, TYR_Cell* cell, bool flag) override {
    return engine->RecogCell(cell, flag);
  }
  void FreeTblInf(TYR::TYREngine* engine, TYR_TABLECTL* table) override { engine->FreeTblInf(table); }

  // Backgrounds are estimated on an image object of the driver's own, made
  // with the engine's memory: the page the caller gave the engine stays as
  // it was. The object lives on the thread from one call to the next.
  int SetOriginalImage(TYR::TYREngine* engine, BITMAPINFOHEADER* image, int xDpi, int yDpi) override {
    if (engine == nullptr) return 9;
    delete t_background;
    t_background = nullptr;
    if (image == nullptr) return 0;
    if (xDpi <= 0 || yDpi <= 0) return 2;
    if (image->biXPelsPerMeter <= 0) image->biXPelsPerMeter = static_cast<int32_t>((xDpi * 10000LL + 127) / 254);
    if (image->biYPelsPerMeter <= 0) image->biYPelsPerMeter = static_cast<int32_t>((yDpi * 10000LL + 127) / 254);
    try {
      t_background = ITYRImage::Create(Base(engine)->GetMemory(), ITYRImage::RESIZED, nullptr, true);
      if (t_background != nullptr) t_background->SetDIB(image, nullptr, false);
    } catch (...) {
      delete t_background;
      t_background = nullptr;
      return 1;
    }
    return t_background != nullptr ? 0 : 1;
  }
  BITMAPINFOHEADER* GetBgndImage(TYR::TYREngine* engine, const _TYR_RECT* rect) override {
    if (engine == nullptr || rect == nullptr || t_background == nullptr) return nullptr;
    const TYR::ITYRRect area(rect);
    return t_background->GetBkGroundImage(&area);
  }
  void PdfPreProc(TYR::TYREngine* engine, BITMAPINFOHEADER* page, _APL_REGN* regions,
                  _TYR_MONO_IMAGE_DATA** masks) override {
    if (engine == nullptr) throw TYRException(TYR_ERR_ARGUMENT);
    ::TYRPdfPreProc0(Base(engine)->GetMemory(), page, regions, masks);
  }
  void FreeRegionImage(_APL_REGN* regions, _TYR_MONO_IMAGE_DATA* masks) override {
    ::TYRFreeRegionImage0(regions, masks);
  }
  void FreeMemory(void* block) override { ::TYR2MemFree(block); }
};

RealEngine g_real;
std::atomic<ICnvEngine*> g_current{nullptr};

}  // namespace

ICnvEngine& CnvEngine() {
  ICnvEngine* e = g_current.load();
  return e != nullptr ? *e : g_real;
}

void SetCnvEngine(ICnvEngine* engine) { g_current.store(engine); }

}  // namespace zqcnv
