// DictionaryZul: the statistical dictionary of the hand-written character
// classifier: per class a mean vector, eigenvectors and weights in a
// reduced feature space, and one projection matrix from the raw feature
// space. It reads its own sequential file format (little-endian) and is a
// Dictionary so that a dictionary core can look codes up in it. Process-
// wide objects ("snd_jp.dic", "hand_jp.dic") are loaded on the first Get
// and freed on the last Release; all tables come from the process-wide
// memory manager.
#pragma once
#include <cstdint>
#include <cstdio>
#include "jchar/Dictionary.h"

class DLL_EXPORT DictionaryZul : public Dictionary {
 public:
  explicit DictionaryZul(const char* name);
  DictionaryZul(const DictionaryZul&) = delete;
  DictionaryZul& operator=(const DictionaryZul&) = delete;
  ~DictionaryZul() override;

  void LoadDic(const char* path, int* size) override;
  void FreeDic() override;
  // Reads the fields from the input dimension to the class terms.
  virtual void LoadBody(FILE* file);

  // Loads from an open stream positioned at the start of the file; size
  // receives the bytes read. LoadDic opens the file and calls it.
  void LoadStream(FILE* file, int* size);

  int GetVersion() const { return static_cast<int>(m_nReserved); }
  int GetK() const { return m_nK; }
  int GetL() const { return m_nL; }
  int GetD() const { return m_nD; }
  double GetParam1() const { return m_dParam1; }
  double GetParam2() const { return m_dParam2; }
  int GetIntParam1() const { return m_nIntParam1; }
  int GetIntParam2() const { return m_nIntParam2; }
  const int32_t* GetMeans() const { return m_pMeans; }
  const int32_t* GetCoarse() const { return m_pCoarse; }
  const int32_t* GetEigen() const { return m_pEigen; }
  const float* GetWeights() const { return m_pWeights; }
  const float* GetMatrix() const { return m_pMatrix; }
  const int32_t* GetTerms() const { return m_pTerms; }

  static constexpr int kMaxCatSize = 6000;
  static constexpr int kNoVersionCodePage = 66468;

 protected:
  void ResetParams();
  // Class bits of a version-0 dictionary by the index ranges of fixed
  // characters.
  void SetClassBits();

  int32_t m_nK = 392;
  int32_t m_nL = 392;
  int32_t m_nD = 392;
  double m_dParam1 = 0.5;
  double m_dParam2 = 0;
  int32_t m_nIntParam1 = 500;
  int32_t m_nIntParam2 = 500;
  int32_t* m_pMeans = nullptr;
  int32_t* m_pCoarse = nullptr;
  int32_t* m_pEigen = nullptr;
  float* m_pWeights = nullptr;
  float* m_pMatrix = nullptr;
  int32_t* m_pTerms = nullptr;
  uint32_t* m_pOwnClasses = nullptr;
  // Bytes of the file behind the current position (bounds every table).
  uint64_t m_nRemaining = 0;
};

// Projects a raw feature vector of D values (changed in place: each value
// becomes its square root) into K values in 1/16384 units; work holds K
// doubles.
DLL_EXPORT void ProjectZulFeature(const DictionaryZul* dic, int* out, double* work, double* feature);
