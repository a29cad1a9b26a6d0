// TYRHandDNN: RecogNum by the digit network.
#include "jchar/smart/TYRHandDNN.h"

#include <algorithm>
#include <memory>

#include "engine/TYREngineCreator.h"
#include "velko/core/TYRException.h"
#include "velko/debug/ITYRDebug.h"

TYRHandDNN::TYRHandDNN(TYRDicCore* core, const void* weights, size_t size, ICandFactory* factory)
    : TYRHand(core, factory), m_reader(weights, size) {}

TYRHandDNN::~TYRHandDNN() = default;

TYR::tagITYRCandInf* TYRHandDNN::RecogNum(const TYR::ITYRRect& rect) {
  if (!TYRIsAVX()) {
    if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("AVX is not supported, go to TYRHand::RecogNum()\n");
    return TYRHand::RecogNum(rect);
  }
  if (ITYRDebug* log = TYRLoggerAbove(1)) log->FLog("execute TYRHandDNN::RecogNum()\n");
  const int32_t previous = m_pCore->SetClass(kDigitClass);
  try {
    TYR::tagITYRCandInf* record = m_reader.Read(m_image, Clip(&rect), m_pFactory);
    m_pCore->SetClass(static_cast<unsigned>(previous));
    return record;
  } catch (...) {
    m_pCore->SetClass(static_cast<unsigned>(previous));
    throw;
  }
}

// The network's scores are probabilities, and it is sure of a piece of a
// digit much as of a whole one: the first value (1000 plus 2000 times the
// doubt in the first digit) sits near 1000 for both, and the merge test
// could not tell them apart. The second digit's probability tells more: the
// value is 1000 plus 2000 times it (4000 minus the second's value), on the
// first value's scale, lower where the reading is clearer.
int TYRHandDNN::FirstValue(const _OUTBOX& box, bool* missing) {
  if (!TYRIsAVX() || !m_pCore->IsMode(kDigitClass)) return TYRHand::FirstValue(box, missing);
  const TYR::ITYRRect r(box.x0, box.y0, box.x1 + 1, box.y1 + 1);
  std::unique_ptr<TYR::tagITYRCandInf> one(RecogOne(&r));
  *missing = one == nullptr;
  if (one == nullptr) return 0;
  const char16_t second = static_cast<char16_t>(one->cand[1].code);
  return second >= u'0' && second <= u'9' ? 4000 - one->cand[1].value : one->cand[0].value;
}

// The network reads a piece of a digit about as clearly as a whole one, and
// two neighbouring digits squeezed into one square often no worse than the
// mean of the two: on digits written close together the mean joined far more
// pairs of digits than pieces. The union must read more clearly than the
// clearer of the two.
bool TYRHandDNN::UnionReadsBetter(int va, int vb, int vu) const {
  if (!TYRIsAVX() || !m_pCore->IsMode(kDigitClass)) return TYRHand::UnionReadsBetter(va, vb, vu);
  return vu < std::min(va, vb);
}
