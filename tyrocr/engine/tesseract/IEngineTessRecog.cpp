// Recognition of the Tesseract engine: a block, a line or one character of
// the page through Tesseract, and the conversion of its result into a chain
// of candidate records in the caller's coordinates.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/EngineFaults.h"
#include "engine/ResultXML.h"
#include "engine/tesseract/IEngineTess.h"
#include "engine/tesseract/TessBridge.h"
#include "engine/tesseract/TessCandConv.h"
#include "velko/cand/ICandFactory.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/TYRRect.h"
#include "velko/image/ITYRImage.h"

namespace {
// Tesseract passes back one untyped pointer, which here is the caller's function itself, cast by
// RecognizeMonitored. A callback answer of 0 becomes true, which cancels the recognition.
bool CancelByCallback(void* progress, int percent) {
  return reinterpret_cast<TYRProgressCallback>(progress)(percent, 0, nullptr) == 0;
}

// The rectangle of the whole enlarged page, or the given one clipped to the
// page and mapped onto the enlarged page.
TYRRect PageArea(ITYRImage10* image, const TYR::ITYRRect* rect) {
  // The result is still in the caller's page coordinates; the callers apply FromOrg themselves. On
  // a page of 600 by 800, a rectangle from (-5, 10) to (700, 90) becomes (0, 10) to (600, 90).
  TYRRect area(0, 0, image->Width(), image->Height());
  if (rect != nullptr) {
    const int l = std::max(rect->Left(), 0), t = std::max(rect->Top(), 0);
    const int r = std::min(rect->Right(), image->Width()), b = std::min(rect->Bottom(), image->Height());
    area.Set2(l, t, r, b);
  }
  return area;
}
}  // namespace

// The page and the rectangle must already be set, since m_pTess is used here without the loading
// check of Tess().
void IEngineTess::RecognizeMonitored(TYRProgressCallback progress) {
  int alive = 0;
  if (progress == nullptr) {
    if (m_pTess->Recognize(m_bOneThread, nullptr, nullptr, &alive) < 0)
      throw TYRException(516, u"TessErr::RecogPartImage", __FILE__, __LINE__);
    return;
  }
  // A negative result is a failure, and alive tells two kinds apart: 1 gives code 519, any other
  // value 516. Without a callback the code is 516 in both cases.
  if (m_pTess->Recognize(m_bOneThread, &CancelByCallback, reinterpret_cast<void*>(progress), &alive) < 0)
    throw TYRException(alive == 1 ? 519 : 516, u"TessErr::RecogPartImage", __FILE__, __LINE__);
}

