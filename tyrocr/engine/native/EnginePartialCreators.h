// The creators of the partial engines: IEngineCreatorPartial makes a native
// engine as an IEnginePartial (with the caller's dictionary image when one
// is given), IEngineCreatorPartialNoRcg a table engine without recognition
// as an IEnginePartialNoRcg. Only Create differs from the engine creator;
// GetEngine and ReleaseEngine are inherited.
#pragma once
#include "engine/TYREngineCreator.h"

class DLL_EXPORT IEngineCreatorPartial : public TYR::TYREngineCreator {
 public:
  IEngineCreatorPartial() = default;
  IEngineCreatorPartial(const IEngineCreatorPartial& other) = default;
  ~IEngineCreatorPartial() override;

 protected:
  TYR::TYREngine* Create(tagTYRLanguageID lang, void* extra, void* spare, int version) override;
};

class DLL_EXPORT IEngineCreatorPartialNoRcg : public TYR::TYREngineCreator {
 public:
  IEngineCreatorPartialNoRcg() = default;
  IEngineCreatorPartialNoRcg(const IEngineCreatorPartialNoRcg& other) = default;
  ~IEngineCreatorPartialNoRcg() override;

 protected:
  TYR::TYREngine* Create(tagTYRLanguageID lang, void* extra, void* spare, int version) override;
};
