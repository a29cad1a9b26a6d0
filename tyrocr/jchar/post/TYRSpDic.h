// TYRSpDic: the special domain dictionaries of the language post-processor:
// up to 38 word lists read from the folder "exdic" of the dictionary folder,
// chosen by the bits of a 64-bit mask (bits 0-31 in the low word, 32-37 in
// the high word).
#pragma once
#include <cstdint>
#include "velko/core/IReference.h"
#include "velko/core/TYRObject.h"

class ITYRNomiWordLen;
class TYRPostBase;

class DLL_EXPORT TYRSpDic : public TYRObject, public IReference {
 public:
  static constexpr int kSlots = 38;

  // Loads the dictionary of every set bit; an exception deletes the ones
  // loaded so far and passes on.
  TYRSpDic(ITYRNomiWordLen* owner, uint32_t maskLow, uint32_t maskHigh);
  TYRSpDic(const TYRSpDic&) = delete;
  TYRSpDic& operator=(const TYRSpDic&) = delete;
  ~TYRSpDic() override;

  // The file name of a slot (null outside).
  static const char* SlotName(int slot);
  // The list of a slot, null when not loaded.
  TYRPostBase* Get(int slot) const { return slot >= 0 && slot < kSlots ? m_pDics[slot] : nullptr; }
  uint32_t MaskLow() const { return m_nMask[0]; }
  uint32_t MaskHigh() const { return m_nMask[1]; }

  using TYRObject::operator new;
  using TYRObject::operator delete;

 private:
  void Free();

  ITYRNomiWordLen* m_pOwner;
  uint32_t m_nMask[2] = {0, 0};
  TYRPostBase* m_pDics[kSlots] = {};
};
