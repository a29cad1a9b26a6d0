// TYRCandInfFactory: the engine's maker of candidate records. Every record
// is a _TYRCandInf on the calling thread's memory manager and belongs to
// the caller (TYR2FreeCandInf). An engine owns its factory until another
// one is installed.
#pragma once
#include "velko/cand/ICandFactory.h"
#include "velko/core/TYRObject.h"

class DLL_EXPORT TYRCandInfFactory : public TYRObject, public ICandFactory {
 public:
  TYRCandInfFactory() = default;
  ~TYRCandInfFactory() override;

  // Only the rectangle of the record is taken.
  TYR::tagITYRCandInf* Create(const TYR::tagITYRCandInf& record, const TYR::ITYRRect& rect) override;
  TYR::tagITYRCandInf* Create(const TYR::tagITYRCandInf* record) override;
  TYR::tagITYRCandInf* Create(const TYR::ITYRRect& rect, const TYR::tagITYRCandInf& record) override;
  TYR::tagITYRCandInf* Create(char16_t code) override;
  TYR::tagITYRCandInf* Create() override;

  using TYRObject::operator new;
  using TYRObject::operator delete;
};
