// CAccessAPL_REGN: the walker over one page's region records. It checks the
// list, moves from region to region and from cell to cell, and cuts the
// recognised characters of the current region or cell into runs: pieces of
// text (Shift-JIS bytes with colour and face escapes) with the position and
// size at which they are set. The walker reads the records, which stay the
// caller's; it owns its text buffer and the edge lists of the current
// table. It lives for one page call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zq/apl_regn.h"

namespace zqpdf {

struct GlyphBox;

// What the walker asks of the page it serves while it appends characters.
class ITextSink {
 public:
  virtual ~ITextSink() = default;
  // Registers a face (with "@" for vertical text) and makes it the page's
  // current font; returns its font index.
  virtual int RegisterFace(const std::string& face) = 0;
  // Sets the page's bold, italic, underline and strike-out flags.
  virtual void SetStyleFlags(uint32_t flags) = 0;
};

// A character of a run: where its box lies along the line (-1 for a
// character without a box) and how many bytes of the run's text (not
// counting escapes) it wrote.
struct RunChar {
  int begin = -1, end = -1;
  int bytes = 0;
};

// One run of text, in page pixels.
struct TextRun {
  std::string text;  // bytes with escapes FF 'C' 0xRRGGBB and FF 'F' nnnn
  int x = 0, y = 0, width = 0, height = 0;
  int charSpacing = 0, lineSpacing = 0, fontSize = 0;
  bool condensed = false;
  // The font size in pixels before truncation: the glyph pitch the text
  // layer sets the run's characters at.
  double pitch = 0;
  // The characters in text order (box layout only; empty in the flow
  // layout, whose characters follow no boxes).
  std::vector<RunChar> chars;
};

// A point of a figure in page pixels.
struct FigurePoint {
  int x = 0, y = 0;
  bool operator==(const FigurePoint&) const = default;
};

// The escape byte that introduces a colour or font change in run text.
inline constexpr char kEscape = '\xFF';
// The bytes of the escape at a position of run text: FF 'C' 0xRRGGBB or
// FF 'F' nnnn.
inline size_t EscapeLength(const std::string& text, size_t at) { return text[at + 1] == 'C' ? 10 : 6; }

class CAccessAPL_REGN {
 public:
  explicit CAccessAPL_REGN(ITextSink* sink);
  virtual ~CAccessAPL_REGN() = default;

  // 0, or -1 when the list is not valid.
  static int Validate(const _APL_REGN* first);

  // Region walk: false when no region with content is left.
  bool FirstRegion(const _APL_REGN* first);
  bool NextRegion();
  const _APL_REGN* Region() const { return region_; }
  int Kind() const { return region_ ? region_->attr.kind : -1; }
  const _APL_DISPATTR* Attributes() const { return attrs_; }

  // Makes the region's first character current.
  void BeginText();
  // Cell test (builds the table's edge lists first): 1 pass, 0 fail, 100
  // when memory runs out.
  int CellTest(int column, int row);
  // Makes the cell current with its first character.
  void BeginCell(int column, int row);
  const _APL_CELL* Cell() const { return cell_; }

  // The next run of the current region or cell; false when none is left.
  // 100 in *error when the text buffer cannot grow.
  bool NextRun(TextRun* run, int* error);

  void SetPageMode(int mode) { pageMode_ = mode; }
  void SetAttributeMask(int32_t mask) { attrMask_ = mask; }
  // The job's font override record: whether there is one, and its face.
  void SetOverride(bool present, const std::string& face) {
    hasOverride_ = present;
    overrideFace_ = face;
  }

  // Sizes of the current region or cell in pixels.
  int GetFontSizeY() const;
  // The same without truncation (at least 1 pixel).
  double ExactFontSizeY() const;
  int GetFontSizeX() const;
  int32_t GetRegionColor() const;
  int32_t GetCharColor() const;
  uint32_t GetCharFlags() const;
  bool Vertical() const { return attrs_ != nullptr && attrs_->direction == 2; }
  // The face of the current region or cell as the text layer names it:
  // the override's face when not empty, else the display attributes' face
  // ("ＭＳ ゴシック" when empty), with "@" for vertical text.
  std::string Face() const;
  // The face a region or cell registers before its first run: the
  // override's face whenever the job has a record, even an empty one (then
  // "ＭＳ ゴシック"), else the display attributes' face as in Face().
  std::string RegionFace() const;

