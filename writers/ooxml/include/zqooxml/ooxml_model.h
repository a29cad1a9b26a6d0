// Operations of the writers' converters on the document model.
#pragma once
#include "zqdocument/afx.h"

class CZqDocDocument;
class CZqDocLine;
class CZqDocRegionCharacter;

struct ZqOOXMLBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The box of the line's characters; characters with an all-zero box are
// skipped; once a second character widens it, the sides are cut to whole
// numbers (toward zero). All zero without such a character.
ZqOOXMLBox UnionTextBox(CZqDocLine* line);
// The same over every character of every line of the region, stopping at
// the first position that holds no line or character.
ZqOOXMLBox UnionRegionTextBox(CZqDocRegionCharacter* region);
// Removes U+0020 and U+3000 from the end and the start of the region's
// text, removing the lines that become empty; middle lines are untouched.
// The code of the first remaining character, or 0 when none remains.
int TrimBlankCharacters(CZqDocRegionCharacter* region);
// How far a character advances when written, in ems of its type size: at
// most what the faces that the writers name give it (full-width and
// ideographic characters an em, half-width katakana half, ASCII the widest
// of the serif and sans-serif faces at half an em or more), so that a box
// of the sum holds the line.
double CharAdvanceEm(char16_t code);
// The room in points that the region's longest line needs when written:
// the sum of its characters' advances at their fonts' sizes (a character
// without a font takes font 0's), each size taken half a point larger, as
// the writers round sizes to half points, and a quarter of the line's
// largest size beyond, for the readers' own rounding; and at every
// boundary between Asian text and Latin letters or figures, the space that
// readers put there (three tenths of an em). 0 for a region without
// characters.
double LongestLineRoom(CZqDocDocument* doc, CZqDocRegionCharacter* region);

// The UTF-16 text in code page 932; empty for null.
CString WideToAnsi(const char16_t* text);
