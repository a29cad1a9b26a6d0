/*
 * Puts an older-layout facade in front of an engine and takes it off again, using the version
 * stored in the handle to tell which handles carry one.
 */
#include "engine/TYREngineFacades.h"

#include <cstring>

#include "velko/core/IMem.h"

int32_t TYRHandleVersion(const void* handle) {
  // Both layouts: the table pointer, the language, then the version.
  int32_t version = 0;
  // With 8-byte pointers this reads at offset 12: 8 for the table pointer, 4 for the language.
  std::memcpy(&version, static_cast<const unsigned char*>(handle) + sizeof(void*) + sizeof(int32_t),
              sizeof version);
  return version;
}

TYR::TYREngine* TYRWrapEngine(IEngineBase* engine, int32_t version) {
  IMem* mem = engine->GetMemory();
  TYREngineFacadeBase* facade = nullptr;
  switch (version) {
    case TYR_ENGINE_VERSION_10000000:
      facade = new (mem) TYREngine10000000Imp(engine, version);
      break;
    case TYR_ENGINE_VERSION_10000105:
      facade = new (mem) TYREngine10000105Imp(engine, version);
      break;
    case TYR_ENGINE_VERSION_10000106:
      facade = new (mem) TYREngine10000106Imp(engine, version);
      break;
    default:
      return engine;
  }
  // Callers of an older version see the facade's interface at the handle.
  return reinterpret_cast<TYR::TYREngine*>(facade);
}

TYR::TYREngine* TYRUnwrapEngine(TYR::TYREngine* handle) {
  // The null test must come first, because reading the version dereferences the handle.
  if (handle == nullptr || !TYRIsFacadeVersion(TYRHandleVersion(handle))) return handle;
  auto* facade = reinterpret_cast<TYREngineFacadeBase*>(handle);
  // Fetched before the delete, which ends the life of this member.
  TYR::TYREngine* engine = facade->m_pEngine;
  // The virtual destructor lets this base pointer free the whole Imp object.
  delete facade;
  return engine;
}
