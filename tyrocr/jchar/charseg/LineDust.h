// Dust of a dirty scan in a text line: specks of up to half a millimetre,
// told from the marks of the text before anything is classified, so that
// no speck is read as a sign.
#pragma once
#include <vector>

#include "jchar/charseg/CharSegTypes.h"

// Takes the dust out of the line's out-boxes. Dust is an out-box at most
// half a millimetre both ways at dpi. Where the line holds nothing else,
// or nothing of a millimetre or more (a line the layout made of specks
// between text lines, some of them run together), all of it goes
// and the result is false, unless the specks line up as a dotted leader
// (four or more at one level, evenly spaced). In a line with characters
// (at 250 dpi and above, the band 2.8 mm high or more), a speck goes when
// it lies wholly above or below
// their band (the extent across of the larger boxes), or stands where no
// mark of its size stands: a piece of a character lies within 0.25 mm of
// it, the strokes of a voiced mark or a colon within 0.5 mm of each other,
// the dots of a colon one over the other (within half the band; not on a
// dusty area),
// the dot of an i or of 宀 over its stroke (a sixth of the band; the dot
// of an i or a j over its narrow stem above the band too, where no letter
// of the line rises higher, but not on a dusty area); a short
// dash of 0.25 mm or less thick (dust is round and thicker); a middle dot or an ellipsis on the middle
// of the band about halfway between two characters (the white on either
// side within a factor of one and a half); a dot of a leader, three or
// more at one level evenly spaced; a full stop or a comma
// close after a character (a quarter of the band) or in a cell of its own
// between two (half the band on either side), in the lowest third of a
// horizontal band, anywhere across a column (a third of the band).
// On a clean area (dusty -1, ClearAreaDust), where a speck is likelier
// what wear left of a stroke than dust, a piece of a character lies
// within 0.6 mm of it or anywhere over or under it, and a full stop or
// comma within half the band after its character (the foot of a worn 、).
// On a dusty area (dusty 1) no speck stands as a Latin
// full stop or comma, and a dot stands only over a narrow stem (an i, a j);
// on a very dusty one (2) nearness to a character or another speck keeps
// no speck either.
// The specks taken out are added to dropped; boxes is scratch.
bool DropLineDust(TYRSegLine* line, bool horizontal, int dpi, std::vector<const _OUTBOX*>& boxes,
                  std::vector<const _OUTBOX*>& dropped, int dusty = 0);

// The dots of i and j that the line cut-out took for a line of their own
// (horizontal lines; the line holds specks of dust's size alone): each that
// stands over a narrow stem of the next line, as close above it as
// DropLineDust keeps a dot over a stroke (a sixth of that line's band),
// joins that line. Returns the number of dots joined.
int JoinDotsToNextLine(TYRSegLine* line, TYRSegLine* next, int dpi);
