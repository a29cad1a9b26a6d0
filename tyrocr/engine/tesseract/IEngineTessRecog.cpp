// Recognition of the Tesseract engine: a block, a line or one character of
// the page through Tesseract, and the conversion of its result into a chain
// of candidate records in the caller's coordinates.
#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <optional>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include "engine/EngineFaults.h"
#include "engine/ResultXML.h"
#include "engine/tesseract/IEngineTess.h"
#include "engine/tesseract/TessCandConv.h"
#include "velko/cand/ICandFactory.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/TYRRect.h"
#include "velko/image/ITYRImage.h"

namespace {
struct Monitor {
  tesseract::ETEXT_DESC desc;
  TYRProgressCallback progress = nullptr;
};

bool CancelByCallback(void* self, int) {
  auto* m = static_cast<Monitor*>(self);
  return m->progress(m->desc.progress, 0, nullptr) == 0;
}

// Tesseract's OpenMP regions run on the calling thread alone while one
// lives: the thread's largest number of active parallel levels is 0 (a
// setting of the calling thread only). The OpenMP run-time is the one
// Tesseract brought into the process; without one nothing changes.
class OneOpenMpThread {
 public:
  OneOpenMpThread() {
    get_ = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "omp_get_max_active_levels"));
    set_ = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (get_ == nullptr || set_ == nullptr) return;
    saved_ = get_();
    set_(0);
  }
  ~OneOpenMpThread() {
    if (set_ != nullptr && get_ != nullptr) set_(saved_);
  }
  OneOpenMpThread(const OneOpenMpThread&) = delete;
  OneOpenMpThread& operator=(const OneOpenMpThread&) = delete;

 private:
  int (*get_)() = nullptr;
  void (*set_)(int) = nullptr;
  int saved_ = 1;
};

// The rectangle of the whole enlarged page, or the given one clipped to the
// page and mapped onto the enlarged page.
TYRRect PageArea(ITYRImage10* image, const TYR::ITYRRect* rect) {
  TYRRect area(0, 0, image->Width(), image->Height());
  if (rect != nullptr) {
    const int l = std::max(rect->Left(), 0), t = std::max(rect->Top(), 0);
    const int r = std::min(rect->Right(), image->Width()), b = std::min(rect->Bottom(), image->Height());
    area.Set2(l, t, r, b);
  }
  return area;
}
}  // namespace

void IEngineTess::RecognizeMonitored(TYRProgressCallback progress) {
  std::optional<OneOpenMpThread> oneThread;
  if (m_bOneThread) oneThread.emplace();
  if (progress == nullptr) {
    if (m_pTess->Recognize(nullptr) < 0) throw TYRException(516, u"TessErr::RecogPartImage", __FILE__, __LINE__);
    return;
  }
  Monitor monitor;
  monitor.progress = progress;
  monitor.desc.cancel = &CancelByCallback;
  monitor.desc.cancel_this = &monitor;
  if (m_pTess->Recognize(&monitor.desc) < 0)
    throw TYRException(monitor.desc.ocr_alive == 1 ? 519 : 516, u"TessErr::RecogPartImage", __FILE__, __LINE__);
}

TYR::tagITYRCandInf* IEngineTess::RecogRect(const TYR::ITYRRect* rect, int pageSegMode, ITYRImage10* image) {
  return engine::ReportingFaults([&] {
    TYRRect area = PageArea(image, rect);
    image->FromOrg(&area);
    SetPixImage(pageSegMode);
    m_pTess->SetRectangle(area.Left(), area.Top(), area.Width(), area.Height());
    RecognizeMonitored(nullptr);
    TYR::tagITYRCandInf* chain = ConvTessToTyr();
    try {
      image->ToOrg(static_cast<ITYRCandInfBase*>(static_cast<_TYRCandInf*>(chain)));
      // The colour of the text under the first record.
      const bool reverse = image->IsReverseRect(*chain);
      unsigned colour = 0;
      if (GetColorFromRect(this, chain, &colour, 0) == -1) colour = reverse ? 0xFFFFFFu : 0u;
      chain->clr = static_cast<int32_t>(SnapColor(colour, reverse));
    } catch (...) {
      TYR2FreeCandInf(chain);
      throw;
    }
    return chain;
  });
}

TYR::tagITYRCandInf* IEngineTess::RecogPartImage(const TYR::ITYRRect* rect, bool horizontal,
                                                 TYRProgressCallback progress) {
  ITYRImage10* image = CheckImage(u"image is not initialized(IEngineTess::RecogPartImage)",
                                  u"image is not Set(IEngineTess::RecogPartImage)");
  const TYRRect area = PageArea(image, rect);
  if (area.Width() <= 0 || area.Height() <= 0) throw TYRException(2, u"IEngineTess::RecogPartImage", __FILE__, __LINE__);
  return engine::ReportingFaults([&]() -> TYR::tagITYRCandInf* {
    TYRRect onPage = area;
    image->FromOrg(&onPage);
    try {
      SetPixImage(tesseract::PSM_SINGLE_BLOCK);
      m_pTess->SetRectangle(onPage.Left(), onPage.Top(), onPage.Width(), onPage.Height());
      RecognizeMonitored(progress);
    } catch (const TYRWarning&) {
      return nullptr;
    }
    const int gradient = static_cast<int>(Gradient() * 10000.0);
    TYR::tagITYRCandInf* chain = ConvTessToTyr();
    try {
      image->ToOrg(static_cast<ITYRCandInfBase*>(static_cast<_TYRCandInf*>(chain)));
      chain = SetAttribute(static_cast<_TYRCandInf*>(chain), area, false, horizontal, gradient);
      WriteResult(chain);
    } catch (...) {
      TYR2FreeCandInf(chain);
      throw;
    }
    return chain;
  });
}

