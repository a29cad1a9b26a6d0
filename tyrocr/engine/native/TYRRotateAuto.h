// Automatic page orientation of the native engine: text regions near the
// page centre are read in the four orientations, and the orientation whose
// characters the classifier recognises with the smallest average distance
// wins when it is clearly best: read well enough and clearly better than
// every other orientation. The decision is made on region images; the page
// itself is turned only by the engine's RotateAuto when asked.
#pragma once
#include "engine/TYREngine.h"
#include "velko/core/TYRObject.h"

class IEngineORG;
class ITYRJCharSeg;

// What the orientation trials of a page found.
struct TYROrientation {
  tagTYRRotateDirection direction = TYR_ROTATE_NONE;
  // False when text was read but no orientation is clearly best: the page
  // is best kept as it is, and the caller is told.
  bool decided = true;
  int averages[4] = {10000, 10000, 10000, 10000};  // trials turned by 0, 90, 180, 270 degrees
};

class DLL_EXPORT ITYRRotateAuto : public TYRObject {
 public:
  // The direction that turns the engine's page upright (0 when no region
  // or reading decides). Code 525 when the progress call-back asks to stop
  // between regions.
  static tagTYRRotateDirection Do(IEngineORG* engine);
  // The same with the trials' averages and whether the direction is
  // clearly best. A page without a region to try is decided (no turn).
  static TYROrientation Judge(IEngineORG* engine);

  // The orientation for the average distances of the trials turned by 0,
  // 90, 180 and 270 degrees (10000: unreadable). The best average decides
  // when it is read well (below kReadable) and every other orientation
  // reads clearly worse (at least kClearMargin thousandths above it);
  // otherwise the page is not turned and the result is undecided. Equal
  // bests are undecided.
  //
  // The distances are those of the shipped dictionaries. Upright text
  // averages up to about 910 in the faces they were made from and up to
  // about 1030 in faces they were not (clean and worn, 200 and 300 dpi);
  // the best wrong orientation lies at least 1.13 times above the right
  // one in either. The limit leaves room above unseen faces, and the
  // margin is what separates a page from one that reads alike every way
  // round (pictures, specks).
  static TYROrientation Decide(const int averages[4]);
  // A region's trials count when one of them reads below this.
  static constexpr int kReadable = 1150;
  static constexpr int kClearMargin = 80;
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
