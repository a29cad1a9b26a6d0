#include "velko/core/IReference.h"

#include <atomic>

#include "velko/debug/ITYRDebug.h"

// A copy is a new object with one holder, its maker; an assignment changes
// the content, not who holds the object. (Copying the count would leave a
// copy that its only holder can never release.)
IReference::IReference(const IReference&) {}

IReference& IReference::operator=(const IReference&) { return *this; }

IReference::~IReference() {
  if (RefCount() != 0) {
    if (ITYRDebug* log = TYRLoggerAbove(0))
      log->FLog1(__FILE__, __LINE__, "%s\n",
                 "Reference Counter is positive. This object was not destructed properly.");
  }
}

const IReference* IReference::GetRef() const {
  std::atomic_ref<int32_t>(m_nRef).fetch_add(1);
  return this;
}

int IReference::ReleaseRef(const IReference* ref) {
  if (ref == nullptr) return -85;
  int left = std::atomic_ref<int32_t>(ref->m_nRef).fetch_sub(1) - 1;
  if (left == 0) delete ref;
  return left;
}

int IReference::RefCount() const { return std::atomic_ref<int32_t>(m_nRef).load(); }
