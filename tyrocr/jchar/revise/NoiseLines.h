// Lines of noise: the texture of a picture or a row of specks that the
// layout took for a short line of text (eight characters at most). Its
// records read as nothing the classifier knows (no record within the
// distance of a character that reads well, and far from it on average),
// where the worst worn line of text still reads some of its characters
// well; so is a line of one or two characters that reads poorly on
// average, and a short line of signs and marks only (no letter, digit, kana
// or kanji) that reads poorly on average, a dot of it read well or not
// (where the page is at hand, a speck smaller than any printed mark beside
// larger records does not count in how the line reads). Such a line leaves
// the result before the rules of words read it, so a photograph gives no
// text; but where the page is at hand, a short line of type on paper stays
// however poorly it reads (a page number, a caption, a heading in a black
// face, a table's cell), whatever lies near it and however dusty or worn
// the page: only one too small for type, a slice of the line beside it, a
// scatter of flecks with no stroke among them, or one on a photograph (or a
// solid blotch of one standing alone on the paper, or one read as no
// character at all, as signs only or as scatters of flecks near a
// photograph's dark part) goes. However well they read, a dash or dot the
// cut-out parted from the sign beside it (its top bar), a row of specks
// read as signs that type prints large, and a crumb of a black mass's edge
// go too, and however fairly it reads, a short line not read well within a
// photograph's ink on all four sides. (A longer
// line is text however badly it reads: a dictionary that knows few of its
// characters reads it so; but not one whose characters stand a third as
// high as the area's tallest line's or less, a row of the pieces of worn
// strokes or of specks between two lines.)
#pragma once
#include "jchar/revise/ReviseChain.h"

// The page around a line, as DropNoiseLines looks at it.
class IPageInk {
 public:
  virtual ~IPageInk() = default;
  // The page's resolution in dots per inch.
  virtual int Dpi() = 0;
  // The black share, per mille, of the rectangle [left, right) x [top,
  // bottom) cut at the page's edges; -1 when nothing of it is on the page.
  virtual int InkIn(int left, int top, int right, int bottom) = 0;
  // The 8-connected pieces of black within the rectangle (cut at its edges
  // and the page's): how many, and the black share of the largest one, per
  // mille of all black there (0 for none).
  struct Pieces {
    int count = 0, largest = 0;
  };
  virtual Pieces PiecesIn(int left, int top, int right, int bottom) = 0;
};

// Removes every such line (with its line feed) and returns the chain's new
// first record (null when nothing is left). Without the page every short
// line that reads as nothing goes.
_TYRCandInf* DropNoiseLines(_TYRCandInf* chain, IPageInk* page = nullptr);

// Runs of signs: three or more signs in a row (no letter, digit, kana,
// kanji or mark of Japanese text), none of them read well, are specks or
// worn strokes that no text prints; they leave a line that is not Latin
// (a Latin line's signs are read again by the Latin engine). Returns the
// chain's new first record.
_TYRCandInf* DropSignRuns(_TYRCandInf* chain);

// Specks read as kana or kanji: a round record (neither side twice the
// other) a quarter of the size of its line's characters or less, read
// poorly as a kana or kanji (which stands half as high or wide as the line
// at least), other than the kanji one and the long vowel mark (a faint
// face may leave a short bar of them), away from the middle of the line
// across (a sixth of the characters' size; a middle dot stands there).
// Returns the chain's new first record.
_TYRCandInf* DropSpeckCharacters(_TYRCandInf* chain, bool horizontal);