TYR::tagITYRCandInf* IEngineTess::RecogRect(const TYR::ITYRRect* rect, int pageSegMode, ITYRImage10* image) {
  return engine::ReportingFaults([&] {
    TYRRect area = PageArea(image, rect);
    image->FromOrg(&area);
    SetPixImage(pageSegMode);
    // The rectangle is set after the page, because Tesseract goes back to the full image when it
    // is given one. It is in enlarged-page coordinates, hence FromOrg above.
    m_pTess->SetRectangle(area.Left(), area.Top(), area.Width(), area.Height());
    RecognizeMonitored(nullptr);
    TYR::tagITYRCandInf* chain = ConvTessToTyr();
    // From here the chain belongs to this function until it is returned, so a failure in the
    // colour work has to free it.
    try {
      // The records go back to the caller's coordinates before their rectangles are used to look
      // up the colour. The chain is not null here, as ConvTessToTyr throws when it has no record.
      image->ToOrg(static_cast<ITYRCandInfBase*>(static_cast<_TYRCandInf*>(chain)));
      // The colour of the text under the first record.
      const bool reverse = image->IsReverseRect(*chain);
      unsigned colour = 0;
      // When no colour can be measured, white is taken for reversed text and black otherwise.
      if (!ColourInRect(this, chain, &colour, 0)) colour = reverse ? 0xFFFFFFu : 0u;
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
  // This rectangle stays in the caller's coordinates for SetAttribute, while a copy is mapped for
  // Tesseract. One that lies wholly off the page, such as 650 to 700 on a width of 600, is refused
  // with code 2.
  const TYRRect area = PageArea(image, rect);
  if (area.Width() <= 0 || area.Height() <= 0) throw TYRException(2, u"IEngineTess::RecogPartImage", __FILE__, __LINE__);
  return engine::ReportingFaults([&]() -> TYR::tagITYRCandInf* {
    TYRRect onPage = area;
    image->FromOrg(&onPage);
    try {
      SetPixImage(tess::kPsmSingleBlock);
      m_pTess->SetRectangle(onPage.Left(), onPage.Top(), onPage.Width(), onPage.Height());
      RecognizeMonitored(progress);
    } catch (const TYRWarning&) {
      // A warning raised while preparing or recognising gives null. The warning 514 of
      // ConvTessToTyr is raised outside this try and is not turned into null here.
      return nullptr;
    }
    // The slope is passed on as a whole number of ten-thousandths, with the rest cut off: 0.01235
    // becomes 123.
    const int gradient = static_cast<int>(Gradient() * 10000.0);
    TYR::tagITYRCandInf* chain = ConvTessToTyr();
    try {
      image->ToOrg(static_cast<ITYRCandInfBase*>(static_cast<_TYRCandInf*>(chain)));
      // SetAttribute may return another first record, so the result is stored in chain, which is
      // also what the handler below frees.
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
      // A record that cannot be written is skipped and the rest still go out, so a fault in the
      // result file does not cost the caller the recognised text.
      m_pResultXML->Put(r);
    } catch (const TYRException&) {
    }
  }
}

// A null rectangle reads the whole page. Unlike RecogPartImage, this and RecogLine do not write to
// the result file.
TYR::tagITYRCandInf* IEngineTess::RecogOne(const TYR::ITYRRect* rect) {
  ITYRImage10* image = CheckImage(u"image is not inited(IEngineTess::RecogOne)", u"image is not Set(IEngineTess::RecogOne)");
  return RecogRect(rect, tess::kPsmSingleChar, image);
}

// The direction argument is ignored, as Tesseract is run on horizontal text only.
TYR::tagITYRCandInf* IEngineTess::RecogLine(const TYR::ITYRRect* rect, bool) {
  ITYRImage10* image =
      CheckImage(u"image is not inited(IEngineTess::RecogLine)", u"image is not Set(IEngineTess::RecogLine)");
  return RecogRect(rect, tess::kPsmSingleLine, image);
}

double IEngineTess::Gradient() {
  // This Tesseract has no slope of a block's lines: it is the mean slope of
  // the baselines of the first block's lines, weighted by their length.
  return m_pTess->Gradient();
}

TYR::tagITYRCandInf* IEngineTess::ConvTessToTyr() {
  std::vector<tess::Word> words;
  if (!m_pTess->Words(&words))
    throw TYRWarning(514, u"no char recog result(IEngineTess::ConvTessToTyr)", __FILE__, __LINE__);
  TYR::tagITYRCandInf* head = nullptr;
  TYR::tagITYRCandInf* tail = nullptr;
  // One symbol can yield several linked records, so both ends are passed: the first is joined to
  // the old tail and the last becomes the new one.
  const auto append = [&](TYR::tagITYRCandInf* first, TYR::tagITYRCandInf* last) {
    if (tail == nullptr)
      head = first;
    else
      tess::LinkRecords(tail, first);
    tail = last;
  };
  ICandFactory* factory = GetCandFactory();
  try {
    for (const tess::Word& word : words) {
      for (const tess::RawSymbol& raw : word.symbols) {
        tess::Symbol symbol;
        symbol.attributes = word.attributes;
        symbol.left = raw.left, symbol.top = raw.top, symbol.right = raw.right, symbol.bottom = raw.bottom;
        symbol.code = tess::FirstCode(raw.text.c_str());
        symbol.value = tess::ChoiceValue(raw.confidence);
        for (const tess::RawChoice& c : raw.choices) {
          const uint16_t code = tess::FirstCode(c.text.c_str());
          // Choices without a code and spaces are dropped before the limit is checked, so they do
          // not use up places among the kMaxChoices kept.
          if (code == 0 || code == u' ') continue;
          symbol.choices.push_back({code, tess::ChoiceValue(c.confidence)});
          if (symbol.choices.size() >= tess::kMaxChoices) break;
        }
        tess::FilterChoices(symbol);
        tess::PutTopChoiceFirst(symbol);
        TYR::tagITYRCandInf* last = nullptr;
        // A symbol for which no record is made is left out, and the chain simply goes on with the
        // next one.
        if (TYR::tagITYRCandInf* first = tess::MakeCandRecords(factory, symbol, &last)) append(first, last);
      }
      // Separators are records of their own: a line "ab cd" that ends its block gives a, b, space,
      // c, d. The last word of a block gets none, not even a line break before a following block.
      if (!word.endsBlock) {
        TYR::tagITYRCandInf* sep = factory->Create(word.endsLine ? u'\n' : u' ');
        append(sep, sep);
      }
    }
  } catch (...) {
    // Only records already appended hang on head, and they are freed here because the caller never
    // receives the chain.
    TYR2FreeCandInf(head);
    throw;
  }
  // Words were found but none left a record, for instance a single word that ends its block and
  // whose symbols were all left out. Callers can therefore rely on a chain that is not null.
  if (head == nullptr) throw TYRWarning(514, u"no char recog result(IEngineTess::ConvTessToTyr)", __FILE__, __LINE__);
  return head;
}