void IEngineTess::WriteResult(TYR::tagITYRCandInf* chain) {
  if (m_pResultXML == nullptr || !m_pResultXML->IsReady()) return;
  for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) {
    try {
      m_pResultXML->Put(r);
    } catch (const TYRException&) {
    }
  }
}

TYR::tagITYRCandInf* IEngineTess::RecogOne(const TYR::ITYRRect* rect) {
  ITYRImage10* image = CheckImage(u"image is not inited(IEngineTess::RecogOne)", u"image is not Set(IEngineTess::RecogOne)");
  return RecogRect(rect, tesseract::PSM_SINGLE_CHAR, image);
}

TYR::tagITYRCandInf* IEngineTess::RecogLine(const TYR::ITYRRect* rect, bool) {
  ITYRImage10* image =
      CheckImage(u"image is not inited(IEngineTess::RecogLine)", u"image is not Set(IEngineTess::RecogLine)");
  return RecogRect(rect, tesseract::PSM_SINGLE_LINE, image);
}

double IEngineTess::Gradient() {
  // This Tesseract has no slope of a block's lines: it is the mean slope of
  // the baselines of the first block's lines, weighted by their length.
  std::unique_ptr<tesseract::ResultIterator> it(m_pTess->GetIterator());
  if (!it || it->Empty(tesseract::RIL_BLOCK)) return 0.0;
  double rise = 0, run = 0;
  do {
    int x1, y1, x2, y2;
    if (it->Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2) && x2 > x1) {
      rise += y2 - y1;
      run += x2 - x1;
    }
  } while (!it->IsAtFinalElement(tesseract::RIL_BLOCK, tesseract::RIL_TEXTLINE) &&
           it->Next(tesseract::RIL_TEXTLINE));
  return run > 0 ? rise / run : 0.0;
}

TYR::tagITYRCandInf* IEngineTess::ConvTessToTyr() {
  std::unique_ptr<tesseract::ResultIterator> it(m_pTess->GetIterator());
  if (!it || it->Empty(tesseract::RIL_BLOCK))
    throw TYRWarning(514, u"no char recog result(IEngineTess::ConvTessToTyr)", __FILE__, __LINE__);
  TYR::tagITYRCandInf* head = nullptr;
  TYR::tagITYRCandInf* tail = nullptr;
  const auto append = [&](TYR::tagITYRCandInf* first, TYR::tagITYRCandInf* last) {
    if (tail == nullptr)
      head = first;
    else
      tess::LinkRecords(tail, first);
    tail = last;
  };
  ICandFactory* factory = GetCandFactory();
  try {
    do {
      if (it->Empty(tesseract::RIL_WORD)) continue;
      const bool endsLine = it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD);
      const bool endsBlock = it->IsAtFinalElement(tesseract::RIL_BLOCK, tesseract::RIL_WORD);
      bool bold = false, italic = false, underlined = false, mono = false, serif = false, smallcaps = false;
      int points = 0, fontId = 0;
      it->WordFontAttributes(&bold, &italic, &underlined, &mono, &serif, &smallcaps, &points, &fontId);
      const int32_t attributes = (bold ? 0x1 : 0) | (italic ? 0x2 : 0) | (underlined ? 0x4 : 0) | (smallcaps ? 0x40 : 0);
      do {
        tess::Symbol symbol;
        symbol.attributes = attributes;
        if (!it->BoundingBox(tesseract::RIL_SYMBOL, &symbol.left, &symbol.top, &symbol.right, &symbol.bottom))
          continue;
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!text || text[0] == 0) continue;
        symbol.code = tess::FirstCode(text.get());
        symbol.value = tess::ChoiceValue(it->Confidence(tesseract::RIL_SYMBOL));
        tesseract::ChoiceIterator choices(*it);
        do {
          const char* c = choices.GetUTF8Text();
          const uint16_t code = tess::FirstCode(c);
          if (code == 0 || code == u' ') continue;
          symbol.choices.push_back({code, tess::ChoiceValue(choices.Confidence())});
        } while (symbol.choices.size() < tess::kMaxChoices && choices.Next());
        tess::FilterChoices(symbol);
        tess::PutTopChoiceFirst(symbol);
        TYR::tagITYRCandInf* last = nullptr;
        if (TYR::tagITYRCandInf* first = tess::MakeCandRecords(factory, symbol, &last)) append(first, last);
      } while (!it->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) && it->Next(tesseract::RIL_SYMBOL));
      if (!endsBlock) {
        TYR::tagITYRCandInf* sep = factory->Create(endsLine ? u'\n' : u' ');
        append(sep, sep);
      }
    } while (it->Next(tesseract::RIL_WORD));
  } catch (...) {
    TYR2FreeCandInf(head);
    throw;
  }
  if (head == nullptr) throw TYRWarning(514, u"no char recog result(IEngineTess::ConvTessToTyr)", __FILE__, __LINE__);
  return head;
}
