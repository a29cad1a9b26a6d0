// TYRHand: the hand-written character recognizer over the statistical
// dictionary of the hand-writing core. RecogOne cleans the box and reads it
// with the contour classifier (digits get a second reading by RecogNum);
// RecogNum closes small gaps, restricts the classes to digits and corrects
// three typical confusions between hand-written digits by shape; RecogLine
// splits a line into connected components, joins the pieces of a character
// with the classifier's help and puts spaces and a line end around them.
#pragma once
#include "jchar/char/ChainDicRecog.h"
#include "jchar/smart/ITYRHand.h"
#include "preproc/mono/TYRLabel.h"

class DLL_EXPORT TYRHand : public ITYRHand, public ChainDicRecog {
 public:
  // The class bit of digits.
  static constexpr unsigned kDigitClass = 4;
  // Longest line (boxes) and deepest horizontal line (rows).
  static constexpr int kMaxLineBoxes = 202;
  static constexpr int kMaxLineDepth = 1000;

  TYRHand(TYRDicCore* core, ICandFactory* factory);
  ~TYRHand() override;

  void SetImage(const TYR::tagTYR_IMAGE* image) override;
  void ClearImage() override { SetImage(nullptr); }
  void SetCandFactory(ICandFactory* factory) override { m_pFactory = factory; }
  TYR::tagITYRCandInf* RecogOne(const TYR::ITYRRect* rect) override;
  TYR::tagITYRCandInf* RecogLine(const TYR::ITYRRect* rect, bool horizontal) override;
  // One digit in the box (page coordinates): a new record with its
  // rectangle on the black part, half-width.
  virtual TYR::tagITYRCandInf* RecogNum(const TYR::ITYRRect& rect);
  // The classifier's own entry: the RecogOne above.
  ITYRCandInfBase* RecogOne(const TYR::ITYRRect& rect) override;

  // RecogNum's cleaning of a box: the box cut out of the page with 8 white
  // columns left and right and a white row above and below (the box at
  // (8, 1)), gaps of a pixel closed and specks up to 9 pixels removed. The
  // bits come from mem; the caller frees them there.
  static void CutDigitImage(IMem* mem, const TYR::tagTYR_IMAGE& page, const TYR::ITYRRect& box,
                            TYR::tagTYR_IMAGE* work);
  // The digit shape rules on a record's first candidate; bitmap: the black
  // part (w x h bytes, 1 black). True when a rule changed the first digit.
  static bool ApplyShapeRules(ITYRCandInfBase* record, const uint8_t* bitmap, int w, int h);

 protected:
  TYR::tagITYRCandInf* RecogGeneral(const TYR::ITYRRect& box);
  TYR::tagITYRCandInf* NewRecord(const char16_t* where);
  // The record as the classifier's record type (every factory of the
  // engine makes them); TYRException 1 otherwise.
  static ITYRCandInfBase* Base(TYR::tagITYRCandInf* record);
  // Makes the record the space with an empty rectangle.
  static void SetBlank(TYR::tagITYRCandInf* record);
  bool HasImage() const { return m_image.bits != nullptr; }
  TYR::ITYRRect Clip(const TYR::ITYRRect* rect) const;

  // RecogLine's steps.
  void SortBoxes(_OUTBOX** first, bool horizontal);
  void MergeHorizontal(_OUTBOX** first);
  void MergeVertical(_OUTBOX** first);
  bool MergeTest(const _OUTBOX& a, const _OUTBOX& b);
  // The merge test's value of a box (lower reads better): its first value.
  virtual int FirstValue(const _OUTBOX& box, bool* missing);
  // Whether the union of two boxes, of merge-test values va and vb, reads
  // better (value vu) than the two apart: below their mean.
  virtual bool UnionReadsBetter(int va, int vb, int vu) const { return vu < ((va + vb) >> 1); }

  TYR::tagTYR_IMAGE m_image{};
  ICandFactory* m_pFactory = nullptr;
};
