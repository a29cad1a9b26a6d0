// Stages still to come.
#include "jchar/table/TYRTableEngine.h"
using namespace tbl;
