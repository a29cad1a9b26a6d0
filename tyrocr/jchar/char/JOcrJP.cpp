// JOcrJP construction and the Japanese variants of the search: the pair
// table, the candidate limits, the stop rule, penalties and boosts.
#include "jchar/char/JOcrJP.h"

#include <algorithm>
#include <iterator>
#include <cstdio>

#include "jchar/char/ChainDicRecog.h"
#include "jchar/char/CharFeatures.h"
#include "jchar/char/JOcrJPPairs.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/text/TYRSjis.h"

namespace {
// Other dictionaries than the installed one get no pair table.
constexpr JOcrPair kNoPairs[] = {{-1, 0}};

// Whether the dictionary is the one the installed pair table was made with.
bool InstalledDictionary(const Dictionary* d) {
  // The class count is compared first, so the codes are summed only for a dictionary of the right
  // size; both must match before the record indexes of the installed pairs are used.
  if (d == nullptr || d->GetCatSize() != kInstalledPairClasses) return false;
  uint32_t sum = kPairCodeSumStart;
  for (int i = 0; i < d->GetCatSize(); ++i) sum = JOcrPairCodeStep(sum, static_cast<char16_t>(d->GetCode(i)));
  return sum == kInstalledPairCodeSum;
}

// Hiragana and katakana letters only: the long mark 0x30FC and the iteration marks 0x309D and
// 0x30FD fall outside both ranges.
bool IsKana(char16_t c) { return (c >= 0x3041 && c <= 0x3093) || (c >= 0x30A1 && c <= 0x30F6); }
// In Shift-JIS 0x989F is the first level 2 kanji, so this holds for symbols, kana and level 1
// kanji.
bool SjisLow(char16_t c) { return TYRSjis::ToSjis(c) < 0x989F; }
}  // namespace

JOcrJP::JOcrJP(TYRDic* dic, int maxImageExtent, uint8_t flags, int maxCharSize)
    : JOcr(dic, maxImageExtent, flags, maxCharSize), m_pPairs(kNoPairs) {
  // Any other dictionary keeps the table that holds just its end mark, so AddRelatedCands adds
  // nothing for it.
  if (InstalledDictionary(dic->GetMeshDic())) SetPairTable(kInstalledPairs);
  const Dictionary* second = dic->GetZulDic();
  if (second != nullptr && second->GetCatSize() >= 1) {
    const Dictionary* main = dic->GetMeshDic();
    // A negative index, or no main dictionary, becomes a limit of 0.
    const int limit = main != nullptr ? std::max(0, main->GetIndex(0x5F0C)) : 0;
    m_pChain = new (GetMemory()) ChainDicRecog(dic, limit);
  }
  // Set after the base constructor has run, these replace its defaults of 2 and 50.
  m_nLastPass = 3;
  m_nFirstPassCands = 15;
}

JOcrJP::~JOcrJP() {
  if (m_pProfiles != nullptr) GetMemory()->MemFree(m_pProfiles);
  delete m_pChain;
}

// Checks the table up to its -1 end mark before taking it, so a throw leaves the earlier table in
// place. The pointer is kept, not a copy, so the table must outlive its use here.
void JOcrJP::SetPairTable(const JOcrPair* pairs) {
  for (const JOcrPair* p = pairs; p->first != -1; ++p)
    if (p->first < 0 || p->first >= m_nRecordCount || p->second >= m_nRecordCount)
      throw TYRException(512, u"JOcrJP::JOcrJP() pair table does not fit the dictionary");
  m_pPairs = pairs;
}

void JOcrJP::SetCharSize(const tagTYR_IMAGE* image, int refSize, int rawPosition) {
  m_pImage = image;
  JOcr::SetCharSize(image, refSize, rawPosition);
}

bool JOcrJP::Recog(ITYRCandInfBase* cand, const tagTYR_IMAGE* image, int refSize, int rawPosition) {
  // The rules run only when the base search returns false; the caller gets true either way.
  if (!JOcr::Recog(cand, image, refSize, rawPosition)) ApplyRules(refSize);
  return true;
}

