/*
 * Renumbers the engine's dictionary statuses by fixed tables and lets unlisted codes through.
 * WithEnd takes the raw engine code beside the renumbered one, so its test does not depend on the
 * tables.
 */
#include "DicStatus.h"

namespace ocrgate {

int PatternStatus(int engine) {
  switch (engine) {
    case 520: return 528;
    case 524: return 530;
    case 1283: return 531;
    case 1284: return 533;
    case 1285: return 534;
    case 1286: return 535;
    default: return engine;
  }
}

int WordStatus(int engine) {
  switch (engine) {
    case 520: return 1280;
    case 524: return 1282;
    default: return engine;
  }
}

int WithEnd(int status, int engine, int endCode) { return engine == endCode ? -1 : status; }

}  // namespace ocrgate
