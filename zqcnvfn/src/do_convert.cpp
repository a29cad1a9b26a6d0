// TYRDoConvertCS: the whole recognition of a page area by the driver. The
// engine's layout analysis divides the area; every text region is
// recognised, every table's structure and cells, and so is the text the
// layout found inside a figure (a label in a flow chart's box); the page
// goes into the job; and every engine result is freed again, whatever
// happened.
#include <algorithm>
#include <new>
#include <vector>

#include "cnv_engine.h"
#include "jchar/layout/TYRRegn.h"
#include "jchar/table/TYRTableRecords.h"
#include "job_table.h"
#include "page_exec.h"
#include "velko/core/TYRException.h"

namespace zqcnv {
namespace {

// The engine's result for "no region in the area".
constexpr int kNoRegion = 0x100;
// The engine's kind of a figure: a drawing of lines on the paper.
constexpr int16_t kFigure = 4;

class Uncopyable {
 protected:
  Uncopyable() = default;
  ~Uncopyable() = default;

 public:
  Uncopyable(const Uncopyable&) = delete;
  Uncopyable& operator=(const Uncopyable&) = delete;
};

// Switches the engine's layout mode for its lifetime.
class LayMode : private Uncopyable {
 public:
  LayMode(TYR::TYREngine* engine, int mode) : m_engine(engine), m_previous(CnvEngine().SetLayoutMode(engine, mode)) {}
  virtual ~LayMode() {
    try {
      CnvEngine().SetLayoutMode(m_engine, m_previous);
    } catch (...) {  // a destructor lets nothing out
    }
  }

 private:
  TYR::TYREngine* m_engine;
  int m_previous;
};

// Owns the engine's results of one page: the region list and what was
// recognised for each region (a candidate list for text, a table structure
// whose cell boxes hold their candidate lists for a table).
class DoConv : private Uncopyable {
 public:
  DoConv(TYR::TYREngine* engine, const TYR::ITYRRect& area, bool ignoreNoRegion) : m_engine(engine) {
    ICnvEngine& e = CnvEngine();
    try {
      e.RecogLayout(engine, area, &m_regions);
    } catch (const TYR::ITYRException& ex) {
      if (!(ignoreNoRegion && ex.No() == kNoRegion)) throw;
      m_regions = nullptr;
    }
    try {
      for (TYR::tagTYRRegn* r = m_regions; r != nullptr; r = r->next) {
        m_order.push_back(r);
        m_inFigure.push_back(false);
        // A figure is a line drawing (a picture of tone has kind 2): the
        // text the layout nested in it is read as any other and placed
        // after it; the record builders keep what reads as printed words.
        if (r->kind != kFigure) continue;
        for (TYR::tagTYRRegn* c = r->child; c != nullptr; c = c->next)
          if (c->kind == 0 || c->kind == 1) m_order.push_back(c), m_inFigure.push_back(true);
      }
      Recognise();
    } catch (...) {
      Release();
      throw;
    }
  }

  virtual ~DoConv() { Release(); }

  // The regions with their results, as the record builders read them;
  // null when the area had none.
  const std::vector<ConvRegion>* Regions() {
    if (m_regions == nullptr) return nullptr;
    m_view.clear();
    for (size_t i = 0; i < m_order.size(); ++i)
      m_view.push_back(ConvRegion{static_cast<_TYR_RECT>(*m_order[i]), m_order[i]->kind,
                                  i < m_data.size() ? m_data[i] : nullptr, m_inFigure[i]});
    return &m_view;
  }

 private:
  void Recognise() {
    ICnvEngine& e = CnvEngine();
    TYR::TYREngine* engine = m_engine;
    for (TYR::tagTYRRegn* r : m_order) {
      m_data.push_back(nullptr);
      void*& data = m_data.back();
      if (r->kind == 0 || r->kind == 1) {
        Ordinary([&] { data = e.RecogPartImage(engine, r, r->kind == 0); });
      } else if (r->kind == 3) {
        TYR_TABLECTL* table = nullptr;
        Ordinary([&] { table = e.RecogTblStructure(engine, r); });
        data = table;
        if (table != nullptr) RecogCells(table);
      }
    }
  }

