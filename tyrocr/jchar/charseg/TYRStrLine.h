// TYRStrLine: a text line held as a list of recognised characters
// (_TYRCandInf records, owned by the line and deleted with it) that knows
// its geometry: the mean character extent along the line, the mean upper
// and lower edges (upper line and base line), whether a character is a
// small one, and for a block of physical lines chained with line feeds
// their number and alignment. A block is a TYRStrLine whose elements are
// lines. Copies are shallow: of two lines sharing a chain only one may be
// destroyed with it (ClearList the other first).
#pragma once
#include <cstdint>

#include "engine/TYREngineTypes.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/geometry/ITYRList.h"
#include "velko/geometry/TYRLinkRect.h"

// _TyrHAlign: the engine's alignment values.

class DLL_EXPORT TYRStrLine : public ITYRList, public TYRLinkRectHV {
 public:
  TYRStrLine();
  // Rectangle, direction and statistics of other (null: empty); no
  // elements.
  explicit TYRStrLine(const TYRStrLine* other);
  // The chain that holds c, from its first record; statistics by CalcStat.
  explicit TYRStrLine(_TYRCandInf* c);
  TYRStrLine(const TYRStrLine& other);
  TYRStrLine& operator=(const TYRStrLine& other);
  ~TYRStrLine() override;

  // The text in UTF-16 (size 0: no limit), terminated; the length of the
  // whole text. A null buffer writes nothing.
  virtual int ToStr(char16_t* buffer, int size);
  virtual int Width() { return m_nWidth; }
  virtual int UpperLine() { return m_nUpperLine; }
  virtual int BaseLine() { return m_nBaseLine; }
  virtual int UpperH() { return m_nBaseLine - m_nUpperLine; }
  // A small character (small kana and the like) by its upper edge.
  virtual bool IsKogaki(const ITYRCandInfBase& c);
  virtual _TyrHAlign GetAlign() { return static_cast<_TyrHAlign>(m_nAlign); }
  virtual void SetAlign(_TyrHAlign a) { m_nAlign = a; }
  virtual int GetNumOfLine() { return m_nNumOfLine; }
  // Line rectangle, number of physical lines, alignment and its position.
  virtual void CalcStat();
  // A block's lines divided at their line feeds.
  virtual void SplitToLine();

  // Width, upper line and base line from at most count characters.
  void CalcLine(_TYRCandInf* first, int count);
  // The same over an array of count characters.
  void CalcLineOf(const ITYRCandInfBase* const* records, int count);
  int AlignPos() const { return m_nAlignPos; }
  int LineThick() const { return m_nLineThick; }
  const TYR::ITYRRect& Rect() const { return *this; }

  using TYRObject::operator new;
  using TYRObject::operator delete;

 protected:
  ITYRList* Create(IListElm* e) const override;
  ITYRList* Create(const ITYRList* list) const override;
  IListElm* CloneElm() const override;

 private:
  void CopyStats(const TYRStrLine& o);

  int32_t m_nWidth = 0;
  int32_t m_nUpperLine = 0;
  int32_t m_nBaseLine = 0;
  int32_t m_nAlignPos = 0;
  int32_t m_nLineThick = 0;
  int32_t m_nAlign = 0;
  int32_t m_nNumOfLine = 0;
};
