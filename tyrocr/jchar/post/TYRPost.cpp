/*
 * Corrects recognised text by looking for words among the candidates of a chain of character
 * records. The constructor loads the language sections and word lists; Do then allocates work
 * storage, runs the chain window by window and frees the storage again. In each window that is not
 * fully confirmed, words are collected, a path through them is chosen and applied. Word lists and
 * dictionaries are reference-counted and shared between copies, while the work storage belongs to
 * a single run.
 */
#include "jchar/post/TYRPost.h"

#include <cstring>
#include <new>

#include "jchar/Dictionary.h"
#include "jchar/post/PostWords.h"
#include "jchar/post/TYRPostBase.h"
#include "jchar/post/TYRPostDic.h"
#include "jchar/post/TYRSpDic.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

using TYR::tagITYRCandInf;

namespace {
const char kSource[] = "..\\velko\\TYRPost";
// Guards building the word lists over the shared language data.
bool g_bPostLists = false;

[[noreturn]] void Fail(int code, const char16_t* text, int line) { throw TYRException(code, text, kSource, line); }

// The process-wide manager of lang_jp.dic.
DictionaryMng& LangMng() {
  // The manager is created on first use and then shared by every TYRPost that has no embedded
  // language data.
  static DictionaryMng mng("lang_jp.dic");
  return mng;
}

// "し" stays unconfirmed while "じ" ranks second with the same value.
bool KeepShiOpen(const tagITYRCandInf& r, int) { return r.cand[1].code == 0x3058 && r.cand[1].value == r.cand[0].value; }
// "一" never replaces a "、" or "·" that is not at least four times as wide
// as high.
bool RefuseIchi(const tagITYRCandInf& r, int) {
  if (r.cand[0].code != 0x3001 && r.cand[0].code != 0x00B7) return false;
  // The division is whole-numbered: 119 by 30 gives 3 and is refused, 120 by 30 gives 4 and is let
  // through. A record without a positive width is refused, one without a positive height is not.
  return r.Width() <= 0 || (r.Height() > 0 && r.Width() / r.Height() < 4);
}
// "け" never replaces "は" with a value more than 40 worse.
bool RefuseKe(const tagITYRCandInf& r, int cand) {
  return r.cand[0].code == 0x306F && cand > 0 && cand < tagITYRCandInf::kCands &&
         r.cand[cand].value > r.cand[0].value + 40;
}
}  // namespace

TYRPost::TYRPost(const Dictionary* dic, uint32_t maskLow, uint32_t maskHigh) : m_pDic(dic) {
  // Both tables are keyed by character code: 0x3057 is し, 0x4E00 is 一 and 0x3051 is け.
  m_confirmTests[0x3057] = KeepShiOpen;
  m_refuseTests[0x4E00] = RefuseIchi;
  m_refuseTests[0x3051] = RefuseKe;
  try {
    LoadLanguage();
    if (maskLow != 0 || maskHigh != 0) m_pSpDic = new TYRSpDic(this, maskLow, maskHigh);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so whatever was already
    // loaded must be released here.
    FreeAll();
    throw;
  }
}

TYRPost::TYRPost(const TYRPost& o)
    : ITYRPost(o), ITYRNomiWordLen(), m_pDic(o.m_pDic), m_pLangMng(o.m_pLangMng), m_sec(o.m_sec), m_pList1(o.m_pList1),
      m_pList2(o.m_pList2), m_pUsrDic(o.m_pUsrDic), m_pSpDic(o.m_pSpDic), m_bStrict(o.m_bStrict),
      m_confirmTests(o.m_confirmTests), m_refuseTests(o.m_refuseTests) {
  if (m_pLangMng != nullptr) {
    int size = 0;
    // This Get balances the Release that the copy will make in FreeAll; without it the copy would
    // give up the original's hold on the language data.
    m_pLangMng->Get(&size);
  }
  for (const IReference* r : {static_cast<const IReference*>(m_pList1), static_cast<const IReference*>(m_pList2),
                              static_cast<const IReference*>(m_pUsrDic), static_cast<const IReference*>(m_pSpDic)})
    if (r != nullptr) r->GetRef();
}

TYRPost::~TYRPost() {
  ReleaseWork();
  FreeAll();
}

TYRObject* TYRPost::Clone() const { return new TYRPost(*this); }

