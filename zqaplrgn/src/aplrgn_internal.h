// Helpers shared by the converter's source files: the limits on what a
// caller's records may hold, colour and code conversions, and the table,
// figure and text steps of both directions. Nothing here is exported.
#pragma once
#include <cstdint>
#include <string>

#include "zq/apl_regn.h"
#include "zqaplrgn/zq_aplrgn.h"

class CZqDocDocument;
class CZqDocRegionCharacter;
class CZqDocRegionFigure;
class CZqDocRegionTable;

namespace zqaplrgn {

// A caller's list or chain ends at a record met before (a cycle) and after
// at most these many records.
inline constexpr int kMaxRegions = 65536;
inline constexpr int kMaxChainRecords = 65536;

// 0x00RRGGBB <-> COLORREF 0x00BBGGRR (the same exchange both ways).
inline uint32_t SwapRedBlue(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// A NUL-terminated copy of at most 31 bytes of a 32-byte name field.
std::string FaceField(const char* field);
// Copies a name into a 32-byte field, at most 31 bytes, NUL-padded.
void SetFaceField(char* field, const std::string& name);

// Where the face and size of a character's font come from.
struct FontSource {
  const char* firstFace = nullptr;  // the record's (or cell's) face field
  int32_t firstSize = 0;            // tenths of a point
  const char* lastFace = nullptr;   // a table's region face, tried last; may be null
  int32_t lastSize = 0;
};

// Fills a text region from a candidate chain. A line break starts a new
// line; with `breakNeedsFollower` only when another record follows.
void CandidatesToLines(CZqDocDocument* doc, CZqDocRegionCharacter* region, const _TYR_CandInf* chain,
                       const FontSource& fonts, bool breakNeedsFollower);

// Adds the operators of a figure record's data to the figure.
void FigureToDoc(CZqDocRegionFigure* figure, const uint8_t* data, int originX, int originY);

// Record to model of a table record; 0.
int TableToDoc(CZqAplrgn& conv, CZqDocDocument* doc, CZqDocRegionTable* table, const _APL_REGN* record);
// Model to record of a table region; 0, or 1 when memory runs out (what was
// made hangs from the record and goes with FreeTable).
int TableToRgn(CZqAplrgn& conv, CZqDocDocument* doc, CZqDocRegionTable* table, _APL_REGN* record);
// Frees the table block and table structure of a table record.
void FreeTable(CZqAplrgn& conv, _APL_REGN* record);

}  // namespace zqaplrgn

namespace zqaplrgn {

// A model coordinate cut toward zero into an int (NaN gives 0, values
// beyond the int range stop at its ends).
int ToInt(double v);

// The candidate chain of a text region or table cell: one record per
// character, a line-feed record between lines. The chain starts at *first
// (set when still null) and grows at *tail; `disp` receives the face and
// size of the characters' fonts and, when there is a line, the spacing.
// 0, or 1 when a record cannot be allocated (the chain made so far stays).
int TextToCandidates(CZqAplrgn& conv, CZqDocDocument* doc, CZqDocRegionCharacter* region, _APL_DISPATTR* disp,
                     _TYR_CandInf** first, _TYR_CandInf** tail);

}  // namespace zqaplrgn
