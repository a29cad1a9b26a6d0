// The outside engine's results as the engine's own: a layout's text blocks
// and the text blocks of its tables' cells become candidate lines, one line
// a paragraph (direction 6, horizontal), one record a character (candidate
// 0 = the character with the value 1325 - 10 x the outside confidence, 700
// without one; flag word 0x8000; the character's rectangle shifted by the
// offsets). A text block without text is passed over and the blocks after
// it are still read; a block, table or cell that cannot be read is skipped;
// a paragraph that cannot be read ends its block with the lines made so
// far. Lines and records live on the given memory manager.
#pragma once
#include "engine/TYRCandLine.h"
#include "engine/outside/AbyInterface.h"

class ICandFactory;
class IMem;
class IResultXML;

struct AbyConvContext {
  aby::IEngine* engine = nullptr;  // makes the character-parameter object
  ICandFactory* factory = nullptr;
  IMem* memory = nullptr;
  bool trace = false;  // console trace of the blocks on standard output
  IResultXML* result = nullptr;  // every record and paragraph end written when ready
};

// The outside layout, block by block; the first line (null: none).
TYRCandLine* ConvAbyLayoutToTyr(const AbyConvContext& ctx, aby::ILayout* layout, int dx, int dy);
// The paragraphs of one text block; the first line (null: none).
TYRCandLine* ConvAbyTextToTyr(const AbyConvContext& ctx, aby::IText* text, int dx, int dy);

// The value of an outside confidence figure (0 to 100: 1325 to 325).
uint16_t AbyConfidenceValue(int figure);