void TYRPost::FreeAll() {
  IReference::ReleaseRef(m_pList1);
  IReference::ReleaseRef(m_pList2);
  IReference::ReleaseRef(m_pUsrDic);
  IReference::ReleaseRef(m_pSpDic);
  // Clearing the pointers keeps a second call from releasing the same references again.
  m_pList1 = m_pList2 = nullptr;
  m_pUsrDic = nullptr;
  m_pSpDic = nullptr;
  if (m_pLangMng != nullptr) m_pLangMng->Release();
  m_pLangMng = nullptr;
}

void TYRPost::LoadLanguage() {
  uint8_t* bytes;
  uint32_t size;
  const JOCR_DICT_HEADER_t* head = m_pDic != nullptr ? m_pDic->GetDictHeader() : nullptr;
  if (head != nullptr && head->postDic != nullptr) {
    // The const is cast away because TYRLangOpen may convert the block in place.
    bytes = const_cast<uint8_t*>(static_cast<const uint8_t*>(head->postDic));
    size = head->head.size - head->head.postDicOffset;
  } else {
    if (m_pDic != nullptr && m_pDic->GetLangID() > 1) Fail(2, u"specified language id is not correct", __LINE__);
    int loaded = 0;
    bytes = static_cast<uint8_t*>(const_cast<void*>(LangMng().Get(&loaded)));
    // The member is set only after Get has returned, so FreeAll does not release a load that
    // failed. With an embedded block it is not set here at all.
    m_pLangMng = &LangMng();
    size = m_pLangMng->GetLoadedSize();
  }
  TYRLangOpen(bytes, size, &m_sec);
  TYRObject::WaitForCritical(&g_bPostLists);
  try {
    // The last argument is the number of header words per record, 3 in the first list and 2 in the
    // second, matching what WordRecord reports.
    m_pList1 = TYRPostBase::Aligned(m_sec.list1, m_sec.list1Bytes, m_sec.list1Words, m_sec.list1Index, 3);
    m_pList2 = TYRPostBase::Aligned(m_sec.list2, m_sec.list2Bytes, m_sec.list2Words, m_sec.list2Index, 2);
  } catch (...) {
    TYRObject::ReleaseCritical(&g_bPostLists);
    throw;
  }
  TYRObject::ReleaseCritical(&g_bPostLists);
}

TYRPostDic* TYRPost::CloneUsrDic() {
  if (m_pUsrDic == nullptr) return nullptr;
  auto* copy = static_cast<TYRPostDic*>(m_pUsrDic->Clone());
  if (copy == nullptr) return nullptr;
  // The old dictionary is let go only once the copy exists, so a failed clone leaves the current
  // one in use. Other holders keep the old dictionary.
  IReference::ReleaseRef(m_pUsrDic);
  m_pUsrDic = copy;
  return copy;
}

bool TYRPost::ChangeUsrDic(const char* path) {
  if (path == nullptr) Fail(2, u"TYRUsrDicSt::ChangeUsrDic() fileName must not be NULL", __LINE__);
  if (m_pUsrDic != nullptr && std::strcmp(m_pUsrDic->GetUsrDicName(), path) == 0) return false;
  // The new dictionary is built before the old one is released; if loading throws, the current one
  // stays in place. It refers to m_pList2, so the language must be loaded first.
  auto* dic = new TYRPostDic(m_pDic, path, m_pList2);
  IReference::ReleaseRef(m_pUsrDic);
  m_pUsrDic = dic;
  return true;
}

int TYRPost::Do(tagITYRCandInf* chain) {
  if (chain == nullptr) Fail(2, u"TYRPost::Do() candPtr is not specified.\n", __LINE__);
  try {
    PrepareWork();
  } catch (const std::bad_alloc&) {
    ReleaseWork();  // no work storage: the chain stays as it is
    return 0;
  }
  try {
    PpPostProcessor(chain);
  } catch (...) {
    ReleaseWork();
    throw;
  }
  ReleaseWork();
  return 0;
}

void TYRPost::PrepareWork() {
  ReleaseWork();
  m_nWinLen = 0;
  m_nPathCount = 0;
  m_nGenCount = 0;
  // Each allocation goes straight into a member, so that if a later one throws, ReleaseWork in Do
  // can free the earlier ones.
  m_pWords = new TYRNomiWord(this);
  IMem* mem = GetMemory() != nullptr ? GetMemory() : IMem::Create();
  m_nGenMax = kGenCells;
  m_pGen = static_cast<uint16_t*>(mem->MemAlloc(kGenCells * sizeof(uint16_t)));
  m_pPaths = static_cast<TYRPostPath*>(mem->MemAlloc(kPaths * sizeof(TYRPostPath)));
}

