// IJOcr: the printed-character classifier as the rest of the engine sees it.
// Recog fills the ten candidates of a record from one character rectangle;
// the user pattern operations reach the attached user pattern dictionary.
// The interface also holds what every classifier needs before its first
// character: the dictionary's language, its record table, the size limit
// (largest character size + 5), the speed flag and a run-length object big
// enough for the largest character.
#pragma once
#include <cstdint>
#include "jchar/DictionaryFormat.h"
#include "jchar/TYRPtnDic.h"
#include "velko/cand/ITYRCandInfBase.h"
#include "velko/image/TYRImageDesc.h"

class TYRDic;
class TYRRunLen;

class DLL_EXPORT IJOcr : public TYRPtnMeasure {
 public:
  // Raw position of a character without a text line.
  static constexpr int kNoPosition = 34136;

  IJOcr(const TYRDic* dic, int maxCharSize);
  IJOcr(const IJOcr&) = delete;
  IJOcr& operator=(const IJOcr&) = delete;
  ~IJOcr() override;

  // Fills the record's candidates; true when the first value is exactly 10.
  virtual bool Recog(ITYRCandInfBase* cand, const tagTYR_IMAGE* image, int refSize, int rawPosition) = 0;
  virtual TYRDic* GetDic() const = 0;
  virtual TYRPtnDic* GetUsrPtnDic() const = 0;
  // A private copy that replaces the attached dictionary; null when none
  // is attached or another copy lives.
  virtual TYRPtnDic* CloneUsrPtnDic() = 0;
  // Attaches the dictionary stored in the file; false when it is the one
  // attached already or its memory cannot be had.
  virtual bool ChangeUsrPtnDic(const char16_t* fileName) = 0;
  // The fine distance with the pattern in place of the record's mesh mean.
  virtual unsigned CalcPtnDist(const JOCR_MESH_DICT_t* record, const unsigned char* pattern,
                               const unsigned char* mesh) const = 0;
  // The user pattern dictionary measures by class index.
  unsigned CalcPtnDist(int classIndex, const unsigned char* pattern, const unsigned char* mesh) const override;

  tagTYRLanguageID GetLanguage() const { return m_nLanguage; }
  int GetSizeLimit() const { return m_nSizeLimit; }
  int GetMaxCharSize() const { return m_nSizeLimit - 5; }
  bool SetSpeedMode(bool on) {
    const bool previous = m_bSpeed;
    m_bSpeed = on;
    return previous;
  }
  bool GetSpeedMode() const { return m_bSpeed; }
  // The run-length work object of the peripheral features.
  TYRRunLen* GetRunLen() const { return m_pRunLen; }

 protected:
  tagTYRLanguageID m_nLanguage;
  const JOCR_MESH_DICT_t* const* m_pRecords;
  int32_t m_nRecordCount;
  int32_t m_nSizeLimit;
  bool m_bSpeed = false;
  TYRRunLen* m_pRunLen = nullptr;
};
