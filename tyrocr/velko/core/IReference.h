// IReference: a reference count with self-deletion. An object lives while
// its count is above 0; it starts at 1, every GetRef is paired with a
// ReleaseRef, and the release that brings the count to 0 deletes it.
// Memory follows the rule of the plain classes (TYRThreadHeapAlloc.h).
#pragma once
#include <cstdint>
#include "platform/export.h"
#include "velko/core/TYRThreadHeapAlloc.h"

class DLL_EXPORT IReference : public TYRThreadHeapAlloc {
 public:
  IReference() = default;
  // A copy starts with the count 1; assignment keeps the target's count.
  IReference(const IReference& other);
  IReference& operator=(const IReference& other);
  // Destroying an object whose count is not 0 is a caller's error: it is
  // logged (never thrown: a throwing destructor would end the program).
  virtual ~IReference();

  // Adds one (atomically) and returns the object.
  const IReference* GetRef() const;
  // Subtracts one atomically and deletes the object at 0. Returns the count
  // after the subtraction, or -85 for null.
  static int ReleaseRef(const IReference* ref);

  int RefCount() const;

 private:
  mutable int32_t m_nRef = 1;
};
