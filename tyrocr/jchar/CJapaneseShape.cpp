// CJapanese: the Latin look-alike fold, the shape tests of tall, wide and
// narrow characters, the box worker and the Latin revision test.
#include "jchar/CJapanese.h"
#include "velko/cand/tagITYRCandInf.h"

namespace {
// The terminator ends the search before it is compared, so code 0 is never found.
bool In(const char16_t* list, char16_t code) {
  for (; *list != 0; ++list)
    if (*list == code) return true;
  return false;
}

constexpr char16_t kTatenaga[] = u"!()1:;I[]il{|}↑↓∥∫∬〈〉《》『』【】〔〕";
constexpr char16_t kTateGray[] = u"1IJftj";
constexpr char16_t kYokonaga[] = u"-=_~\u00AF\u2010\u2015←→ー一";

struct Fold {
  const char16_t* codes;
  char16_t to;
};
// No result is itself a source in any row, so folding a folded code again changes nothing. Keep
// this when adding rows.
constexpr Fold kFolds[] = {
    {u",\u00B7、。", u'.'},
    {u";", u':'},
    {u"[{「『【〔", u'('},
    {u"]}」』】〕", u')'},
    {u"_~\u00AF\u2010\u2015ー", u'-'},
    {u"`\u00B4\u2018\u2019\u2032", u'\''},
    {u"\u00A8\u201C\u201D\u2033\u309B\u309C", u'"'},
    {u"\u00D7", u'x'},
    {u"\u203B", u'*'},
    {u"\u25CB\u3007", u'o'},
    {u"〈《", u'<'},
    {u"〉》", u'>'},
};
}  // namespace

bool CJapanese::IsTatenagaChar(char16_t code) { return In(kTatenaga, code); }
bool CJapanese::IsTateGrayChar(char16_t code) { return In(kTateGray, code); }
bool CJapanese::IsYokonagaChar(char16_t code) { return In(kYokonaga, code); }
bool CJapanese::IsN45Char(char16_t code) { return IsTatenagaChar(code) || In(kTateGray, code); }
// Unlike IsNormalChar this lets through the kTateGray letters that aren't also in kTatenaga, such
// as J and f.
bool CJapanese::IsN30Char(char16_t code) { return !IsTatenagaChar(code) && !IsYokonagaChar(code); }
bool CJapanese::IsNormalChar(char16_t code) {
  return !IsYokonagaChar(code) && !IsTatenagaChar(code) && !In(kTateGray, code);
}

char16_t CJapanese::toLSBC(char16_t code) const {
  for (const Fold& f : kFolds)
    if (In(f.codes, code)) return f.to;
  return code;
}

CodePageBase::TYRWorker* CJapanese::GetWorker(IMem* mem) const { return new (mem) TYRWorkerJP(); }
CodePageBase::TYRWorker* CJapaneseHand::GetWorker(IMem* mem) const { return new (mem) TYRWorkerJPH(); }

void CJapanese::TYRWorkerJP::SetRecogParam(void* params) {
  StoreBox(params);
  // An empty box has no usable ratio, and a zero sum would divide by zero.
  if (m_nHeight == 0 || m_nWidth + m_nHeight == 0) {
    m_pShapeTest = &IsNormalChar;
    return;
  }
  // Widened to 64 bits so that the factor 100 can't overflow. The division drops the fraction
  // towards zero. A 300 x 90 box gives 53, wide; 20 x 100 gives -66, tall; 30 x 100 gives -53,
  // N45; 50 x 100 gives -33, N30.
  const int64_t r = (int64_t{m_nWidth} - m_nHeight) * 100 / (int64_t{m_nHeight} + m_nWidth);
  if (r > 50) m_pShapeTest = &IsYokonagaChar;
  else if (r < -60) m_pShapeTest = &IsTatenagaChar;
  else if (r < -45) m_pShapeTest = &IsN45Char;
  else if (r < -29) m_pShapeTest = &IsN30Char;
  else m_pShapeTest = &IsNormalChar;
}

// Sides are compared by cross-multiplying, which avoids rounding. For a comma with reference size
// 60, a 25 x 25 box gives 10, 35 x 35 gives 13 and 45 x 45 gives 100.
int CJapanese::TYRWorkerJP::IndivDetail(char16_t code) const {
  const int64_t w = m_nWidth, h = m_nHeight, s = m_nRefSize;
  if (In(u",`\u00B4、。\u309B\u309C", code)) {
    if (2 * w < s && 2 * h < s) return 10;
    if (3 * w < 2 * s && 3 * h < 2 * s) return 13;
    return 100;
  }
  if (code == u'.' || code == 0x00B7) return 2 * w < s && 2 * h < s ? 10 : 100;
  if (code == 0x00A8) return 10;
  // Both sides must be under a third, so a long flat stroke still gives 10.
  return 3 * w < s && 3 * h < s ? 100 : 10;
}

// The listed codes pass whatever their value, and 、 and 。 fail whatever theirs; the threshold
// decides for the rest.
bool CJapanese::IsReviseEng(const TYR::tagITYRCandInf* record) {
  const char16_t code = record->GetCode(0);
  if (In(u"-1O\\o~\u00B7\u2010\u2025\u2203\u25CBぃョヨ", code)) return true;
  if (code == u'、' || code == u'。') return false;
  return record->GetValue(0) >= 850;
}
