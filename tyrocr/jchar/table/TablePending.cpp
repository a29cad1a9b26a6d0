// Stages still to come.
#include "jchar/table/TYRTableEngine.h"
using namespace tbl;
void TYRTableEngine::LabelOneCell(TYR_Cell*, ITYRLabel*) {}
