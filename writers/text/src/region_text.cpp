/*
 * Turns region records into UTF-16 text for the writers. A text region's chain goes through
 * ChainLines alone and keeps its lines; a table goes through TableRows, which runs ChainLines and
 * then JoinLines on each cell that is not merged away. Nothing is kept between calls, and the
 * records are only read.
 */
#include "region_text.h"

#include "platform/codepage.h"

namespace zqtxt {

std::vector<std::u16string> ChainLines(const _TYR_CandInf* chain) {
  std::vector<std::u16string> lines;
  std::u16string line;
  bool any = false;
  for (const _TYR_CandInf* c = chain; c != nullptr; c = c->next) {
    const uint16_t code = c->cand[0].code;
    if (code == 10 || code == 13) {
      // Each line-end code closes a line, so 13 followed by 10 leaves an empty line between two
      // texts. The clear below is needed because a moved-from string has no specified content.
      lines.push_back(std::move(line));
      line.clear();
      any = false;
    } else if (code != 0) {
      line += platform::Cp932CodeToUnicode(code);
      any = true;
    }
  }
  if (any) lines.push_back(std::move(line));
  // A chain that ends in line ends leaves no empty lines behind.
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::u16string JoinLines(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) {
    if (line.empty()) continue;
    // Codes below 0x80 count as Latin: "foo" and "bar" join as "foo bar".
    if (!text.empty() && text.back() < 0x80 && line.front() < 0x80 && text.back() != u' ' && line.front() != u' ')
      text += u' ';
    text += line;
  }
  return text;
}

bool IsText(const _APL_REGN& region) {
  // Kinds 0 and 5 read as text as well.
  const int16_t kind = region.attr.kind;
  return kind == APL_KIND_TEXT || kind == 0 || kind == 5;
}

bool IsTable(const _APL_REGN& region) {
  return region.attr.kind == APL_KIND_TABLE && region.extInf.tablePr != nullptr;
}

std::vector<std::vector<std::u16string>> TableRows(const _APL_REGN& region) {
  std::vector<std::vector<std::u16string>> rows;
  if (!IsTable(region)) return rows;
  const _APL_TABLE& table = *region.extInf.tablePr;
  if (table.rows <= 0 || table.columns <= 0 || table.cellPr == nullptr) return rows;
  for (int r = 0; r < table.rows; ++r) {
    std::vector<std::u16string>& row = rows.emplace_back();
    for (int k = 0; k < table.columns; ++k) {
      const _APL_CELL& cell = table.cellPr[r * table.columns + k];
      const bool mergedAway = cell.rect.width == 0 || cell.rect.height == 0;
      // A merged-away cell still takes its place, so later cells keep their column.
      row.push_back(mergedAway ? std::u16string() : JoinLines(ChainLines(cell.recogPr)));
    }
  }
  return rows;
}

}  // namespace zqtxt
