/*
 * Loads the word lists picked by a bit mask, one TYRPostBase per slot, and holds them until Free
 * releases them.
 */
#include "jchar/post/TYRSpDic.h"

#include <string>

#include "jchar/DictionaryMng.h"
#include "jchar/post/TYRPostBase.h"

namespace {
const char* const kNames[TYRSpDic::kSlots] = {
    "ibscad.dic", "ibslan.dic", "ibsint.dic", "ibsene.dic", "ibsgas.dic", "ibstel.dic", "ibspcm.dic", "ibsbus.dic",
    "ibspla.dic", "ibsmac.dic", "ibsrad.dic", "ibsmed.dic", "ibsche.dic", "ibssci.dic", "ibsenv.dic", "ibsmah.dic",
    "ibswea.dic", "ibsmin.dic", "ibsfin.dic", "ibsmil.dic", "ibsmea.dic", "ibscon.dic", "ibsnuc.dic", "ibsopt.dic",
    "ibsaer.dic", "ibsedp.dic", "ibsbio.dic", "ibstex.dic", "ibsshi.dic", "ibsrai.dic", "ibsele.dic", "ibssmi.dic",
    "ibsapl.dic", "ibsphy.dic", "ibslos.dic", "ibsmis.dic", "ibslaw.dic", "ibscar.dic"};
}  // namespace

const char* TYRSpDic::SlotName(int slot) { return slot >= 0 && slot < kSlots ? kNames[slot] : nullptr; }

TYRSpDic::TYRSpDic(ITYRNomiWordLen* owner, uint32_t maskLow, uint32_t maskHigh) : m_pOwner(owner) {
  // Widened first, as shifting a 32-bit value by 32 is undefined.
  const uint64_t mask = (uint64_t{maskHigh} << 32) | maskLow;
  try {
    for (int i = 0; i < kSlots; ++i) {
      if ((mask >> i & 1) == 0) continue;
      const std::string path = std::string(DictionaryMng::GetFolder()) + "exdic/" + kNames[i];
      m_pDics[i] = new TYRPostBase(path.c_str());
      // Set only after loading succeeds; slot 33 sets bit 1 of word 1.
      m_nMask[i / 32] |= 1u << (i % 32);
    }
  } catch (...) {
    // The destructor does not run when a constructor throws.
    Free();
    throw;
  }
}

TYRSpDic::~TYRSpDic() { Free(); }

void TYRSpDic::Free() {
  for (TYRPostBase*& d : m_pDics) {
    IReference::ReleaseRef(d);
    d = nullptr;
  }
  m_nMask[0] = m_nMask[1] = 0;
}