  // Frees the results (cell candidates before their table), then the
  // region list.
  void Release() {
    ICnvEngine& e = CnvEngine();
    for (size_t i = 0; i < m_data.size() && i < m_order.size(); ++i) {
      const TYR::tagTYRRegn* r = m_order[i];
      void*& data = m_data[i];
      if (data == nullptr) continue;
      try {
        if (r->kind == 3) {
          auto* table = static_cast<TYR_TABLECTL*>(data);
          ForEachCell(table, [&](TYR_Cell* cell) {
            e.FreeCandInf(m_engine, reinterpret_cast<TYR::tagITYRCandInf*>(cell->candidates));
            cell->candidates = nullptr;
          });
          e.FreeTblInf(m_engine, table);
        } else {
          e.FreeCandInf(m_engine, static_cast<TYR::tagITYRCandInf*>(data));
        }
      } catch (...) {  // the rest is still freed
      }
      data = nullptr;
    }
    if (m_regions != nullptr) {
      try {
        e.FreeRegion(m_engine, m_regions);
      } catch (...) {
      }
      m_regions = nullptr;
    }
    m_data.clear();
    m_order.clear();
    m_inFigure.clear();
  }

  // Runs one recognition; an ordinary engine failure leaves its result
  // null, the engine's 0x7FFFFFFF ends the page, and so does memory that
  // ran short (1): the page would go without that region's text.
  template <typename Call>
  static void Ordinary(Call&& call) {
    try {
      call();
    } catch (const TYR::ITYRException& ex) {
      if (ex.No() == 0x7FFFFFFF || ex.No() == ZQCNV_ERR_MEMORY) throw;
    }
  }

  // Every cell box hung from a segment of a horizontal ruled line.
  template <typename Visit>
  static void ForEachCell(TYR_TABLECTL* table, Visit&& visit) {
    const _TYR_lineList* h = table->hLines;
    if (h == nullptr) return;
    for (int l = 0; l < std::min<int>(h->count, kTYRMaxLines); ++l) {
      const _TYR_lineTable* line = h->line[l];
      if (line == nullptr) continue;
      for (int s = 0; s < std::min<int>(line->count, kTYRMaxSegments); ++s) {
        if (line->seg[s] != nullptr && line->seg[s]->cell != nullptr) visit(line->seg[s]->cell);
      }
    }
  }

  void RecogCells(TYR_TABLECTL* table) {
    ICnvEngine& e = CnvEngine();
    ForEachCell(table, [&](TYR_Cell* cell) {
      TYR::tagITYRCandInf* list = nullptr;
      Ordinary([&] { list = e.RecogCell(m_engine, cell, true); });
      cell->candidates = reinterpret_cast<_TYR_CandInfW*>(list);  // an engine list on this path
    });
  }

  TYR::TYREngine* m_engine;
  TYR::tagTYRRegn* m_regions = nullptr;
  // The regions in the order they are read and handed on, whether each is
  // text inside a figure, and what was recognised for each.
  std::vector<TYR::tagTYRRegn*> m_order;
  std::vector<bool> m_inFigure;
  std::vector<void*> m_data;
  std::vector<ConvRegion> m_view;
};

}  // namespace
}  // namespace zqcnv

extern "C" int TYRDoConvertCS(int handle, TYR::TYREngine* engine, const _TYR_RECT* area, int pageIndex,
                              bool ignoreNoRegion, int layoutMode, const BITMAPINFOHEADER* image) {
  using namespace zqcnv;
  if (engine == nullptr) return ZQCNV_ERR_ENGINE;  // no engine to switch or ask
  try {
    LayMode mode(engine, layoutMode);
    const _TYR_RECT a = area != nullptr ? *area : _TYR_RECT{0, 0, 0, 0};
    TYR::ITYRRect rect(a.x, a.y, a.x + a.width, a.y + a.height);
    DoConv results(engine, rect, ignoreNoRegion);
    ExecPage(handle, engine, image, nullptr, results.Regions(), pageIndex, kClassInterface);
    return 0;
  } catch (const TYR::ITYRException& e) {
    return e.No();
  } catch (const TYR::ITYRCnvException& e) {
    return e.No();
  } catch (const std::bad_alloc&) {
    return ZQCNV_ERR_MEMORY;
  } catch (...) {  // nothing leaves the library
    return ZQCNV_ERR_FOREIGN;
  }
}
