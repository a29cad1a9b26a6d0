// TYRDetSkew: the skew detector of a recognition engine. It measures the
// angle by which the text of a bi-level page is turned: first the table
// engine's slope over the whole area, else a coarse search over 44 candidate
// angles by component projection profiles, the page turned by the best one,
// laid out again and measured region by region (text lines through the
// segmenter, tables through a table engine). It borrows the engine's
// segmenter and layout analyser (neither owned) and keeps no state between
// calls; every work buffer lives inside one call.
#pragma once
#include "jchar/layout/TYRLayout.h"
#include "jchar/layout/TYRRegn.h"
#include "jchar/table/ITYRCellSegmenter.h"
#include "preproc/mono/TYRLabel.h"
#include "velko/core/TYRObject.h"
#include "velko/image/ITYRImage.h"

class DLL_EXPORT ITYRDetSkew {
 public:
  virtual ~ITYRDetSkew();
  // The skew of the image's bi-level image inside area (null: the page less
  // a 10-pixel margin), in radians; 0 when none was found.
  virtual double DetectSkew(ITYRImage* image, const TYR::ITYRRect* area) = 0;
};

class DLL_EXPORT TYRDetSkew : public TYRObject, public ITYRDetSkew {
 public:
  TYRDetSkew(ITYRCellSegmenter* segmenter, ITYRLayout* layout);
  ~TYRDetSkew() override;
  double DetectSkew(ITYRImage* image, const TYR::ITYRRect* area) override;

  // Coarse search: turns source into copy by the best candidate angle and
  // stores it (radians) in *angle.
  void GetAngleAndTurn3(const tagTYR_IMAGE* source, tagTYR_IMAGE* copy, const TYR::tagTYRRegn* regions,
                        double* angle);
  // Fine measure: 0 with the mean sine and cosine, else a status.
  int MeasureRegionSkew(const tagTYR_IMAGE* image, const TYR::tagTYRRegn* regions, double* sine, double* cosine,
                        int dpi);

 protected:
  double CheckImageAngle(ITYRImage* image, const TYR::ITYRRect* area);
  virtual void dummy() {}

 private:
  // MeasureRegionSkew that also tells whether a text region's lines were
  // measured level (slope 0).
  int MeasureRegions(const tagTYR_IMAGE* image, const TYR::tagTYRRegn* regions, double* sine, double* cosine, int dpi,
                     bool* levelLines);
  // GetAngleAndTurn3 returning the best candidate's profile total (0: no
  // candidate scored).
  int TurnByBestCandidate(const tagTYR_IMAGE* source, tagTYR_IMAGE* copy, const TYR::tagTYRRegn* regions,
                          double* angle);

  int32_t m_nCount = 44;
  ITYRCellSegmenter* m_pSeg;
  ITYRLayout* m_pLayout;
};

// Profile scores of one candidate angle (degrees) for horizontal and
// vertical writing over the boxes of area.
DLL_EXPORT int ProjectionScoreHori(const _OUTBOX* boxes, IMem* mem, const TYR::ITYRRect* area, int degrees);
DLL_EXPORT int ProjectionScoreVert(const _OUTBOX* boxes, IMem* mem, const TYR::ITYRRect* area, int degrees);
// Unlinks the boxes unfit for measuring (sides below 6 or above 199, or
// more than 50 times longer than wide).
DLL_EXPORT void FilterSkewBoxes(_OUTBOX** head);
