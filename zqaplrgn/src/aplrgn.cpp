// CZqAplrgn: construction, the listeners, the memory operations and the
// freeing of region lists. Every block goes through the memory listener
// when one is installed, else through global memory (region records
// through the C++ heap).
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "aplrgn_internal.h"
#include "platform/global_memory.h"
#include "zqaplrgn/zq_aplrgn.h"

// The destructor, ReleaseAll and InitAplrgn all lead to FreeAplrgn, which takes a region list
// apart: first what hangs from a record, then the record itself. m_list and m_detached together
// say who owns the list, and a nonzero m_detached makes these paths leave it alone. Each free
// picks its route by the listener set at that moment, so a listener has to be installed before the
// first allocation and kept until the last free.
CZqAplrgnMemoryListener::CZqAplrgnMemoryListener() = default;
CZqAplrgnMemoryListener::CZqAplrgnMemoryListener(const CZqAplrgnMemoryListener&) = default;
CZqAplrgnMemoryListener& CZqAplrgnMemoryListener::operator=(const CZqAplrgnMemoryListener&) = default;
CZqAplrgnImageListener::CZqAplrgnImageListener() = default;
CZqAplrgnImageListener::CZqAplrgnImageListener(const CZqAplrgnImageListener&) = default;
CZqAplrgnImageListener& CZqAplrgnImageListener::operator=(const CZqAplrgnImageListener&) = default;

namespace zqaplrgn {

std::string FaceField(const char* field) {
  if (!field) return std::string();
  // The bound of 31 also ends a field that holds no NUL, so the read stays inside its 32 bytes.
  return std::string(field, strnlen(field, 31));
}

void SetFaceField(char* field, const std::string& name) {
  std::memset(field, 0, 32);
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), 31));
}

}  // namespace zqaplrgn

CZqAplrgn::CZqAplrgn() {
  // The attributes every record that ZqDocToAplrgn fills starts from.
  m_attrTemplate.attrWord = 1;
  static constexpr int16_t kCharSettings[7] = {2, 0, 0, 2, 2, 2, 2};
  std::copy(std::begin(kCharSettings), std::end(kCharSettings), m_attrTemplate.charSettings);
}

CZqAplrgn::~CZqAplrgn() { ReleaseAll(); }

void CZqAplrgn::ReleaseAll() {
  // FreeAplrgn sets m_list to null, so the destructor finds nothing left to free after an explicit
  // ReleaseAll.
  if (m_list && !m_detached) FreeAplrgn(&m_list);
}

void CZqAplrgn::ReleaseAplRgn() { ReleaseAll(); }

void CZqAplrgn::AddMemoryListener(CZqAplrgnMemoryListener* listener) { m_memoryListener = listener; }
void CZqAplrgn::AddImageListener(CZqAplrgnImageListener* listener) { m_imageListener = listener; }

void* CZqAplrgn::AllocMemory(long bytes) {
  // Converted to size_t, a negative count would become a huge request.
  if (bytes < 0) return nullptr;
  if (m_memoryListener) return m_memoryListener->AllocMemory(bytes);
  return GlobalAlloc(GMEM_ZEROINIT, static_cast<size_t>(bytes));
}

void CZqAplrgn::FreeMemory(void* block) {
  if (!block) return;
  if (m_memoryListener) {
    m_memoryListener->FreeMemory(block);
  } else {
    GlobalFree(block);
  }
}

void* CZqAplrgn::newAPL_REGN() {
  if (m_memoryListener) return m_memoryListener->newAPL_REGN();
  return ::operator new(sizeof(_APL_REGN), std::nothrow);
}

void CZqAplrgn::deleteAPL_REGN(_APL_REGN* region) {
  if (!region) return;
  if (m_memoryListener) {
    m_memoryListener->deleteAPL_REGN(region);
  } else {
    ::operator delete(static_cast<void*>(region));
  }
}

void CZqAplrgn::FreeCandInf(_TYR_CandInf** chain) {
  if (!chain) return;
  // The records in order, stopping at a record met before (a cycle).
  std::vector<_TYR_CandInf*> records;
  std::unordered_set<const _TYR_CandInf*> seen;
  // The chain is read completely before anything is freed, since next lives in the records. A, B,
  // C with C pointing back to B gives A, B, C, each freed once.
  for (_TYR_CandInf* c = *chain; c && seen.insert(c).second; c = c->next) records.push_back(c);
  for (auto it = records.rbegin(); it != records.rend(); ++it) FreeMemory(*it);
  *chain = nullptr;
}

void CZqAplrgn::FreeAplrgn(_APL_REGN** list) {
  if (!list) return;
  std::vector<_APL_REGN*> records;
  std::unordered_set<const _APL_REGN*> seen;
  for (_APL_REGN* r = *list; r && seen.insert(r).second; r = r->next) records.push_back(r);
  // From the last record to the first.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    _APL_REGN* r = *it;
    // The kind decides how the attached data is released, so it must not change once a record has
    // been filled.
    if (r->attr.kind == APL_KIND_TABLE) {
      zqaplrgn::FreeTable(*this, r);
    } else if (r->recogPr) {
      auto* chain = static_cast<_TYR_CandInf*>(r->recogPr);
      FreeCandInf(&chain);
      r->recogPr = nullptr;
    }
    deleteAPL_REGN(r);
  }
  *list = nullptr;
}

_APL_REGN* CZqAplrgn::GetAplrgn(int detach) {
  // The last call counts: a later call with 0 makes the converter the owner again.
  m_detached = detach;
  return m_list;
}

void CZqAplrgn::InitAplrgn() {
  if (m_list && !m_detached) FreeAplrgn(&m_list);
  // A detached list was not freed above, so it is only forgotten here.
  m_list = nullptr;
  m_detached = 0;
}
