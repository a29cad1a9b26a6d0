// TYRPtnDic: the user pattern dictionary: characters a user taught the
// printed-character classifier, each stored as one 568-byte record (code,
// image of up to 64 x 64 pixels, mesh feature, attribute value) in a user
// dictionary file. Older files (564- and 560-byte records) are converted
// when opened, and Shift-JIS codes become UTF-16 with a UTF-16 index. The
// engine edits a private copy made by Clone, one at a time in the process.
#pragma once
#include <cstdint>
#include "jchar/TYRUsrDic.h"
#include "velko/geometry/ITYRRect.h"
#include "velko/image/TYRImageDesc.h"

// One stored pattern.
struct TYRPtnRecord {
  uint16_t code;           // dictionary form (UTF-16)
  uint8_t image[64][8];    // one 8-byte row per image row, top first
  uint8_t mesh[49];        // 7 x 7 mesh feature
  uint8_t unused;
  uint32_t attribute;      // the value given when the pattern was added
};
static_assert(sizeof(TYRPtnRecord) == 568);

// How the classifier measures a stored pattern against a character: the
// distance between the class's record model, the pattern's mesh feature and
// the character's mesh vector.
class DLL_EXPORT TYRPtnMeasure {
 public:
  virtual ~TYRPtnMeasure() = default;
  virtual unsigned CalcPtnDist(int classIndex, const unsigned char* patternMesh, const unsigned char* mesh) const = 0;
};

class DLL_EXPORT TYRPtnDic : public TYRUsrDic {
 public:
  static constexpr int kRecordSize = 568;
  static constexpr int kBufferSize = 576;
  static constexpr unsigned kFar = 3186225;

  // A missing file gives an empty dictionary; TYRWarning 536 for an older
  // file that does not convert.
  TYRPtnDic(const Dictionary* dic, const char* fileName);
  ~TYRPtnDic() override;

  // An empty dictionary on the same memory manager (no file).
  TYRObject* CreateThinClone() const override;
  // The editing copy: null while another one lives.
  TYRObject* Clone() const override;
  int GetRecUnits(unsigned) const override { return 1; }
  // A zeroed 576-byte buffer (free with TYR2MemFree).
  void* NewUsrRec() override;
  void* ReadUsrRec(void* buffer, unsigned pos, unsigned entry) override;
  int GetRecordSize() const override { return kBufferSize; }
  // Not supported (0x10000): patterns are deleted with Delete.
  int FindWord(int entry, const void* record, int units) override;

  // The code of the nearest pattern whose code the recognition dictionary
  // has (0 and kFar when there is none); later patterns win ties.
  virtual char16_t FindNearestPtn(unsigned* distance, const TYRPtnMeasure* measure, const unsigned char* mesh);
  // Stores the rectangle of the image as a pattern of the code.
  virtual void ADD(const tagTYR_IMAGE* image, const TYR::ITYRRect* rect, char16_t code, int value);
  virtual void Delete(int n);

  bool IsEditingCopy() const { return m_bEditing != 0; }
  const TYRPtnRecord* GetPattern(int n) const { return reinterpret_cast<const TYRPtnRecord*>(GetUDPtr(n)); }

 private:
  TYRPtnDic(const Dictionary* dic, FILE* none);
  // Older record sizes, with their attribute values.
  void ConvertOld();
  // After Shift-JIS codes became UTF-16: the index by the new keys, the
  // records in their order of addition with their times.
  void Rebuild();

  uint8_t m_bEditing = 0;
  static bool s_bEditCopy;
};