// A nonzero cache cell means the record is already queued or measured. Marking the added record
// with -1 keeps it from being queued twice, and also lets a later pair that starts with it pull in
// its own partner, so the order of the table matters.
int JOcrJP::AddRelatedCands(int* queue, int length, int32_t* cache) {
  for (const JOcrPair* p = m_pPairs; p->first != -1; ++p)
    if (cache[p->first] != 0 && cache[p->second] == 0 && IsAllowed(p->second)) {
      queue[length++] = p->second;
      cache[p->second] = -1;
    }
  return length;
}

int JOcrJP::LimitCands(char16_t bestMesh, char16_t bestPeri, int sure, int n) {
  // The ranks are positions in m_pSelect, not record numbers, hence the lookup before CodeOf.
  const int meshFirst = m_pMeshRank[0], periFirst = m_pPeriRank[0];
  if (meshFirst == periFirst) {
    const char16_t code = CodeOf(static_cast<int>(m_pSelect[meshFirst]));
    if (code == u'T' || code == 0x4E86) return n;
    return JOcr::LimitCands(bestMesh, bestPeri, sure, n);
  }
  // When the two rankings disagree and either best distance is poor, neither is relied on to
  // shorten the list.
  if (m_pCoarseMesh[meshFirst] > 300 || m_pCoarsePeri[periFirst] > 200) return n;
  // Two different entries with the same kana code still agree on the reading, so few go on: with n
  // 40, a sure count of 5 gives 5 and a sure count of 1 gives 2.
  if (IsKana(bestMesh) && bestMesh == bestPeri) return std::min(n, sure > 2 ? sure : 2);
  return std::min(n, 10);
}

bool JOcrJP::StopSearch(int pass) { return StopRule(pass, true); }

// Adds 800 to the distances when the best code is one of a few symbols, or when the mesh or aspect
// contradicts its shape. Only the first candidate is tested, but all filled ones are raised, so
// their order and gaps stay: 500 and 700 become 1300 and 1500.
void JOcrJP::PenalizeResult() {
  const char16_t c = m_pCand->cand[0].code;
  const unsigned char* m = m_mesh;
  auto allZero = [m](std::initializer_list<int> cells) {
    for (int i : cells)
      if (m[i] != 0) return false;
    return true;
  };
  bool penalize = false;
  switch (c) {
    case 0xB4: case 0x3C3: case 0x2032: case 0x221D: case 0x221E: case 0x223D:
    case 0x3003: case 0x3006: case 0x309D: case 0x309E: case 0x30FD: case 0x30FE:
      penalize = true;
      break;
    case u'H':
      penalize = allZero({16, 17, 23, 24, 25, 28, 30, 31, 32});
      break;
    case u'J':
    case 0x300D:
      penalize = allZero({44, 45, 46});
      break;
    case 0x3A0:
      penalize = m[3] < 15 || m[45] != 0;
      break;
    case 0x2225:
      penalize = m_nAspectList < 200;
      break;
    case 0x39E: case 0x4E09: case 0x4E8C: case 0x5DE5:
      // These four codes are penalized in vertical text only.
      if (m_bHorizontal) break;
      if (m_nAspect > 100) penalize = true;
      else if (c == 0x4E8C) penalize = !(m[0] < m[42] && m[6] < m[48]);
      else if (c == 0x5DE5) penalize = allZero({23, 24, 25});
      break;
    default:
      break;
  }
  if (!penalize) return;
  for (int i = 0; i < 10; ++i) {
    // 32767 marks the end of the filled candidates and must not be raised.
    if (m_pCand->cand[i].value == 32767) break;
    m_pCand->cand[i].value = static_cast<uint16_t>(m_pCand->cand[i].value + 800);
  }
}

