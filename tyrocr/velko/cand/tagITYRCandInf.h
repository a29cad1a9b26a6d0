// TYR::tagITYRCandInf: the public candidate record of a recognised character:
// its box (the rectangle it derives from), ten ranked candidates, a flag
// word, the font attributes and the links of its text line. The engine's
// records are always _TYRCandInf objects (TYRCandInf.h); this header is the
// part callers of the class interface see.
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "velko/geometry/ITYRRect.h"

namespace TYR {

// One candidate: a UTF-16 code (0: none) and a score (smaller ranks higher).
struct DLL_EXPORT tagTYRNominee {
  uint16_t code;
  uint16_t value;

  tagTYRNominee() {}  // leaves both fields unset
  tagTYRNominee(const tagTYRNominee&) = default;
  tagTYRNominee& operator=(const tagTYRNominee&) = default;
  void Set(uint16_t c, uint16_t v) {
    code = c;
    value = v;
  }
  void SetCode(uint16_t c) { code = c; }
  uint16_t GetCode() const { return code; }
  void PlusCode(int n) { code = static_cast<uint16_t>(code + n); }
};

class DLL_EXPORT tagITYRCandInf : public ITYRRect {
 public:
  static constexpr int kCands = 10;
  static constexpr uint16_t kFix = 0x8000;
  static constexpr uint16_t kHankaku = 0x2000;

  // All fields 0 or null; half-width.
  tagITYRCandInf();
  // The candidate (code, 100); fixed and half-width.
  explicit tagITYRCandInf(char16_t code);
  explicit tagITYRCandInf(const ITYRRect& r);
  // Every field but next, the sub-list (null) and the reset field (0).
  tagITYRCandInf(const tagITYRCandInf& other);
  // The same; null gives the empty record.
  explicit tagITYRCandInf(const tagITYRCandInf* other);
  ~tagITYRCandInf() override;
  tagITYRCandInf& operator=(const tagITYRCandInf&) = delete;
  using ITYRRect::operator=;

  char16_t GetCode(int n) const { return static_cast<char16_t>(cand[n].code); }
  uint16_t GetValue(int n) const { return cand[n].value; }
  bool IsCode(char16_t code, int n) const { return cand[n].code == code; }
  bool IsCR() const { return cand[0].code == 10; }
  bool IsSpace() const { return cand[0].code == 32; }
  bool IsFix() const { return (inf & kFix) != 0; }
  bool IsHankaku() const { return (inf & kHankaku) != 0; }
  // Candidate n in the record's width: the half-width form of a half-width
  // record (the code itself when that form takes two units), else the
  // full-width form.
  char16_t GetCodeHF(int n) const;

  // Writes the first candidate of this record and of each following record
  // of its chain, at most n - 1 units and a terminator; returns buffer.
  // With convert, each code is written in the record's width (a two-unit
  // form loses its second unit when one unit is left).
  char16_t* ToStr(char16_t* buffer, int n, bool convert) const;
  char16_t* ToStr(char16_t* buffer, int n) const { return ToStr(buffer, n, true); }
  // The same into a string of the record's memory manager (the caller
  // frees it there, or with TYR2MemFree).
  char16_t* ToStr() const;

  tagTYRNominee cand[kCands];
  uint16_t inf;        // bit 15 fixed, bit 13 half-width; others carried
  int32_t clr;         // character colour
  int32_t sz;          // font size
  int32_t attr1;       // copied with the attributes
  char font[32];       // code page 932, zero-terminated
  int32_t eff;         // character attribute bits
  int32_t attr2[2];    // copied with the attributes
  int32_t attr3;       // copied with the attributes
  _TYR_RECT lineRect;  // the text line of the character
  tagITYRCandInf* next;  // the following character of the line
  int32_t work;          // reset to 0, never copied
  tagITYRCandInf* sub;   // further records owned by this one

 protected:
  void ClearFields();
  // The colour, the font size and every field through the line rectangle.
  void ClearAttributes();
  void CopyAttributes(const tagITYRCandInf& other);
};

}  // namespace TYR
