// The recognition step of the line recogniser: a candidate record is read
// by the classifier with its distance from the line's far edge, then either
// queued with its first box number or handed back at once; records taken
// from the queue get their status (0 poor, 1 doubtful, 2 good) and the
// marks of their first candidate.
#include "jchar/char/IJOcr.h"
#include "jchar/charseg/RecogLineStrJP.h"
#include "velko/core/MemoryFailure.h"
#include "velko/core/TYRException.h"

namespace {

// Ten space candidates: the reading of a record that cannot be classified.
void SpaceReading(ITYRCandInfBase* r) {
  for (auto& c : r->cand) c.Set(32, 0);
  r->cand[0].value = 1050;
  r->cand[1].value = 950;
}

bool IsLatinOrDigit(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool IsBracket(char16_t c) {
  switch (c) {
    case u'(': case u')': case u'[': case u']': case u'{': case u'}':
      return true;
    default:
      return c >= 0x3008 && c <= 0x3015 && c != 0x3012;
  }
}

}  // namespace

// Reads r: the line position byte, the size check, the classifier (its
// exceptions become the space reading) and the floor of the first value.
// horizontalMeasure chooses the edge (top or left) and the size (height or
// width); the half size follows the line's direction.
void RecogLineStr::RecogRecord(Rec* r, bool horizontalMeasure) {
  const int edge = m_pLine != nullptr ? m_pLine->far1 : 0;
  int d = edge - (horizontalMeasure ? r->Top() : r->Left()) + 1;
  if (d < 0) d = 0;
  const int size = horizontalMeasure ? m_nCharHeight : m_nCharWidth;
  const int half = m_bHorizontal ? r->Height() / 2 : r->Width() / 2;
  uint16_t word = r->GetCenterOfRect() & 0xFF00;
  if (d - half > 0 && size > 0) word |= static_cast<uint8_t>((d - half) * 100 / size);
  r->SetCenterOfRect(word);
  if (r->Width() > m_nMaxCharSize - 2 || r->Height() > m_nMaxCharSize - 2 || m_pClassifier == nullptr) {
    SpaceReading(r);
    return;
  }
  try {
    m_pClassifier->Recog(r, m_pImage, size, d);
  } catch (const TYR::ITYRException&) {
    TYRRethrowMemoryFailure();
    SpaceReading(r);
  }
  if (r->cand[0].value < 740) r->cand[0].value = 740;
  if (r->cand[0].code == 0) r->cand[0].value = 1200;
}

void RecogLineStr::RecogAndQueue(int box, Rec* r) {
  RecogRecord(r, m_bHorizontal);
  m_RecogQueue.Put(r, box);
}

bool RecogLineStr::RecogNowHor(Rec* r) {
  RecogRecord(r, true);
  return r->Width() <= m_nMaxCharSize - 2 && r->Height() <= m_nMaxCharSize - 2;
}

bool RecogLineStr::RecogNowVer(Rec* r) {
  RecogRecord(r, false);
  return r->Width() <= m_nMaxCharSize - 2 && r->Height() <= m_nMaxCharSize - 2;
}

int RecogLineStr::GetRecogQueue(Rec** out, int* box) {
  _MergeQueue& q = m_RecogQueue;
  while (q.get != q.put && q.jobs[q.get].record == nullptr) q.get = (q.get + 1) % _MergeQueue::kSlots;
  if (q.get == q.put) throw TYRExceptionJump(516, u"TYRJCharSeg::GetRecogQueue", __FILE__, __LINE__);
  Rec* r = static_cast<Rec*>(q.jobs[q.get].record);
  *box = q.jobs[q.get].position;
  q.jobs[q.get].record = nullptr;
  q.get = (q.get + 1) % _MergeQueue::kSlots;
  *out = r;

  const int s0 = r->cand[0].value;
  const int d = r->cand[1].code != 0 ? r->cand[1].value - s0 : -1;
  int status;
  if (IsStrictChar(r)) {
    status = s0 <= 842 ? 2 : (s0 > 910 || d <= 23) ? 1 : 2;
  } else if (s0 <= 766 || (s0 <= 842 && d > 75)) {
    status = 2;
  } else if (s0 <= 880 || (s0 <= 900 && d > 75)) {
    status = 1;
  } else {
    status = 0;
  }
  r->inf |= static_cast<uint16_t>(status);
  const char16_t c0 = r->GetCode(0);
  if (IsLatinOrDigit(c0)) r->inf |= 0x0004;
  else if (IsBracket(c0)) r->inf |= 0x0010;
  else if (m_bHorizontal ? IsHorPunct(r) : IsVerPunct(r)) r->inf |= 0x0008;
  return status;
}

int RecogLineStr::PopRecogQueue(Rec** r, int* box) {
  const int status = GetRecogQueue(r, box);
  (*r)->inf &= static_cast<uint16_t>(~0x0080);
  return status;
}
