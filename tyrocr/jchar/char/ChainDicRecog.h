// ChainDicRecog: the contour-direction classifier over the statistical
// dictionary. The character's outlines give 392 direction features, which
// are projected into the dictionary's reduced space; a linear distance ranks
// the enabled classes and a quadratic distance re-ranks the best 100; up to
// ten candidates go into the record, fixed when the best is clearly ahead.
#pragma once
#include <cstdint>
#include "jchar/CodePageBase.h"
#include "jchar/TYRDicCore.h"
#include "jchar/char/TYRSmart.h"
#include "velko/cand/ITYRCandInfBase.h"
#include "velko/image/TYRImageDesc.h"

class DictionaryZul;

class DLL_EXPORT ChainDicRecog : public TYRObject {
 public:
  static constexpr int kMaxClasses = 6000;
  static constexpr int kFeatures = 392;
  static constexpr int kFine = 100;
  static constexpr int32_t kRefused = 2147483647;

  // The core must have a statistical dictionary of 392 input features
  // (TYRException 2 otherwise). classLimit 0: the dictionary's class count.
  ChainDicRecog(TYRDicCore* core, int classLimit);
  ~ChainDicRecog() override;

  // 0 after writing the candidates; -2 no black pixel, -3 outlines too
  // long, -4 a speck (the record untouched).
  virtual int Recognize(ITYRCandInfBase* cand, const tagTYR_IMAGE* image, int first, int second);
  virtual ITYRCandInfBase* RecogOne(const TYR::ITYRRect&) { return nullptr; }

  // The fix rule of the candidates' first two values.
  static bool IsSure(int first, int second) {
    return first < 3000 && (second == 0 || (second - first) * 1000 > first * 37);
  }
  // A distance as a candidate value: clamped to 0 .. 65535 (a wider value
  // would wrap in 16 bits and rank a far class first).
  static uint16_t ToValue(int32_t distance) {
    return static_cast<uint16_t>(distance < 0 ? 0 : distance > 65535 ? 65535 : distance);
  }
  // The 392 features of the rectangle, scaled by its black extent; returns
  // 0 or the failure code.
  int Features(const tagTYR_IMAGE* image, const TYR::ITYRRect& rect, double* features) {
    return ExtractFeatures(&m_store, image, rect, features);
  }
  // The same with the caller's outline storage (the dictionary tools).
  static int ExtractFeatures(TYRSmart* store, const tagTYR_IMAGE* image, const TYR::ITYRRect& rect,
                             double* features);

 protected:
  double Quadratic(int c, const int32_t* projected) const;

  int32_t m_nFixThreshold = 3000;
  int32_t m_nFixRatio = 37;
  int32_t m_nDim = 0;
  int32_t m_nClassLimit = 0;
  TYRSmart m_store;
  int32_t m_nFineCount = 0;
  int32_t m_nCoarseKept = kFine;
  int32_t m_index[kMaxClasses];
  int32_t m_dist[kMaxClasses];
  int32_t m_projected[kFeatures];
  const Dictionary* m_pCodeDic = nullptr;
  const DictionaryZul* m_pZul = nullptr;
  TYRDicCore* m_pCore = nullptr;
  CodePageBase::TYRWorker* m_pWorker = nullptr;
};