void TYRPost::ReleaseWork() {
  delete m_pWords;
  m_pWords = nullptr;
  TYR2MemFree(m_pGen);
  TYR2MemFree(m_pPaths);
  m_pGen = nullptr;
  m_pPaths = nullptr;
  m_bActive = false;
}

int TYRPost::CharType(char16_t c) {
  // These single characters must be tested before the ranges: を (0x3092) lies within the hiragana
  // range and would otherwise get type 1 instead of 9.
  switch (c) {
    case 0x3001: case 0x002C: return 6;
    case 0x0020: return 11;
    case 0x3092: return 9;
    case 0x3005: case 0x30F6: case 0x309E: return 0;
    case 0x3002: return 5;
    case 0x30FC: return 12;
    case 0x000A: return 18;
    default: break;
  }
  if (c >= 0x4E00 && c <= 0xFA6A) return 0;
  if (c >= 0x3041 && c <= 0x3093) return 1;
  if (c >= 0x30A1 && c <= 0x30F5) return 4;
  if (c >= u'0' && c <= u'9') return 8;
  if (c >= u'A' && c <= u'Z') return 2;
  if (c >= u'a' && c <= u'z') return 3;
  return 7;
}

bool TYRPost::TypesFollow(int x, int y) const {
  // Type 12, the long vowel mark, lies outside the 12 x 12 table, so its neighbours are settled
  // here: it may stand before or after hiragana (1) and katakana (4). Other pairs with 12, and all
  // pairs with the line end type 18, come out false.
  if (y == 12 && (x == 1 || x == 4)) return true;
  if (x == 12 && (y == 1 || y == 4)) return true;
  return m_sec.typeTable != nullptr && m_sec.TypesFollow(x, y);
}

// A worn page's records lie far from every class, and the recogniser or
// the strict pass confirmed some of them on their first candidate alone,
// though a rival lies within the range the ordinary pass admits (a worn 日
// read 口 and confirmed, so that the word 本日 could not form). The
// ordinary pass takes them up again with their rivals. Full stops, commas,
// spaces and line ends keep their place: their size, not a word, decides
// them.
bool TYRPost::Reopened(const tagITYRCandInf& r) const {
  if (m_bStrict || !r.IsFix() || r.cand[0].code == 0x3092) return false;
  const int t = CharType(r.cand[0].code);
  if (t == 5 || t == 6 || t == 11 || t == 18) return false;
  const unsigned v = r.cand[0].value;
  return v > kFar && r.cand[1].code != 0 && InRange(v, r.cand[1].value);
}

bool TYRPost::Settled(const tagITYRCandInf& r) const { return r.IsFix() && !Reopened(r); }

int TYRPost::Considered(const tagITYRCandInf& r) const {
  // A settled record, or one read as を, offers its first candidate only.
  if (Settled(r) || r.cand[0].code == 0x3092) return 1;
  const unsigned v = r.cand[0].value;
  // Counting stops at the first candidate out of range, even if a later one would fit. In the
  // strict pass a far first candidate uses the fixed limit 865, so rivals at 850 and 870 give a
  // count of 2.
  int n = 1;
  while (n < tagITYRCandInf::kCands && r.cand[n].code != 0 &&
         (m_bStrict && v > kFar ? r.cand[n].value <= 865u : InRange(v, r.cand[n].value)))
    ++n;
  return n;
}

int TYRPost::GetCandCount(int pos) const {
  // One candidate is reported until the window is active, and for positions outside it.
  if (!m_bActive || pos < 0 || pos >= m_nWinLen) return 1;
  return m_nCand[pos];
}

bool TYRPost::IsLineEnd(int pos) const { return m_pWin[pos]->cand[0].code == 10; }

int TYRPost::PrevPos(int pos) const {
  // Line ends are skipped so that a word may run across a line break; the result is -1 when
  // nothing comes before.
  --pos;
  while (pos >= 0 && IsLineEnd(pos)) --pos;
  return pos;
}

