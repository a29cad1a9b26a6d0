/*
 * Clones rectangle list elements by passing the source object's GetMemory() to new; the copy
 * constructors leave the links null.
 */
#include "velko/geometry/TYRLinkRect.h"

ITYRLinkRect::~ITYRLinkRect() = default;

TYRLinkRect::~TYRLinkRect() = default;

IListElm* TYRLinkRect::CloneElm() const { return new (GetMemory()) TYRLinkRect(*this); }

TYRLinkRectHV::TYRLinkRectHV(const TYRLinkRectHV* r) : TYRRectHV(r) {}

TYRLinkRectHV::~TYRLinkRectHV() = default;

IListElm* TYRLinkRectHV::CloneElm() const { return new (GetMemory()) TYRLinkRectHV(*this); }
