#include "jchar/layout/TYRRegn.h"

#include "velko/core/IMem.h"

TYRRegnImp::TYRRegnImp(IMem* mem) {
  (void)mem;  // the body follows the memory rule of the plain classes
  body = new TYR::ITYRRect();
}

TYRRegnImp::~TYRRegnImp() {
  delete body;
  body = nullptr;
}

namespace {

void FreeFlat(void* flat) {
  if (!flat) return;
  void** words = static_cast<void**>(flat);
  TYR2MemFree(words[1]);
  TYR2MemFree(flat);
}

}  // namespace

extern "C" void TYR2FreeRegionInf(TYR::tagTYRRegn* list) {
  while (list) {
    TYR::tagTYRRegn* r = list;
    list = r->next;
    if (r->parent) {
      // Take it out of the parent's child list first.
      TYR::tagTYRRegn** link = &r->parent->child;
      while (*link && *link != r) link = &(*link)->next;
      if (*link == r) *link = r->next;
    }
    TYR2FreeRegionInf(r->child);
    r->child = nullptr;
    FreeFlat(r->flat);
    r->flat = nullptr;
    delete static_cast<TYRRegnImp*>(r);
  }
}
