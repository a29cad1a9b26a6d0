// TYRHandDNN: the hand-written recognizer whose RecogNum reads the digit
// with the digit network (where the processor has 256-bit vector
// instructions; the feature classifier's RecogNum otherwise). Everything
// else is TYRHand's; the digit re-check of RecogOne's general path keeps the
// feature classifier. A line's merge test weighs the network's readings by
// how far their first digit leads the second, and joins two boxes only where
// their union reads more clearly than either.
#pragma once
#include <cstddef>
#include "jchar/smart/HandDnnReader.h"
#include "jchar/smart/TYRHand.h"

class DLL_EXPORT TYRHandDNN : public TYRHand {
 public:
  // The weight bytes ("ferun_jp.dic", size bytes) must outlive the
  // recognizer; an unusable file is refused with TYRException 512.
  TYRHandDNN(TYRDicCore* core, const void* weights, size_t size, ICandFactory* factory);
  ~TYRHandDNN() override;

  TYR::tagITYRCandInf* RecogNum(const TYR::ITYRRect& rect) override;

  HandDnnReader& Reader() { return m_reader; }

 protected:
  int FirstValue(const _OUTBOX& box, bool* missing) override;
  bool UnionReadsBetter(int va, int vb, int vu) const override;

 private:
  HandDnnReader m_reader;
};
