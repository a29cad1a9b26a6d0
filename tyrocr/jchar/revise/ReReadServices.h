// The services the re-readings of a result need from the segmentation
// controller, its dictionary core and its classifier. The controller
// implements them over its own members; the re-readings keep every
// decision (which records, which readings are accepted, how the chain is
// spliced) on their side.
#pragma once
#include <cstdint>

#include "jchar/revise/ReviseChain.h"

// Class bits of the recognition dictionary.
enum : uint32_t {
  kClassSymbol1 = 0x01,
  kClassSymbol2 = 0x02,
  kClassDigit = 0x04,
  kClassLatin1 = 0x08,
  kClassLatin2 = 0x10,
  kClassHiragana = 0x100,
  kClassKatakana = 0x200,
  kClassKanji1 = 0x10000,
  kClassKanji2 = 0x20000,
};

// The word post-processor's mark on the characters whose first candidate it
// changed (flag word bit 0).
constexpr uint16_t kPostMark = 0x0001;

// Whether the word step settled the record's first candidate: it changed it
// to a word's spelling (kPostMark) or confirmed it as a character of a word
// of two or more characters (the engine's in-word mark).
inline bool IsWordSettled(const _TYRCandInf* r) { return (r->inf & kPostMark) != 0 || r->IsInWord(); }

// The re-reading of one box by the statistical classifier with the classes
// narrowed.
class IClassReader {
 public:
  virtual ~IClassReader() = default;
  virtual bool HasMainDictionary() = 0;
  // The dictionary's class bits of a code.
  virtual uint32_t GetCharClass(char16_t code) = 0;
  // The classes all of whose characters may be recognised.
  virtual uint32_t FullTargetClasses() = 0;
  // Saves the recognition targets (false: they could not be saved) and
  // gives them back.
  virtual bool PushUserChar() = 0;
  virtual void PopUserChar() = 0;
  virtual void SetClass(uint32_t mask) = 0;
  // Recognises the scratch record's rectangle; lineThickness and offset
  // place the box in its line's band. Non-zero: no reading.
  virtual int RecogByChainDic(ITYRCandInfBase& scratch, int lineThickness, int offset) = 0;
};

// The upright reading of an italic run: cuts the run's rectangle out of the
// page, pads it on the left and shears it upright by the slant, reads it as
// one horizontal line and brings every record's box back to the leaning
// geometry (left edge relative to the run rectangle). Null when nothing was
// read. Engine faults come as exceptions of the TYR::ITYRException family.
class IItalicReader {
 public:
  virtual ~IItalicReader() = default;
  virtual _TYRCandInf* ReadUpright(const TYR::ITYRRect& runRect, int slant) = 0;
};

// The Latin engine as the English and vertical Latin re-readings use it:
// the page given once (BeginPage: the page as a 1-bit top-down bitmap with
// its resolution; EndPage takes it back), then lines read inside it.
// LatinEngineReader implements it over an engine object.
class ILatinReader {
 public:
  virtual ~ILatinReader() = default;
  virtual bool IsEnable() = 0;
  virtual void BeginPage() = 0;
  virtual void EndPage() = 0;
  // The page's size in pixels (the run rectangles grow only inside it).
  virtual int PageWidth() = 0;
  virtual int PageHeight() = 0;
  // One horizontal line of the page; null when nothing was read. The
  // records belong to the caller.
  virtual _TYRCandInf* RecogLine(const TYR::ITYRRect& rect) = 0;
  // Whether the code is among the characters the engine reads for its
  // first class group (every code when it keeps no list).
  virtual bool IsInCharList(char16_t) { return true; }
  // The page's resolution in dots per inch (0: unknown).
  virtual int Dpi() { return 0; }
  // Whether the engine is at work already: a reader whose engine loads on
  // the first line it reads answers false until then.
  virtual bool Loaded() { return true; }
  // The widest stretch of white columns of the page between x = from and
  // x = to (exclusive) over the rows of the band; -1 when the reader has no
  // page to look at.
  virtual int WhiteColumns(const TYR::ITYRRect&, int, int) { return -1; }
};
