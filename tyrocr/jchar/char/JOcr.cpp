// JOcr construction over the dictionary, the recognition entry, the size
// measures and the user pattern dictionary switch.
#include "jchar/char/JOcr.h"

#include <algorithm>
#include <cstring>

#include "jchar/char/CharFeatures.h"
#include "jchar/char/StrokeBridge.h"
#include "preproc/mono/TYRRunLen.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/text/ITYRUnicode.h"

namespace {
// Guards the edit of a shared kana cluster list.
bool g_bKanaListEdit = false;

[[noreturn]] void Refuse(const char16_t* text) { throw TYRException(512, text); }
}  // namespace

IJOcr::IJOcr(const TYRDic* dic, int maxCharSize)
    : m_nLanguage(dic->GetLanguage()),
      m_pRecords(dic->GetMDctTbl()),
      m_nRecordCount(dic->GetCatSize()),
      m_nSizeLimit(maxCharSize + 5) {
  m_pRunLen = new TYRRunLen(maxCharSize, maxCharSize);
}

IJOcr::~IJOcr() { delete m_pRunLen; }

unsigned IJOcr::CalcPtnDist(int classIndex, const unsigned char* pattern, const unsigned char* mesh) const {
  if (classIndex < 0 || classIndex >= m_nRecordCount) return TYRPtnDic::kFar;
  return CalcPtnDist(m_pRecords[classIndex], pattern, mesh);
}

JOcr::JOcr(TYRDic* dic, int maxImageExtent, uint8_t flags, int maxCharSize)
    : IJOcr(dic, maxCharSize),
      m_pDic(dic),
      m_pHeader(dic->GetDictHeader()),
      m_nProtoCount(m_pHeader->protoCount),
      m_pAlternates(m_pHeader->alternates),
      m_pAllowed(dic->GetKobetuRcgTbl()),
      m_nMaxImageExtent(maxImageExtent),
      m_nFlags(flags) {
  Validate();
  const uint8_t* file = m_pHeader->file;
  m_pKanaList = reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(file + m_pHeader->head.kanaClusterOffset));
  const uint16_t* p = reinterpret_cast<const uint16_t*>(file + m_pHeader->head.sizeListsOffset);
  for (int i = 0; i < kSizeLists; ++i) {
    m_pSizeLists[i] = p;
    for (; *p != dicfile::kListEnd; ++p)
      if (i < kSizeLists - 1 && p != m_pSizeLists[i] && p[-1] > p[0])
        throw TYRException(513, "Cluster elements must sorted.\n");
    ++p;
  }
  EditKanaList();
  try {
    Allocate();
  } catch (...) {
    FreeAll();
    throw;
  }
}

// The loader bounds every list by the file and every list entry by the
// class count; the classifier's own fixed indexes and the prototype tables
// are checked here.
void JOcr::Validate() const {
  if (m_nRecordCount < kFixedRecordLimit) Refuse(u"JOcr::JOcr() dictionary has too few records");
  if (m_nRecordCount > kMaxRecords) Refuse(u"JOcr::JOcr() dictionary has too many records");
  const JOCR_DICT_FILEHEAD_t& h = m_pHeader->head;
  if (m_nProtoCount <= 0) return;
  if (h.centreLength < 64) Refuse(u"JOcr::JOcr() prototype centres are too short");
  const uint32_t posEntries = (h.kanaClusterOffset - h.memberPosOffset) / 2;
  const uint32_t members = (h.memberPosOffset - h.membersOffset) / 2;
  if (posEntries < static_cast<uint32_t>(m_nProtoCount) + 1) Refuse(u"JOcr::JOcr() prototype member table is short");
  for (int p = 0; p < m_nProtoCount; ++p)
    if (m_pHeader->memberPos[p] > m_pHeader->memberPos[p + 1] || m_pHeader->memberPos[p + 1] > members)
      Refuse(u"JOcr::JOcr() prototype member ranges are broken");
  for (uint32_t i = 0; i < m_pHeader->memberPos[m_nProtoCount]; ++i)
    if (m_pHeader->members[i] >= m_nRecordCount) Refuse(u"JOcr::JOcr() prototype member out of range");
}

// Every record of size-class list 29 leaves the kana cluster list, in the
// shared image; a later classifier finds nothing more to remove.
void JOcr::EditKanaList() {
  TYRObject::WaitForCritical(&g_bKanaListEdit);
  try {
    // The list is shared by every engine and read while other engines
    // classify: it is written only while something is still to be taken
    // out, so the first object edits it and later ones only read it.
    const uint16_t* exclude = m_pSizeLists[29];
    uint16_t* out = m_pKanaList;
    const uint16_t* in = m_pKanaList;
    for (; *in != dicfile::kListEnd; ++in) {
      bool found = false;
      for (const uint16_t* e = exclude; *e != dicfile::kListEnd; ++e)
        if (*e == *in) {
          found = true;
          break;
        }
      if (found) continue;
      if (out != in) *out = *in;
      ++out;
    }
    if (out != in) *out = dicfile::kListEnd;
  } catch (...) {
    TYRObject::ReleaseCritical(&g_bKanaListEdit);
    throw;
  }
  TYRObject::ReleaseCritical(&g_bKanaListEdit);
}