// Takes 100 off each candidate up to the first that is 0 or the end mark 32767, which keeps the
// gaps between those it changes.
void JOcrJP::Lower() {
  for (int i = 0; i < 10; ++i) {
    const uint16_t v = m_pCand->cand[i].value;
    if (v == 32767 || v == 0) break;
    m_pCand->cand[i].value = static_cast<uint16_t>(v - 100);
  }
}

void JOcrJP::BoostResult() {
  ITYRCandInfBase* c = m_pCand;
  const char16_t c0 = c->cand[0].code;
  const int d1 = c->cand[0].value, d2 = c->cand[1].value;
  // A case that leaves this alone marks the reading sure even when its size or distance test fails
  // and nothing is lowered.
  bool sure = true;
  switch (c0) {
    case u',':
      if (m_nWidth <= 5 && m_nHeight <= 8) Lower();
      break;
    case u'-':
    case 0x2015:
      if (m_nAspectList < 30) Lower();
      sure = false;
      break;
    case 0x2010: case 0x30FC: case 0x4E00:
      if (m_nAspectList < 30) Lower();
      break;
    case u'.':
      if (m_nWidth <= 5 && m_nHeight <= 5 && d1 > 900) Lower();
      break;
    case 0x3001:
      // A clear lead over the runner-up is needed: 500 against 850 is a gap of 350, so they become
      // 400 and 750.
      if (d2 - d1 > 300) Lower();
      break;
    case 0x3002:
      if (d2 - d1 > 100) Lower();
      break;
    case 0x306B:
      if (d1 < 850) Lower();
      break;
    case 0x5716:
      if (d1 < 850) Lower();
      sure = false;
      break;
    // These codes are neither lowered nor marked sure, whatever their distance.
    case u'/': case 0xB1: case 0x3B9: case 0x2025: case 0x4E09: case 0x4EBA: case 0x5165: case 0x51A5:
    case 0x529B: case 0x554F: case 0x5BAE: case 0x5DE5: case 0x6069: case 0x621F: case 0x6CB9: case 0x81FC:
    case 0x8C9D: case 0x9593: case 0x3042: case 0x3044: case 0x3046: case 0x3048: case 0x304A: case 0x3064:
    case 0x3084: case 0x3086: case 0x3088: case 0x308F: case 0x30A2: case 0x30A4: case 0x30A6: case 0x30A8:
    case 0x30AA: case 0x30AB: case 0x30C4: case 0x30C9: case 0x30CF: case 0x30E4: case 0x30E6: case 0x30E8:
    case 0x30EF:
      sure = false;
      break;
    default:
      sure = SjisLow(c0);
      break;
  }
  if (sure) c->inf |= 0x8000;
}

// Returns 0 when there is no chain dictionary or the reading is complete, -1 for an empty image,
// and otherwise the recognizer's own nonzero result, which skips the punctuation step.
int JOcrJP::RecogByChainDic(ITYRCandInfBase* cand, const tagTYR_IMAGE* image, int a, int b) {
  if (m_pChain == nullptr) return 0;
  // The product is taken in 64 bits so that large sides cannot overflow it to zero.
  if (int64_t{image->width} * image->height == 0) {
    std::printf("ErrorM : %d, %d\n", image->width, image->height);
    std::fflush(stdout);
    return -1;
  }
  // A rectangle of at most 4 by 4 is not given to the recognizer; it is read as a full stop at
  // distance 100.
  if (cand->Height() > 4 || cand->Width() > 4) {
    const int result = m_pChain->Recognize(cand, image, a, b);
    if (result != 0) return result;
  } else {
    cand->cand[0].Set(u'.', 100);
  }
  // This path does not go through Recog, so the mesh and the text direction are set here, before
  // the punctuation choice; the fill also clears the cells past the 49 features.
  std::fill(std::begin(m_mesh), std::end(m_mesh), 0);
  CalcMeshFeat49(image, cand, m_mesh);
  m_bHorizontal = m_pDic->IsHorizontal();
  ChoosePunctuation(cand, a, b);
  return 0;
}
