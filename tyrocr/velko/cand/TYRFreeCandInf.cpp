/*
 * Releases record chains by walking their next links: engine records through Destroy, flat records
 * as raw memory. The two flat entry points share one walk.
 */
#include "velko/cand/TYRFreeCandInf.h"

#include <cstddef>
#include <cstring>

#include "velko/cand/ITYRCandInfBase.h"
#include "velko/core/IMem.h"
#include "zq/tyr_candinf.h"

// The walk reads the next pointer where the flat interface's record keeps it.
static_assert(offsetof(_TYR_CandInf, next) == velko::kFlatCandNextOffset, "flat record's next pointer moved");

void TYR2FreeCandInf(TYR::tagITYRCandInf* chain) {
  try {
    ITYRCandInfBase::Destroy(chain);
  } catch (...) {
  }
}

namespace {
void FreeFlatChain(void* record) {
  try {
    while (record != nullptr) {
      void* next = nullptr;
      // Read before the record is freed. With 8-byte pointers the offset is 80, which is 76
      // rounded up.
      std::memcpy(&next, static_cast<const char*>(record) + velko::kFlatCandNextOffset, sizeof next);
      TYR2MemFree(record);
      record = next;
    }
  } catch (...) {
  }
}
}  // namespace

void TYR2FreeCandInf(_TYR_CandInfW* chain) { FreeFlatChain(chain); }

extern "C" void TYR2FreeCandInfA(_TYR_CandInf* chain) { FreeFlatChain(chain); }