  // Figure walk over the current figure region (kind 4); it starts again
  // whenever another region becomes current. The PDF output draws no
  // figures: these serve the other users of the records.
  // The next operator code, its operands collected; 255 at the end, for a
  // region without figure data or of another kind, and for figure data
  // that the list validation refuses.
  int NextFigureOp();
  // The current point (after a move, a line, a poly-line or a curve).
  FigurePoint GetFigurePoint() const { return fig_.current; }
  // 0 after a stroke operator, 1 after a fill operator.
  int GetFillFlag() const { return fig_.fill; }
  int GetLineWidth() const { return fig_.lineWidth; }
  // The line type; 0 reads as 1.
  int GetLineType() const { return fig_.lineType == 0 ? 1 : fig_.lineType; }
  int32_t GetFillColor() const { return fig_.fillColor; }
  int32_t GetLineColor() const { return fig_.lineColor; }
  // The from-point and to-point of the last line.
  void GetLineSegment(FigurePoint* from, FigurePoint* to) const;
  // Points of the last poly-line or curve: the point it starts from, then
  // its own points (so their number plus 1). GetNextPoint gives them in
  // turn and false after the last.
  int GetPointCount() const { return static_cast<int>(fig_.points.size()); }
  bool GetNextPoint(FigurePoint* p);
  int GetPointCount2() const { return GetPointCount(); }
  bool GetNextPoint2(FigurePoint* p) { return GetNextPoint(p); }
  bool GetNextPoint3(FigurePoint* p) { return GetNextPoint(p); }
  // The last arc: returns its operator code (5) with the centre, the
  // radius, the start angle and the sweep in degrees. A negative sweep
  // moves the start by the sweep and turns positive; the sweep is at most
  // 360; the start lies in -180 (exclusive) to 180.
  int GetArc(FigurePoint* centre, int* radius, int* start, int* sweep) const;

 protected:
  std::string lineSeparator_;
  int pageMode_ = -1;
  int32_t attrMask_ = -1;

 private:
  struct Rect {
    int x, y, w, h;
  };
  // The cursor over the current region's figure data and what the last
  // operators left.
  struct FigureCursor {
    bool started = false;
    const uint8_t* data = nullptr;
    size_t pos = 0, end = 0;
    int op = 0;
    FigurePoint current, from, to, arcCentre;
    std::vector<FigurePoint> points;
    size_t next = 0;
    int fill = 0, lineWidth = 0, lineType = 0, arcRadius = 0, arcStart = 0, arcSweep = 0;
    int32_t fillColor = 0, lineColor = 0;
  };
  void ResetFigure();
  bool Enter(const _APL_REGN* r);
  void ResetSnapshot();
  bool GetFlowRun(TextRun* run);
  bool GetBoxRun(TextRun* run);
  void FindLine(int s);
  static bool IsNarrowMark(const GlyphBox& g);
  bool Append(const _TYR_CandInf* c);
  // Appends a character of a box-layout run and records it in the run.
  void AppendBoxed(const _TYR_CandInf* c, TextRun* run);
  int Resolution() const;
  int RunFlag() const;

  ITextSink* sink_;
  const _APL_REGN* first_ = nullptr;
  const _APL_REGN* region_ = nullptr;
  const _APL_DISPATTR* attrs_ = nullptr;
  const _APL_CELL* cell_ = nullptr;
  const _TYR_CandInf* char_ = nullptr;
  Rect area_{};
  std::string text_;
  bool hasOverride_ = false;
  std::string overrideFace_;
  // Attribute snapshot of the last appended character.
  bool snapshotSet_ = false;
  int64_t snapColor_ = -1;
  std::string snapFace_;
  uint32_t snapFlags_ = 0;
  // Line state.
  int line_ = 0;
  int64_t offset_ = 0;  // running offset along the line (64 bits: it only grows)
  int linePos_ = -1;
  int64_t columnEnd_ = -1;  // where the last run of a vertical line ends, -1 at a line's start
  int prevCode_ = 0;
  bool keepLine_ = false;    // a cell continues the previous cell's line
  bool emptyBoxes_ = false;  // the line has characters without boxes
  const _TYR_CandInf* breakChar_ = nullptr;
  std::vector<int> xEdges_, yEdges_;
  bool edgesBuilt_ = false;
  bool appendFailed_ = false;
  int codeBytes_ = 0;  // bytes of the code the last Append wrote
  FigureCursor fig_;
};

}  // namespace zqpdf
