// The text-block estimator: character size, line gap and smallest extra
// character spacing of a block of recognised characters (a chain of
// candidate records with line-break records between lines or columns),
// the empty line records a block needs where two lines lie more than a
// pitch apart, and the size stored in every record. EditTextJP weighs kana
// and the iteration mark as Japanese text needs.
//
// Inside, lengths are hundredths of a pixel; R is the page's resolution in
// pixels per metre. One estimator serves one call; it keeps pointers to
// the caller's image object and candidate factory, never owning them.
#pragma once
#include <cstdint>

#include "velko/core/TYRObject.h"
#include "velko/geometry/ITYRRect.h"

class ICandFactory;
class ITYRImage;
class _TYRCandInf;

class IEditText {
 public:
  virtual ~IEditText() = default;
  // Estimates, inserts the empty line records, stores the size in every
  // record; returns the (possibly new) head of the list.
  virtual _TYRCandInf* SetAttribute(_TYRCandInf* list, const TYR::ITYRRect& rect, bool variant, bool horizontal,
                                    int slope) = 0;
  // Estimates only; no record changes.
  virtual void CalcFontSize(const _TYRCandInf* list, const TYR::ITYRRect& rect, bool horizontal, bool variant) = 0;
  // Size in tenths of a point, smallest extra spacing and line gap in
  // pixels (400 for anything above 400); null pointers are skipped.
  virtual void GetFontSize(int* size, int* gapMin, int* pitch) = 0;
};

class EditText : public TYRObject, public IEditText {
 public:
  EditText(const ITYRImage* image, ICandFactory* factory) : m_pImage(image), m_pFactory(factory) {}

  _TYRCandInf* SetAttribute(_TYRCandInf* list, const TYR::ITYRRect& rect, bool variant, bool horizontal,
                            int slope) override;
  void CalcFontSize(const _TYRCandInf* list, const TYR::ITYRRect& rect, bool horizontal, bool variant) override;
  void GetFontSize(int* size, int* gapMin, int* pitch) override;

  // Weighs one character into sum and count (see the .cpp).
  virtual void Weigh(const _TYRCandInf* record, int* count, int64_t* sum, int64_t limit) const;

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  // The base weight of a character and the weight of a code in the
  // code table; 0 when the table does not name the code.
  virtual int64_t BaseWeight(char16_t code, int w, int h) const;
  virtual int64_t CodeWeight(char16_t code, int w, int h) const;

  void Begin(const _TYRCandInf* list, const TYR::ITYRRect& rect, bool horizontal, int slope);
  void Measure();
  void InsertEmptyLines();
  void Refine(bool variant);
  void RefineFixed();
  void RefineVariant();
  int Resolution() const;
  int64_t PointsToSize(int tenthsOfPoint) const;

  const ITYRImage* m_pImage;
  ICandFactory* m_pFactory;
  bool m_bHorizontal = true;
  int m_nSlope = 0;
  _TYRCandInf* m_pList = nullptr;
  TYR::ITYRRect m_rect;
  int64_t m_nA = -1;  // block edge: last line's bottom / last column's left (pixels)
  int64_t m_nB = -1;  // block end: greatest line end (pixels)
  int64_t m_nS = 0;   // character size
  int64_t m_nG = 0;   // line gap
  int64_t m_nM = 0;   // smallest extra character spacing
  bool m_bBreakSeen = false;
};

class EditTextJP : public EditText {
 public:
  using EditText::EditText;

 protected:
  int64_t BaseWeight(char16_t code, int w, int h) const override;
  int64_t CodeWeight(char16_t code, int w, int h) const override;
};
