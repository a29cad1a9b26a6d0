// Automatic page orientation of the native engine: text regions near the
// page centre are read in the four orientations, and the orientation whose
// characters the classifier recognises with the smallest average distance
// wins. The decision is made on region images; the page itself is turned
// only by the engine's RotateAuto when asked.
#pragma once
#include "engine/TYREngine.h"
#include "velko/core/TYRObject.h"

class IEngineORG;
class ITYRJCharSeg;

class DLL_EXPORT ITYRRotateAuto : public TYRObject {
 public:
  // The direction that turns the engine's page upright (0 when no region
  // or reading decides). Code 525 when the progress call-back asks to stop
  // between regions.
  static tagTYRRotateDirection Do(IEngineORG* engine);

  // The direction for the average distances of the trials turned by 0, 90,
  // 180 and 270 degrees (10000: unreadable): strict comparisons in the
  // order 90, 270, 180; 0 when none lies below 910.
  static tagTYRRotateDirection Decide(const int averages[4]);
  // The score (mean first-candidate distance, 10000 without characters)
  // and the count of the eligible characters of a chain.
  static void CalcSimVal(const TYR::tagITYRCandInf* chain, bool horizontal, int* score, int* count, bool kana);
};

// Puts the segmenter in orientation-trial modes (trial switch and speed
// mode on, italic off, no language post-processing) for its life and
// restores its modes afterwards.
class DLL_EXPORT TYRRotateAutoImp : public ITYRRotateAuto {
 public:
  explicit TYRRotateAutoImp(ITYRJCharSeg* segmenter);
  ~TYRRotateAutoImp() override;
  TYRRotateAutoImp(const TYRRotateAutoImp&) = delete;
  TYRRotateAutoImp& operator=(const TYRRotateAutoImp&) = delete;

 private:
  ITYRJCharSeg* m_pSeg;
  bool m_bSpeed = false;
  bool m_bItalic = false;
  int32_t m_nPostMode = 0;
};