void JOcr::Allocate() {
  IMem* mem = GetMemory();
  const unsigned n = static_cast<unsigned>(m_nRecordCount);
  const unsigned protos = static_cast<unsigned>(m_nProtoCount > 0 ? m_nProtoCount : 1);
  m_pProtoRank = static_cast<int32_t*>(mem->MemAlloc(protos * 4));
  m_pProtoDist = static_cast<uint32_t*>(mem->MemAlloc(protos * 4));
  m_pSelect = static_cast<uint32_t*>(mem->MemAllocNoInit(n * 4));
  m_pSelected = static_cast<uint8_t*>(mem->MemAllocNoInit(n));
  m_pCoarseMesh = static_cast<uint32_t*>(mem->MemAlloc(n * 4));
  m_pCoarsePeri = static_cast<uint32_t*>(mem->MemAlloc(n * 4));
  m_pFine = static_cast<uint32_t*>(mem->MemAlloc(n * 4));
  m_pMeshRank = static_cast<int32_t*>(mem->MemAlloc(n * 4));
  m_pPeriRank = static_cast<int32_t*>(mem->MemAlloc(n * 4));
  // The queue may hold a record once from each ranking and once more from
  // the related candidates.
  m_pQueue = static_cast<int32_t*>(mem->MemAllocNoInit(n * 4));
  m_pCache = static_cast<int32_t*>(mem->MemAlloc(n * 4));
  m_pResultCodes = static_cast<uint16_t*>(mem->MemAlloc(n * 2));
  // The rankings sort records or prototypes.
  m_pRankPairs = static_cast<uint64_t*>(mem->MemAllocNoInit((n > protos ? n : protos) * 8));
  m_nSelectWritten = m_nCacheQueued = -1;  // the selection holds whatever the heap gave
}

void JOcr::FreeAll() {
  IMem* mem = GetMemory();
  void* blocks[] = {m_pWorkList, m_pProtoRank, m_pProtoDist, m_pSelect, m_pSelected, m_pCoarseMesh, m_pCoarsePeri,
                    m_pFine,     m_pMeshRank,  m_pPeriRank,  m_pQueue,  m_pCache,    m_pResultCodes,
                    m_pRankPairs};
  for (void* b : blocks)
    if (b != nullptr) mem->MemFree(b);
  m_pWorkList = nullptr;
}

JOcr::~JOcr() {
  FreeAll();
  delete m_pBridge;
  if (m_pUsrPtn != nullptr) IReference::ReleaseRef(m_pUsrPtn);
}

void JOcr::SetCharSize(const tagTYR_IMAGE*, int refSize, int rawPosition) {
  const int w = m_pCand->Width(), h = m_pCand->Height();
  m_nWidth = w;
  m_nHeight = h;
  m_nRefSize = refSize;
  m_nRawPosition = rawPosition;
  m_bHorizontal = m_pDic->IsHorizontal();
  if (w != 0) {
    m_nAspect = ((h * 51200 / w) + 256) / 512;
  } else {
    m_nAspect = 2147483647;
  }
  m_nAspectList = m_nAspect;
  m_nHeightPct = ((h * 51200 / refSize) + 256) / 512;
  m_nWidthPct = ((w * 51200 / refSize) + 256) / 512;
  if (rawPosition == kNoPosition) {
    m_nPosition = kNoPosition;
  } else {
    const int d = m_bHorizontal ? h : w;
    // 64-bit: a raw position far outside the line must not overflow.
    m_nPosition = static_cast<int32_t>((((2 * int64_t{rawPosition} - d) * 25600 / refSize) + 256) / 512);
  }
}

bool JOcr::Recog(ITYRCandInfBase* cand, const tagTYR_IMAGE* image, int refSize, int rawPosition) {
  m_pCand = cand;
  if (refSize <= 0) throw TYRException(2);
  const int w = cand->Width(), h = cand->Height();
  const int64_t right = int64_t{cand->Left()} + w, bottom = int64_t{cand->Top()} + h;
  if (w < 0 || h < 0 || rawPosition < 0 || cand->Left() < 0 || cand->Top() < 0 ||
      right > std::min(image->width, m_nMaxImageExtent) || bottom > std::min(image->height, m_nMaxImageExtent) ||
      w > m_nSizeLimit || h > m_nSizeLimit)
    throw TYRException(2);
  SetCharSize(image, refSize, rawPosition);
  std::memset(m_mesh, 0, sizeof m_mesh);
  std::memset(m_peri, 0, sizeof m_peri);
  CalcMeshFeat49(image, cand, m_mesh);
  CalcPeriFeat64(cand, image, m_peri, m_pRunLen);
  rcgchar();
  SecondLook(image);
  return cand->cand[0].value == 10;
}

TYRPtnDic* JOcr::CloneUsrPtnDic() {
  if (m_pUsrPtn == nullptr) return nullptr;
  TYRPtnDic* copy = static_cast<TYRPtnDic*>(m_pUsrPtn->Clone());
  if (copy == nullptr) return nullptr;
  IReference::ReleaseRef(m_pUsrPtn);
  m_pUsrPtn = copy;
  return copy;
}

bool JOcr::ChangeUsrPtnDic(const char16_t* fileName) {
  if (fileName == nullptr) throw TYRException(2, u"JOcr::ChangeUsrPtnDic() fileName must not be NULL");
  // File names are UTF-8 here (at most 260 bytes with the terminator).
  char name[260] = {};
  ITYRUnicode::utf8(name, fileName, static_cast<int>(sizeof name));
  if (m_pUsrPtn != nullptr && std::strcmp(m_pUsrPtn->GetUsrDicName(), name) == 0) return false;
  TYRPtnDic* next = nullptr;
  try {
    next = new (GetMemory()) TYRPtnDic(m_pDic->GetMeshDic(), name);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const TYRException& e) {
    if (e.No() == 1) return false;
    throw;
  }
  if (m_pUsrPtn != nullptr) IReference::ReleaseRef(m_pUsrPtn);
  m_pUsrPtn = next;
  return true;
}
