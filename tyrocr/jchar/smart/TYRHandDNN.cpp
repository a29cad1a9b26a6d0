// TYRHandDNN: RecogNum by the digit network.
#include "jchar/smart/TYRHandDNN.h"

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
