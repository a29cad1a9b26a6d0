// Stages still to come.
#include "jchar/table/TYRTableEngine.h"
using namespace tbl;
double TYRTableEngine::get_slope(const TYR::ITYRRect&) { return 999; }
void TYRTableEngine::brecog_sub(Rect16, double*, const Box*) {}
void TYRTableEngine::SeikeiTable(Rect16, double*) {}
void TYRTableEngine::ColumnSeparators(BoxSet&) {}
int TYRTableEngine::AppendTableLine(int, int, int, int, int) { return -3; }
void TYRTableEngine::LabelOneCell(TYR_Cell*, ITYRLabel*) {}
