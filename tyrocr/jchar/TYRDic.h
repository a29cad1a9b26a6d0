// TYRDic: the dictionary core of the printed-character classifier. Adds the
// table of character records by class index and its switch between the
// horizontal records and the vertical-writing variants of the main
// dictionary. Made per engine over its language's recognition dictionary.
#pragma once
#include "jchar/TYRDicCore.h"

namespace TYR {
class tagITYRCandInf;
}

class DLL_EXPORT TYRDic : public TYRDicCore {
 public:
  // main must be given and loaded (code 2 otherwise).
  TYRDic(tagTYRLanguageID language, const Dictionary* main, const Dictionary* second);
  ~TYRDic() override;

  const char16_t* GetDicName() const { return m_pName; }
  const JOCR_DICT_HEADER_t* GetDictHeader() const { return m_pMain->GetDictHeader(); }
  const JOCR_MESH_DICT_t* const* GetMDctTbl() const { return m_pMesh; }
  bool IsHorizontal() const { return m_bHorizontal != 0; }
  // Points each variant's partner class at the variant record (vertical)
  // or back at its own record (horizontal).
  void ExchgPartOfDct(bool horizontal);
  // Removes the candidates that may not be recognised from every record of
  // the chain; a record left empty reads a space. Returns the chain.
  TYR::tagITYRCandInf* DeleteNotSpecifiedClass(TYR::tagITYRCandInf* chain);

 protected:
  char16_t* m_pName = nullptr;
  const JOCR_TY_ENTRY_t* m_pVariants = nullptr;
  const JOCR_MESH_DICT_t** m_pMesh = nullptr;
  uint8_t m_bHorizontal = 1;
  int32_t m_nVariants = 0;
};
