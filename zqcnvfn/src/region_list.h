// The region records of one page, built from the engine's results: one
// _APL_REGN per engine region in list order, a table block with its cells
// and alone lines for each table, a Shift-JIS candidate chain for each text
// region and cell. Every block lies in zeroed global memory and belongs to
// the page conversion, which frees the list with FreeRegionList after the
// back-end's page step. The engine's table structures and figure data that
// records point to stay the engine's.
//
// The builders reach the engine through the thread's page values
// (job_table.h) and the engine interface (cnv_engine.h).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "zq/apl_regn.h"
#include "zqcnvfn/zqcnvfn.h"

struct TYR_TABLECTL;

namespace zqcnv {

// A candidate chain longer than any page holds is walked no further.
inline constexpr size_t kMaxChainWalk = size_t(1) << 20;

// A job's character settings: the seven of _TYRCONVINF 72..84, then ten
// zeros. Index 3 Latin letters, 4 katakana, 5 symbols, 6 digits.
using CharSettings = std::array<int16_t, 17>;
inline constexpr int kSettingLetters = 3;
inline constexpr int kSettingKatakana = 4;
inline constexpr int kSettingSymbols = 5;
inline constexpr int kSettingDigits = 6;

// One engine region of the class interface as the builders read it: the
// rectangle, the engine kind and what was recognised for it (an engine
// candidate list, a TYR_TABLECTL, figure data, or null). `inFigure`: text
// the layout found inside a figure, kept only where it reads as printed
// words (ReadsAsPrintedWords): elsewhere it is the drawing's strokes.
struct ConvRegion {
  _TYR_RECT rect;
  int16_t kind;
  void* data;
  bool inFigure = false;
};

// Face name of every record the builders make.
extern const char kDefaultFaceName[];  // "ＭＳ ゴシック" in code page 932

// Zeroed global memory; null when it runs out.
void* AllocGlobal(size_t bytes);
void FreeGlobal(void* p);
// Multibyte text of a code page to UTF-16 in a buffer of `units` code
// units; the destination, or null (the destination then starts with a
// zero) when an argument is null or the text does not fit.
char16_t* MultiToWide(char16_t* destination, const char* text, int units, unsigned codePage);

// Builds the page's records; 0, or 1 when memory runs out (the records
// made so far stay linked from *out, so the caller frees them either way).
int MakeRegionList(_APL_REGN** out, const _TYR_FlatRegn* list, int xDpi, int yDpi, const CharSettings& settings);
int MakeRegionListEx(_APL_REGN** out, const std::vector<ConvRegion>& list, int xDpi, int yDpi,
                     const CharSettings& settings);
// The single picture record of a page given without regions; null when
// memory runs out.
_APL_REGN* MakePageRegion(const BITMAPINFOHEADER* image, int xDpi, int yDpi);

// Table block of a table region: 0 (a null structure gives a null block),
// -1 when memory runs out.
int MakeTableBlock(_APL_REGN* region, const TYR_TABLECTL* table, _APL_TABLE** out, const CharSettings& settings);
int MakeCells(const _APL_REGN* region, const TYR_TABLECTL* table, _APL_CELL* cells, const CharSettings& settings);
int MakeRuledLines(const TYR_TABLECTL* table, _APL_ALONELINE* lines);
// The colour (0x00RRGGBB) of the ruled segment that starts at (x, y) on a
// horizontal (vertical false) or vertical line; 0 when there is none.
uint32_t GetRuledLineColor(int x, int y, bool vertical, const TYR_TABLECTL* table);

// The Shift-JIS chain of a text region's or cell's candidates, made by the
// interface the page came through (flat: from a UTF-16 chain through an
// engine list, which is freed again; class: from the engine list).
_TYR_CandInf* ConvertCandidates(void* data);

// What the page's lines tell of its Latin face, in percent of the em on
// the scale of IPA Gothic's capitals and feet: where its short letters
// (lower case without ascenders) and its ascenders begin; 0 where no line
// tells.
struct LatinFace {
  LatinFace(double shortLetters = 0, double ascenders = 0) : shortTop(shortLetters), ascenderTop(ascenders) {}
  double shortTop, ascenderTop;
};

// The type size, in tenths of a point, of a text region's or cell's
// chain from the ink of its lines across (their height, or the width of
// its columns when not horizontal) at the resolution: the median over the
// lines of ideographs or kana (a fifth of their characters or more) of the
// sizes those characters give, each by what its glyph covers of the em;
// else over the other lines of the size their capitals, tall letters and
// feet give (their ink extent by what their characters cover together
// where those do not tell), or their pitch where they are set at a fixed
// pitch. 0 when no line has a character to measure.
// Lines without capitals take the tops of their ascenders and of their
// short letters where the page's face has them (`face`), else where IPA
// Gothic has them.
int LineHeightFontSize(const _TYR_CandInf* chain, bool horizontal, int dpi, const LatinFace& face = {});
// The size of each line of the chain (as ChainLines cuts them) measured
// as above, in tenths of a point; 0 for a line that tells nothing.
std::vector<int> LineFontSizes(const _TYR_CandInf* chain, bool horizontal, int dpi, const LatinFace& face = {});
// What the horizontal lines of the chains tell of the page's Latin face:
// lines with capitals (or other tall letters) and short letters where its
// short letters begin, lines with capitals and ascenders where its
// ascenders do.
LatinFace PageLatinFace(const std::vector<const _TYR_CandInf*>& chains);
// Where the short letters of the page's Latin face begin (PageLatinFace).
double ShortLetterTop(const std::vector<const _TYR_CandInf*>& chains);
// Measures the horizontal text regions of a page again with what the
// page's lines tell of its Latin face (PageLatinFace).
void MeasureLatinFace(_APL_REGN* head, const LatinFace& face);
// Gives every record of a chain the region's or cell's type size (tenths
// of a point), the unit in which the grid rebuild and the region converter
// read a character's size: the engine's own value, in its units, would
// stay on the records that those leave alone, such as spaces.
void SetChainFontSize(_TYR_CandInf* chain, int tenths);

// Photographs kept whole: each picture region that lies on tone in the
// page image grows over the tone that adjoins it (a picture's pale or
// dark parts, smooth or grainy, which the bi-level page lost or set
// apart) out to the paper or to an even tint holding text, pictures that
// it then overlaps join it, and the characters read on a photograph's
// tone within it (and tables lying in it) go. With `keepUnclaimed`, a
// block of tone that no region covers and that holds no text becomes a
// picture record (for back-ends that draw only the page's regions), and
// so does a drawing whose strokes were read as a scatter of signs or a
// block of unlikely readings (IsScatter, ReadsAsStrokes); those readings
// go whether or not pictures are asked for.
// Pages the image cannot tell about stay as they are.
void KeepPhotosWhole(const BITMAPINFOHEADER* page, int dpi, _APL_REGN** head, bool keepUnclaimed = false);
// Text regions whose lines differ clearly in size (a heading joined to
// the body under it) become one record for each run of lines of about one
// size, each with its own size and its part of the region's rectangle;
// the lines are measured with what the page tells of its Latin face.
void SplitBySize(_APL_REGN* head, const LatinFace& face = {});

// Whether a text region's characters were read off a drawing's strokes:
// as a scatter of unlikely readings (a third of them or more signs, rare
// symbols or readings the engine is unsure of, fewer than a quarter in
// runs of three or more other characters), or as a block of them (eight
// or more, two fifths unlikely, hardly a kana or kanji read surely, few
// in the square box printed kana and kanji stand in). Printed words among
// the characters (two or more kana or kanji in a row, each read surely: a
// label run into the strokes) count in neither; PrintedWords marks them
// (1), a flag for each record of the chain in order.
bool IsScatter(const _APL_REGN& r);
bool ReadsAsStrokes(const _APL_REGN& r);
std::vector<uint8_t> PrintedWords(const _APL_REGN& r);
// Whether a text region reads as printed words: half of its characters
// or more stand in printed words (PrintedWords), or it is two or more kana
// and kanji, none of them a reading the engine is far from.
bool ReadsAsPrintedWords(const _APL_REGN& r);
// Line ends in a chain.
bool IsLineEnd(uint16_t code);
// The lines of a chain in order, each with the line-end records that
// close it.
std::vector<std::vector<_TYR_CandInf*>> ChainLines(_TYR_CandInf* chain);
// Links lines into one chain; without `closeLast` the last line's line
// ends are freed. The head, or null.
_TYR_CandInf* LinkLines(const std::vector<std::vector<_TYR_CandInf*>>& lines, bool closeLast);
// Frees the characters of a text region that `keep` refuses (boxed
// characters only), and the lines they leave without a character; the
// chain ends as it did. True when any went.
bool KeepCharacters(_APL_REGN* record, const std::function<bool(const _TYR_CandInf&)>& keep);
// Fits a text region's rectangle to its characters' boxes and measures its
// size again; false when no character with a box is left.
bool RefitTextRecord(_APL_REGN* record);
// Measures a text region's size again from its lines (LineHeightFontSize,
// with `face` as there) and gives it to every record of its chain; the
// size stays where the lines do not tell.
void MeasureTextSize(_APL_REGN* record, const LatinFace& face = {});

// Full-width and half-width conversion of a chain's candidate codes with
// the job's settings (the record's own when job is null).
void ConvertZenHan(_TYR_CandInf* chain, const int16_t* own, const int16_t* job);

void FreeRegionList(_APL_REGN* head);
void FreeTableBlock(_APL_TABLE* block);

}  // namespace zqcnv
