// What the text and CSV writers read from a page's region records: the
// text of a candidate chain as lines of UTF-16, and a table's cells row by
// row.
#pragma once
#include <string>
#include <vector>

#include "zq/apl_regn.h"

namespace zqtxt {

// The first candidates of a chain, split into lines at the line-end codes
// 10 and 13. A chain without characters gives no lines.
std::vector<std::u16string> ChainLines(const _TYR_CandInf* chain);

// The lines of a chain joined into one: no separator between two Japanese
// characters, one space where both sides are Latin (a line wrapped inside
// a word list).
std::u16string JoinLines(const std::vector<std::u16string>& lines);

// The table's cells, row by row, each cell's text joined into one line;
// cells merged away give empty texts. Empty for a region without a table.
std::vector<std::vector<std::u16string>> TableRows(const _APL_REGN& region);

bool IsText(const _APL_REGN& region);
bool IsTable(const _APL_REGN& region);

}  // namespace zqtxt
