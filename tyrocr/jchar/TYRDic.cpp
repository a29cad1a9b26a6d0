/*
 * Builds a table of record pointers by class index over the main dictionary and redirects single
 * entries when the writing direction changes. The records stay in the dictionary; the table alone
 * is owned here.
 */
#include "jchar/TYRDic.h"

#include "velko/cand/tagITYRCandInf.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"

TYRDic::TYRDic(tagTYRLanguageID language, const Dictionary* main, const Dictionary* second)
    : TYRDicCore(language, main, second) {
  const JOCR_DICT_HEADER_t* header = main != nullptr ? main->GetDictHeader() : nullptr;
  if (header == nullptr) TYR_THROW(2, u"TYRDic::TYRDic");
  m_pVariants = header->variants;
  m_nVariants = header->variantCount;
  m_pMesh = static_cast<const JOCR_MESH_DICT_t**>(
      Mem()->MemAlloc(static_cast<unsigned>(sizeof(JOCR_MESH_DICT_t*) * (m_nCatSize + 1u))));
  for (int i = 0; i < m_nCatSize; ++i) m_pMesh[i] = &header->records[i];
}

TYRDic::~TYRDic() {
  TYR2MemFree(const_cast<JOCR_MESH_DICT_t**>(m_pMesh));
  TYR2MemFree(m_pName);
}

// Overwrites the slot of each variant's partner class, so switching back restores the first
// pointers without a saved table.
void TYRDic::ExchgPartOfDct(bool horizontal) {
  if (IsHorizontal() == horizontal) return;
  m_bHorizontal = horizontal ? 1 : 0;
  for (int i = 0; i < m_nVariants; ++i) {
    const JOCR_TY_ENTRY_t& e = m_pVariants[i];
    m_pMesh[e.record->partner] = horizontal ? e.partner : e.record;
  }
}

// Packs the kept candidates to the front in place, in their order. Space and line feed map to -2
// and -3, not -1, so they stay.
TYR::tagITYRCandInf* TYRDic::DeleteNotSpecifiedClass(TYR::tagITYRCandInf* chain) {
  for (TYR::tagITYRCandInf* r = chain; r != nullptr; r = r->next) {
    int kept = 0;
    for (int j = 0; j < TYR::tagITYRCandInf::kCands && r->cand[j].code != 0; ++j)
      if (GetIndexTgt(r->cand[j].code) != -1) r->cand[kept++] = r->cand[j];
    if (kept == 0) r->cand[kept++].Set(32, 0);
    for (int j = kept; j < TYR::tagITYRCandInf::kCands; ++j) r->cand[j].Set(0, 0);
  }
  return chain;
}