const uint16_t* TYRPost::WordRecord(const TYRNomiWordEntry& w, int* head) const {
  *head = w.kind == TYR_WORD_LIST1 ? 3 : 2;
  switch (w.kind) {
    case TYR_WORD_LIST1: return m_pList1->Record(static_cast<unsigned>(w.offset));
    case TYR_WORD_LIST2: return m_pList2->Record(static_cast<unsigned>(w.offset));
    // For a generated word the offset is a cell of m_pGen, so the record is valid only until
    // ReleaseWork. For the lists and dictionaries it is a position within their record data.
    case TYR_WORD_GEN: return m_pGen + w.offset;
    case TYR_WORD_USER: return reinterpret_cast<const uint16_t*>(m_pUsrDic->GetUDPtr(w.offset));
    default: return m_pSpDic->Get(w.slot)->Record(static_cast<unsigned>(w.offset));
  }
}

int TYRPost::GetWordLen(int word) const {
  int head;
  return postwords::Length(WordRecord(m_pWords->At(word), &head));
}

char16_t TYRPost::WordChar(int word, int back) const {
  const TYRNomiWordEntry& w = m_pWords->At(word);
  int head;
  const uint16_t* rec = WordRecord(w, &head);
  // Here back counts from the end of the word, 0 being its last character. Generated records store
  // that character too, while dictionary records leave it to w.code, hence the shift by one below.
  // In a three-character word of the second list, back = 2 reads rec[3], the first character.
  if (w.kind == TYR_WORD_GEN) return rec[2 + back];
  if (back == 0) return w.code;
  return rec[head + back - 1];
}

int TYRPost::WordStart(int word) const {
  const TYRNomiWordEntry& w = m_pWords->At(word);
  int p = w.end;
  // A word of three characters ending at 5, with a line end at 4, steps to 3 and then 2. The
  // result is negative when the window begins too late to hold the whole word.
  for (int k = GetWordLen(word) - 1; k > 0 && p >= 0; --k) p = PrevPos(p);
  return p;
}

void TYRPost::PpPostProcessor(tagITYRCandInf* first) {
  for (tagITYRCandInf* r = first; r != nullptr; r = r->next) {
    const int t = CharType(r->cand[0].code);
    // Katakana and long vowel marks with a real size lose their confirmed flag before any window
    // is built, so their other candidates can be considered again.
    if ((t == 4 || t == 12) && r->Width() > 0 && r->Height() > 0) r->inf = static_cast<uint16_t>(r->inf & ~tagITYRCandInf::kFix);
  }
  tagITYRCandInf* start = first;
  bool allConfirmed = true;
  tagITYRCandInf* next = nullptr;
  while (start != nullptr && BuildWindow(start, &allConfirmed, &next)) {
    if (!allConfirmed) {
      // From here GetCandCount answers from m_nCand instead of always giving 1.
      m_bActive = true;
      try {
        PpAllCandWord();
        LimitWindow();
        if (m_nWinLen > 1) {
          // A full-score path may spell a candidate tied with the first.
          int p = ChoosePath(0);
          if (p >= 0) {
            ApplyPath(p);
          } else {
            // The second mode is tried only when the first finds no path, which a negative index
            // signals.
            p = ChoosePath(1);
            if (p >= 0) ApplyPath(p);
          }
        }
      } catch (const TYRWarning& w) {
        // AddWord raises 1280 when the word array is full. Swallowing it here lets the loop go on
        // with the next window; any other warning passes to Do, which frees the work storage and
        // throws it on.
        if (w.No() != 1280) throw;  // a full buffer leaves the window as it is
      }
    }
    // The next window starts right after the last record of this one, so a window must hold at
    // least one record.
    start = m_pWin[m_nWinLen - 1]->next;
  }
}

bool TYRPost::IsWord(const char16_t* chars, int count) const {
  if (chars == nullptr || count <= 0) return false;
  for (int k = 0; k < postwords::kClasses; ++k) {
    // The lookups take a class id, so each of the 24 classes is tried in turn, up to 72 lookups
    // for a word found nowhere. The special dictionaries are not asked.
    const int id = postwords::ClassId(k);
    if ((m_pList1 != nullptr && m_pList1->IsWord(chars, count, id)) ||
        (m_pList2 != nullptr && m_pList2->IsWord(chars, count, id)) ||
        (m_pUsrDic != nullptr && m_pUsrDic->IsWord(chars, count, id)))
      return true;
  }
  return false;
}
