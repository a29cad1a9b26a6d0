// ITYRCandInfBase: the candidate record with the operations that rank,
// insert and delete candidates, a second flag word ("cnt": bits 0-7 a
// centre value, 8 resized T, 9 resized O, 11-14 the ranked candidate with
// 15 for none, 15 rejected), a writing-direction flag, a state byte of
// the line segmentation and the word step's own mark (below), which no
// flat record, result file or XML form carries. Positions count from 0;
// the used candidates are those before the first code 0. The operations
// that take a dictionary core ask it whether a code may be a candidate (a
// null core accepts every code).
#pragma once
#include "velko/cand/ITYRDicCore.h"
#include "velko/cand/tagITYRCandInf.h"

class DLL_EXPORT ITYRCandInfBase : public TYR::tagITYRCandInf {
 public:
  ITYRCandInfBase() = default;
  explicit ITYRCandInfBase(char16_t code) : tagITYRCandInf(code) {}
  explicit ITYRCandInfBase(const TYR::ITYRRect& r) : tagITYRCandInf(r) {}
  // Takes the horizontal flag of the source; state and second word 0.
  ITYRCandInfBase(const ITYRCandInfBase& other);
  // Null gives the empty record.
  explicit ITYRCandInfBase(const ITYRCandInfBase* other)
      : tagITYRCandInf(other), m_bHorizontal(other == nullptr || other->m_bHorizontal) {}
  ~ITYRCandInfBase() override;
  using ITYRRect::operator=;

  // Clears everything but the links; horizontal again.
  virtual void ResetClean();
  // SetTo and the horizontal flag; the attributes cleared.
  virtual void ResetTo(const ITYRCandInfBase& r);
  // Does nothing here; records clear their links.
  virtual void Null();

  // The position among the used candidates, or ~(number used) when absent.
  int IsNominated(char16_t code) const;
  // The first candidate (in candidate order) found in the string; 0: none.
  char16_t GetFirstNominated(const char16_t* text) const;
  void SetValue(int n, uint16_t value) { cand[n].value = value; }
  int SetCode(int n, char16_t code, uint16_t value, ITYRDicCore* dic);
  int SetFirst(char16_t code, ITYRDicCore* dic) { return SetCode(0, code, cand[0].value, dic); }
  int SetLast(char16_t code, ITYRDicCore* dic);
  void SetNth(int n, char16_t code, uint16_t value);
  void SetTo1st(char16_t code, uint16_t value);
  void Change1st(char16_t code);
  void ChangeCode(char16_t code, ITYRDicCore* dic);
  void ChangeCand(char16_t code, uint16_t value, ITYRDicCore* dic);
  void SetRank(char16_t code, ITYRDicCore* dic);
  // The code at the ranked index; 0xFFFF when there is none.
  char16_t GetRankedChar() const;
  void SetRankedChar(char16_t code, ITYRDicCore* dic);
  void DeleteNth(int n);
  // -1 when at most one candidate is used or the code is absent.
  int DeleteCand(char16_t code);
  // Candidate n's form for the record's width into buffer[0..1].
  char16_t GetCodeHF(char16_t* buffer, int n) const;
  using tagITYRCandInf::GetCodeHF;

  void SetFix(bool on) { SetBit(inf, kFix, on); }
  void SetHankaku(bool on) { SetBit(inf, kHankaku, on); }
  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool on) { m_bHorizontal = on; }
  // n x height < 100 x width (vertical: the other way round).
  bool IsHLonger(int n) const;
  void SetCenterOfRect(uint16_t word) { m_wCnt = word; }
  uint16_t GetCenterOfRect() const { return m_wCnt; }
  void OnCenterOfRect(uint16_t mask) { m_wCnt = static_cast<uint16_t>(m_wCnt | mask); }
  void OffCenterOfRect(uint16_t mask) { m_wCnt = static_cast<uint16_t>(m_wCnt & ~mask); }
  int GetCenter() const { return m_wCnt & 0xFF; }
  // Bits 11-14: n when below 10, else 15.
  void SetCenterCand(int n);
  int GetCenterCand() const { return (m_wCnt >> 11) & 0xF; }
  bool IsReject() const { return (m_wCnt & 0x8000) != 0; }
  bool IsResizedO() const { return (m_wCnt & 0x0200) != 0; }
  bool IsResizedT() const { return (m_wCnt & 0x0100) != 0; }
  uint8_t GetState() const { return m_nState; }
  void SetState(uint8_t state) { m_nState = state; }
  // Set by the word step on a character it settled as part of a word of two
  // or more characters; the class re-reading leaves such a character alone.
  // Engine-internal: copies start without it, SetTo takes it over.
  bool IsInWord() const { return m_bInWord; }
  void SetInWord(bool on) { m_bInWord = on; }

  // The rectangle, the candidates, both flag words and the word mark.
  void SetTo(const ITYRCandInfBase& r);
  // SetTo, the direction and every attribute; state 0; links stay.
  void Copy(const ITYRCandInfBase& r);

  // Deletes the record's sub-list and then the record.
  static void DestroyOne(TYR::tagITYRCandInf* r);
  // Does that for each record of the chain from r on.
  static void Destroy(TYR::tagITYRCandInf* r);

 protected:
  static void SetBit(uint16_t& word, uint16_t bit, bool on) {
    word = static_cast<uint16_t>(on ? (word | bit) : (word & ~bit));
  }
  int Used() const;
  // Moves entries from..to-1 one place down (overwriting entry to).
  void ShiftDown(int from, int to);
  void ClearAttributesAfterSetTo();

  uint8_t m_nState = 0;
  bool m_bHorizontal = true;
  uint16_t m_wCnt = 0;
  bool m_bInWord = false;
};
