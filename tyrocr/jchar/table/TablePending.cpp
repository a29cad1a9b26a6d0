// Stages still to come.
#include "jchar/table/TYRTableEngine.h"
using namespace tbl;
void TYRTableEngine::ColumnSeparators(BoxSet&) {}
int TYRTableEngine::AppendTableLine(int, int, int, int, int) { return -3; }
void TYRTableEngine::LabelOneCell(TYR_Cell*, ITYRLabel*) {}
