// One character of the grid rebuild, made from a Shift-JIS candidate
// record: its box, up to ten candidates, attribute flags, colour and font
// size, chained into its text line.
#pragma once
#include <cstdint>

#include "grid/grid_element.h"
#include "zq/tyr_candinf.h"

namespace zqcnv::grid {

class TYRENominee2 : public TYREObject {
 public:
  uint16_t code = 0;  // Shift-JIS, lead byte high
  uint16_t field = 0xFFFF;
  uint16_t score = 0;
};

class ITYREChar2 : public ITYRERect2 {
 public:
  virtual uint16_t GetCode(int i) const = 0;
};

class TYREChar2 : public ITYREChar2, public TYREList2 {
 public:
  static constexpr int kCandidates = 10;
  static constexpr uint16_t kFullWidthSpace = 0x8140;
  static constexpr int kDefaultFontSize = 110;  // tenths of a point

  // A character from a candidate record; null when memory runs out.
  static TYREChar2* FromRecord(const _TYR_CandInf& record, uint8_t horizontal);

  uint16_t GetCode(int i) const override { return i >= 0 && i < kCandidates ? m_candidates[i].code : 0; }
  virtual TYREChar2* GetNextChar() const { return static_cast<TYREChar2*>(GetNext()); }
  // A copy that is not linked; null when memory runs out.
  virtual TYREChar2* Clone() const;
  virtual bool IsNewline() const { return m_candidates[0].code == 10; }
  virtual bool IsSpace() const {
    return m_candidates[0].code == 32 || m_candidates[0].code == kFullWidthSpace;
  }

  uint32_t attributes = 0;              // 0x2 italic
  uint8_t color[3] = {0, 0, 0};         // packed b0 * 65536 + b1 * 256 + b2 gives a COLORREF
  int32_t fontSize = kDefaultFontSize;  // tenths of a point

  const TYRENominee2& Candidate(int i) const { return m_candidates[i]; }

 private:
  TYRENominee2 m_candidates[kCandidates];
};

}  // namespace zqcnv::grid
