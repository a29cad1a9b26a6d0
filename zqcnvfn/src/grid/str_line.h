// A text line of the grid rebuild: a chain of characters in reading order
// with its rectangle and measures, and the steps that split a region's
// text at its newlines, join the lines that end up in one cell, and pad
// indented or end-aligned pieces with spaces. The line owns its
// characters.
#pragma once
#include <cstdint>

#include "grid/grid_char.h"

namespace zqcnv::grid {

class ITYREStrLine {
 public:
  virtual ~ITYREStrLine() = default;
};

class TYREStrLine : public ITYREStrLine, public TYREList2 {
 public:
  enum Align : int32_t { kStart = 0, kCentre = 1, kEnd = 2 };

  ~TYREStrLine() override;

  virtual int GetAlign() const { return m_align; }
  virtual TYREChar2* GetFirstChar() const { return m_first; }
  // One character per record of the chain; false when memory runs out
  // (the characters made so far stay with the line).
  virtual bool BuildFromCandidates(const _TYR_CandInf* chain, uint8_t horizontal);
  virtual void SetChars(TYREChar2* first);
  virtual void LayoutLine();
  virtual TYREChar2* MeasureLine();
  virtual void PadWithSpaces();
  virtual ITYRERect2& GetRect() { return m_rect; }
  virtual void SetAlign(int align) { m_align = align; }
  virtual int GetSegmentCount() const { return m_segments; }
  virtual void JoinAndTrim();
  virtual void SplitAtNewlines();
  virtual void ResetCursor() { m_cursor = m_first; }
  virtual TYREChar2* NextLineStart();

  const ITYRERect2& Rect() const { return m_rect; }
  int AlignPosition() const { return m_alignPosition; }
  int LineHeight() const { return m_lineHeight; }
  int CharCount() const { return m_charCount; }
  int CharExtent() const { return m_charExtent; }
  int CrossStart() const { return m_crossStart; }
  int CrossEnd() const { return m_crossEnd; }
  TYREStrLine* NextLine() const { return static_cast<TYREStrLine*>(GetNext()); }

 private:
  int32_t m_align = kStart;
  TYREChar2* m_first = nullptr;
  TYREChar2* m_last = nullptr;  // the last character before the line's newline
  int32_t m_segments = 0;
  TYRERect2 m_rect;
  int32_t m_alignPosition = 0;
  int32_t m_lineHeight = 0;
  int32_t m_charCount = 0;
  int32_t m_charExtent = 0;
  int32_t m_crossStart = 0;
  int32_t m_crossEnd = 0;
  TYREChar2* m_cursor = nullptr;
};

}  // namespace zqcnv::grid
