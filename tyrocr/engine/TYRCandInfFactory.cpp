/*
 * Makes candidate records, a fresh _TYRCandInf at every call: from a rectangle alone, from another
 * record, from one character code, or empty.
 */
#include "engine/TYRCandInfFactory.h"

#include "velko/cand/TYRCandInf.h"

TYRCandInfFactory::~TYRCandInfFactory() = default;

TYR::tagITYRCandInf* TYRCandInfFactory::Create(const TYR::tagITYRCandInf&, const TYR::ITYRRect& rect) {
  return new _TYRCandInf(rect);
}

TYR::tagITYRCandInf* TYRCandInfFactory::Create(const TYR::tagITYRCandInf* record) {
  // Engine records are _TYRCandInf objects; null (or a foreign record)
  // gives the empty record.
  return new _TYRCandInf(dynamic_cast<const _TYRCandInf*>(record));
}

// Gives the same record as the overload with the arguments swapped; the passed record is ignored
// here too.
TYR::tagITYRCandInf* TYRCandInfFactory::Create(const TYR::ITYRRect& rect, const TYR::tagITYRCandInf&) {
  return new _TYRCandInf(rect);
}

TYR::tagITYRCandInf* TYRCandInfFactory::Create(char16_t code) { return new _TYRCandInf(code); }

TYR::tagITYRCandInf* TYRCandInfFactory::Create() { return new _TYRCandInf(); }
