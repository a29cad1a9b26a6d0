// The native engine frees figure information through the figure bridge.
#include "engine/IEngineFamily.h"
#include "engine/figure/RecogFig.h"
#include "velko/core/TYRException.h"

void IEngineORG::FreeFigInf(short* figure) {
  if (figure == nullptr) TYR_THROW(2, u"IEngineORG::FreeFig");
  RecogFig bridge;
  bridge.Free(figure);
}
