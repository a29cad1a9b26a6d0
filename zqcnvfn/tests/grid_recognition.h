// A page recognised by the real engine into the driver's region records,
// as a conversion job's page step makes them: the layout, every text
// region and every table with its cells recognised through the engine's
// class interface, then the records built with the thread's page values
// set. Used by the grid rebuild's page test and its benchmark.
#pragma once
#include <vector>

#include "engine/TYREngine.h"
#include "jchar/layout/TYRRegn.h"
#include "jchar/table/TYRTableRecords.h"
#include "job_table.h"
#include "region_list.h"

namespace zqtest {

class RecognisedPage {
 public:
  // The engine has its page image; the area is the whole page.
  RecognisedPage(TYR::TYREngine* engine, int width, int height) : engine_(engine) {
    TYR::ITYRRect area(0, 0, width, height);
    try {
      engine_->RecogLayout(area, &regions_);
    } catch (...) {
      regions_ = nullptr;
    }
    for (TYR::tagTYRRegn* r = regions_; r != nullptr; r = r->next) {
      void* data = nullptr;
      try {
        if (r->kind == 0 || r->kind == 1) {
          data = engine_->RecogPartImage(r, r->kind == 0, nullptr);
        } else if (r->kind == 3) {
          TYR_TABLECTL* table = engine_->RecogTblStructure(r);
          data = table;
          ForEachCell(table, [&](TYR_Cell* cell) {
            cell->candidates = reinterpret_cast<_TYR_CandInfW*>(engine_->RecogCell(cell, true));
          });
        }
      } catch (...) {  // the region stays without a result
      }
      view_.push_back(zqcnv::ConvRegion{static_cast<_TYR_RECT>(*r), r->kind, data});
    }
  }
  ~RecognisedPage() {
    FreeRecords();
    size_t i = 0;
    for (TYR::tagTYRRegn* r = regions_; r != nullptr; r = r->next, ++i) {
      void* data = view_[i].data;
      if (data == nullptr) continue;
      if (r->kind == 3) {
        auto* table = static_cast<TYR_TABLECTL*>(data);
        ForEachCell(table, [&](TYR_Cell* cell) {
          engine_->FreeCandInf(reinterpret_cast<TYR::tagITYRCandInf*>(cell->candidates));
          cell->candidates = nullptr;
        });
        engine_->FreeTblInf(table);
      } else {
        engine_->FreeCandInf(static_cast<TYR::tagITYRCandInf*>(data));
      }
    }
    if (regions_ != nullptr) engine_->FreeRegion(regions_);
  }
  RecognisedPage(const RecognisedPage&) = delete;
  RecognisedPage& operator=(const RecognisedPage&) = delete;

  // The driver's records of the page (made once; the thread's page values
  // stay set until the page is destroyed, as during a page step).
  _APL_REGN* Records(int dpi) {
    if (records_ == nullptr) {
      zqcnv::SetThreadPage(engine_, zqcnv::kClassInterface);
      zqcnv::CharSettings settings{};
      if (zqcnv::MakeRegionListEx(&records_, view_, dpi, dpi, settings) != 0) FreeRecords();
    }
    return records_;
  }
  const std::vector<zqcnv::ConvRegion>& Regions() const { return view_; }

 private:
  template <typename Visit>
  static void ForEachCell(TYR_TABLECTL* table, Visit&& visit) {
    if (table == nullptr || table->hLines == nullptr) return;
    for (int l = 0; l < std::min<int>(table->hLines->count, kTYRMaxLines); ++l) {
      _TYR_lineTable* line = table->hLines->line[l];
      for (int s = 0; line != nullptr && s < std::min<int>(line->count, kTYRMaxSegments); ++s)
        if (line->seg[s] != nullptr && line->seg[s]->cell != nullptr) visit(line->seg[s]->cell);
    }
  }
  void FreeRecords() {
    if (records_ != nullptr) zqcnv::FreeRegionList(records_);
    records_ = nullptr;
    zqcnv::ClearThreadPage();
  }

  TYR::TYREngine* engine_;
  TYR::tagTYRRegn* regions_ = nullptr;
  std::vector<zqcnv::ConvRegion> view_;
  _APL_REGN* records_ = nullptr;
};

}  // namespace zqtest
