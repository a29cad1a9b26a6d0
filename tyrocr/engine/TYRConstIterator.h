// TYR::TYRConstIterator: a walk over the entries of a user dictionary (user
// patterns of 576 bytes, words of 80 bytes). The class is the user
// dictionaries' own, defined once for the whole library: Next gives the
// first entry, then the following ones, null at the end. The dictionaries
// make the iterators; an engine keeps the iterator of the flat interface's
// current walk and deletes it when it is replaced or the engine goes.
#pragma once
#include "jchar/TYRConstIterator.h"
