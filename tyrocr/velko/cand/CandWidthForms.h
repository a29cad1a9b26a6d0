// The half-width and full-width forms of a character code, as the candidate
// records write them: ASCII and the full-width Latin forms (U+FF01 to
// U+FF5E, the ideographic space), and katakana with the half-width
// katakana (U+FF61 to U+FF9F). A voiced katakana has a two-unit half-width
// form (base and voice mark). Codes without another form are their own.
#pragma once
#include "platform/export.h"

namespace CandWidthForms {
// Writes the half-width form into out (one or two units) and returns the
// number of units.
DLL_EXPORT int ToHalf(char16_t code, char16_t out[2]);
// The full-width form (one unit).
DLL_EXPORT char16_t ToFull(char16_t code);
}  // namespace CandWidthForms
