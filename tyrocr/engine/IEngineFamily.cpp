/*
 * Turns an engine handle into the interface an operation needs: the facade is unwrapped first,
 * then a dynamic_cast decides whether the engine can serve the call.
 */
#include "engine/IEngineFamily.h"

#include "engine/TYREngineFacades.h"
#include "velko/core/TYRException.h"

namespace {
IEngineBase* Inner(TYR::TYREngine* handle) {
  if (handle == nullptr) TYR_THROW(2, u"engine handle is null");
  // A facade handle reaches the engine it wraps.
  if (TYRIsFacadeVersion(TYRHandleVersion(handle)))
    handle = reinterpret_cast<TYREngineFacadeBase*>(handle)->m_pEngine;
  // A facade holding no engine gives null here, so it ends in the callers' unsupported error and
  // not in code 2.
  return dynamic_cast<IEngineBase*>(handle);
}
}  // namespace

IEngineORG* TYRNativeEngine(TYR::TYREngine* handle, const char16_t* operation) {
  auto* engine = dynamic_cast<IEngineORG*>(Inner(handle));
  if (engine == nullptr) TYRThrowUnsupported(operation);
  return engine;
}

IEngineTbl* TYRTableEngineOf(TYR::TYREngine* handle, const char16_t* operation) {
  auto* engine = dynamic_cast<IEngineTbl*>(Inner(handle));
  if (engine == nullptr) TYRThrowUnsupported(operation);
  return engine;
}
