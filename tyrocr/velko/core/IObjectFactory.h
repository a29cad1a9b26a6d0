// IObjectFactory: a factory of engine objects (the line and candidate
// factories implement it). Memory follows the rule of the plain classes.
#pragma once
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

class TYRObject;

class DLL_EXPORT IObjectFactory : public TYRThreadHeapAlloc {
 public:
  IObjectFactory() = default;
  virtual ~IObjectFactory() = default;
  virtual TYRObject* NewObject() = 0;
};
