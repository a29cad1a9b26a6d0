// ICandFactory: the maker of candidate records; the engine implements it.
// The records it makes belong to the caller. Memory follows the rule of the
// plain classes.
#pragma once
#include "velko/cand/tagITYRCandInf.h"

class DLL_EXPORT ICandFactory : public TYRThreadHeapAlloc {
 public:
  virtual ~ICandFactory() = default;
  // The record's contents with the rectangle as its box.
  virtual TYR::tagITYRCandInf* Create(const TYR::tagITYRCandInf& record, const TYR::ITYRRect& rect) = 0;
  // A copy of the record.
  virtual TYR::tagITYRCandInf* Create(const TYR::tagITYRCandInf* record) = 0;
  // The same as the first form, arguments the other way round.
  virtual TYR::tagITYRCandInf* Create(const TYR::ITYRRect& rect, const TYR::tagITYRCandInf& record) = 0;
  virtual TYR::tagITYRCandInf* Create(char16_t code) = 0;
  virtual TYR::tagITYRCandInf* Create() = 0;
};
