#include "text_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "access_apl_regn_pdf.h"
#include "glyph_placement.h"
#include "pdf_format.h"

namespace zqpdf {

namespace {

// A number of points as the content stream writes it: at most three
// decimals, no trailing zeros.
std::string Number(double v) {
  std::string out = Fmt("%.3f", v);
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

// The advance of a run's characters in em at 100 % scaling without
// character spacing: the fonts' width array gives every single-byte code
// half an em, every two-byte code a full em. Escapes take no room.
double RunEms(const std::string& text, int* glyphs) {
  double ems = 0;
  *glyphs = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == kEscape && i + 1 < text.size()) {
      i += EscapeLength(text, i);
      continue;
    }
    if (CodeLength(text, i) == 2) {
      ems += 1;
      i += 2;
    } else {
      ems += 0.5;
      i += 1;
    }
    ++*glyphs;
  }
  return ems;
}

// Whether the code at a position is a space.
bool IsSpaceAt(const std::string& codes, size_t i) {
  return codes[i] == ' ' || (CodeLength(codes, i) == 2 && codes.compare(i, 2, "\x81\x40") == 0);
}

// The character spacing every run is written with (points).
inline constexpr double kCharSpacing = 0.3;
// Glyphs whose scalings lie within this part of each other are shown at
// one (their places kept by the adjustments of their TJ).
inline constexpr double kGroupScaleSpread = 0.05;

// Gaps up to this part of an em between a run's natural end and where it
// should reach are closed; wider ones are real gaps and stay.
inline constexpr double kClosableGap = 0.5;
inline constexpr double kMinScale = 10, kMaxScale = 400;
// Vertical runs that start this part of an em or less away from where the
// previous run's characters end continue them (see ColumnStart).
inline constexpr double kSnapGap = 0.25;
// A line's glyph pitch replaces the recorded font size when it lies within
// these parts of it (a pitch much wider is spaced-out text, not a size).
inline constexpr double kMinPitch = 0.8, kMaxPitch = 1.2;

// Writes runs and table borders into one page's content stream. Lives for
// one page call; serves the walker as its text sink.
class CTextLayerWriter : public ITextSink {
 public:
  CTextLayerWriter(CPdfPageWriter& writer, const TextLayerOptions& options)
      : w_(writer), page_(*writer.Info()), options_(options) {}

  int RegisterFace(const std::string& face) override {
    int index = w_.Doc()->RegisterFont(face);
    page_.fontIndex = index;
    if (!page_.fonts.Contains(index)) page_.fonts.Add(index);
    return index;
  }

  void SetStyleFlags(uint32_t flags) override {
    page_.bold = flags & 0x1;
    page_.italic = flags & 0x2;
    page_.underline = flags & 0x4;
    page_.strikeOut = flags & 0x8;
  }

  int RegionText(CAccessAPL_REGN& walker);
  int Table(CAccessAPL_REGN& walker);

 private:
  // A run with the page's style as the walker left it after the run.
  struct PendingRun {
    TextRun run;
    int32_t fontIndex;
    bool bold, italic, underline, strikeOut;
  };
  PendingRun Pending(const TextRun& run) const {
    return PendingRun{run, page_.fontIndex, page_.bold, page_.italic, page_.underline, page_.strikeOut};
  }
  void EmitRun(const PendingRun& p, const PendingRun* next, double fontSize, bool* open, int* previousKey);
  // The font size in points of each run: the glyph pitch of its line.
  std::vector<double> LineFontSizes(const std::vector<PendingRun>& runs) const;

  int Style() const { return (page_.bold ? 2 : 0) + (page_.italic ? 1 : 0); }
  double PtX(double pixels) const { return pixels * 72.0 / page_.xRes; }
  double PtY(double pixels) const { return pixels * 72.0 / page_.yRes; }
  std::string FontLine(int index);
  // `reach`: where, in points along the line from the run's start, its
  // advance should end (the next run's start, or its own extent).
  void WriteRun(const TextRun& run, bool startsLine, double x, double y, double reach);
  // Where a run starts along a vertical line: a start within a small part
  // of an em of where the previous run's characters end is taken as that
  // end, so that one-pixel differences of the boxes leave no gaps.
  double ColumnStart(const TextRun& run, bool sameLine) const;
  std::string Strings(const std::string& piece);
  // The operator line of a colour or font escape.
  std::string EscapeLine(const std::string& escape);
  // Shows codes without escapes, each word in a span carrying its text.
  std::string ShowCodes(const std::string& codes);
  // Shows a horizontal run's glyphs each on its own ink.
  std::string PlacedGlyphs(const std::vector<GlyphSlot>& glyphs);
  void EndTextObject();
  void Border(int x, int y, int width, int height);

  CPdfPageWriter& w_;
  CPageInfo& page_;
  const TextLayerOptions& options_;
  std::string pendingLines_;  // underline and strike-out, drawn after the text object
  double scale_ = 100;  // the content stream's horizontal scaling
  double columnEnd_ = 0;  // where the last vertical run's characters end
};

std::string CTextLayerWriter::FontLine(int index) {
  int style = Style();
  FONT_INFO font;
  std::lock_guard<std::recursive_mutex> lock(ArrayLock());
  if (w_.Doc()->fonts.Get(index, &font)) {
    font.styleFlags |= kFontUsedRegular >> style;
    w_.Doc()->fonts.Set(index, font);
  }
  return Fmt("\t/F%ld %s Tf\n", static_cast<long>(index) * 5 + style + 10, Number(page_.fontSize).c_str());
}

std::string CTextLayerWriter::EscapeLine(const std::string& escape) {
  if (escape.size() >= 10 && escape[1] == 'C') {
    uint32_t color = static_cast<uint32_t>(std::strtoul(escape.substr(2, 8).c_str(), nullptr, 16));
    return "\t" + ColorOperands(color) + "rg\n";
  }
  return FontLine(std::atoi(escape.substr(2, 4).c_str()));
}

std::string CTextLayerWriter::ShowCodes(const std::string& codes) {
  // Words (codes between spaces) each in a span that carries their text;
  // spaces shown as they are.
  std::string out;
  for (size_t i = 0; i < codes.size();) {
    size_t j = i;
    const bool space = IsSpaceAt(codes, i);
    while (j < codes.size() && IsSpaceAt(codes, j) == space) j += CodeLength(codes, j);
    const std::string part = codes.substr(i, j - i);
    const bool span = !space && NeedsActualText(part);
    if (span) out += "\t" + ActualTextSpan(part) + "\n";
    out += "\t<" + HexBytes(part.data(), part.size(), true) + "> Tj\n";
    if (span) out += "\tEMC\n";
    i = j;
  }
  return out;
}

std::string CTextLayerWriter::Strings(const std::string& piece) {
  std::string out, codes;
  auto close = [&] {
    if (!codes.empty()) out += ShowCodes(codes);
    codes.clear();
  };
  for (size_t i = 0; i < piece.size();) {
    if (piece[i] == kEscape && i + 1 < piece.size() && piece[i + 1] == 'C' && i + 10 <= piece.size()) {
      close();
      out += EscapeLine(piece.substr(i, 10));
      i += 10;
    } else if (piece[i] == kEscape && i + 1 < piece.size() && piece[i + 1] == 'F' && i + 6 <= piece.size()) {
      close();
      out += EscapeLine(piece.substr(i, 6));
      i += 6;
    } else {
      codes += piece[i];
      ++i;
    }
  }
  close();
  return out;
}

std::string CTextLayerWriter::PlacedGlyphs(const std::vector<GlyphSlot>& glyphs) {
  const double f = page_.fontSize;
  auto endsWord = [&](size_t k) { return k + 1 == glyphs.size() || glyphs[k + 1].space; };
  std::string out;
  bool inSpan = false;
  size_t spanEnd = 0;
  for (size_t i = 0; i < glyphs.size();) {
    for (size_t e = 0; e < glyphs[i].escapes.size();) {
      const size_t length = EscapeLength(glyphs[i].escapes, e);
      out += EscapeLine(glyphs[i].escapes.substr(e, length));
      e += length;
    }
    if (!glyphs[i].space && i >= spanEnd) {
      std::string word;
      for (spanEnd = i; spanEnd < glyphs.size() && !glyphs[spanEnd].space; ++spanEnd) word += glyphs[spanEnd].code;
      inSpan = NeedsActualText(word);
      if (inSpan) out += "\t" + ActualTextSpan(word) + "\n";
    }
    // A group: glyphs of one kind (word or space) at about one scaling,
    // with no escape between them.
    const double scale = std::stod(Number(GlyphScale(glyphs[i], f, kCharSpacing, endsWord(i))));
    size_t j = i + 1;
    while (j < glyphs.size() && glyphs[j].escapes.empty() && glyphs[j].space == glyphs[i].space &&
           std::abs(GlyphScale(glyphs[j], f, kCharSpacing, endsWord(j)) / scale - 1) <= kGroupScaleSpread)
      ++j;
    if (Number(scale) != Number(scale_)) {
      out += "\t" + Number(scale) + " Tz\n";
      scale_ = scale;
    }
    // Each glyph's adjustment takes the pen from its natural advance to
    // the next glyph's start (the run's last needs none: the next run
    // starts at a place of its own).
    std::string items;
    bool adjusted = false;
    for (size_t k = i; k < j; ++k) {
      if (k + 1 == glyphs.size()) {
        items += "<" + HexBytes(glyphs[k].code.data(), glyphs[k].code.size(), true) + ">";
        break;
      }
      const double width = glyphs[k].code.size() == 2 ? 1.0 : 0.5;
      const double natural = (width * f + kCharSpacing) * scale / 100;
      const double kern = (natural - glyphs[k].room) / (f * scale / 100) * 1000;
      items += "<" + HexBytes(glyphs[k].code.data(), glyphs[k].code.size(), true) + ">";
      if (std::abs(kern) >= 0.5) {
        items += " " + Number(std::round(kern * 10) / 10) + " ";
        adjusted = true;
      }
    }
    if (adjusted) {
      out += "\t[" + items + "] TJ\n";
    } else {
      std::string codes;
      for (size_t k = i; k < j; ++k) codes += glyphs[k].code;
      out += "\t<" + HexBytes(codes.data(), codes.size(), true) + "> Tj\n";
    }
    if (inSpan && j >= spanEnd) {
      out += "\tEMC\n";
      inSpan = false;
    }
    i = j;
  }
  return out;
}

void CTextLayerWriter::WriteRun(const TextRun& run, bool startsLine, double x, double y, double reach) {
  double f = page_.fontSize, H = page_.imageTopPt;
  double startX = x, startY = y;
  if (page_.vertical) {
    startX += f / 2;
    startY -= f;
  }
  page_.hasText = true;
  // The run's advance is fitted to end where it should reach along the
  // line: horizontally through the scaling, vertically (where scaling does
  // not move the pen) through the character spacing.
  int glyphs = 0;
  double ems = RunEms(run.text, &glyphs);
  bool onePiece = run.text.find_first_of("\r\n") == std::string::npos;
  double spacing = kCharSpacing, scale = run.condensed ? 80 : 100;
  // A horizontal run of the box layout sets each glyph on its own ink.
  std::vector<GlyphSlot> placed;
  // The last glyph ends where the run's ink does, or where the next run
  // starts when that is less than a closable gap beyond.
  const double inkEnd = PtX(run.x + run.width), next = x + reach;
  const double end = reach > 0 && next - inkEnd < kClosableGap * f ? next : inkEnd;
  const bool place = !page_.vertical && onePiece && SlotGlyphs(run, x, end, 72.0 / page_.xRes, f, &placed);
  // The gap is measured from the unscaled advance: a condensed run's own
  // 80 % is what leaves gaps.
  if (!place && onePiece && glyphs > 0 && reach > 0) {
    if (page_.vertical) {
      double natural = glyphs * f - glyphs * spacing;
      if (reach - natural < kClosableGap * f) spacing = (glyphs * f - reach) / glyphs;
    } else {
      double natural = ems * f + glyphs * spacing;
      if (reach - natural < kClosableGap * f) scale = std::clamp(100 * reach / natural, kMinScale, kMaxScale);
    }
  }
  if (startsLine) w_.Content("BT\n");
  w_.Content(FontLine(page_.fontIndex));
  w_.Content("\t" + Number(spacing) + " Tc\n");
  // Horizontal scaling stays in the graphics state beyond ET: it is written
  // whenever a run's differs from the stream's.
  if (!place && Number(scale) != Number(scale_)) {
    w_.Content("\t" + Number(scale) + " Tz\n");
    scale_ = scale;
  }
  bool colored = page_.mode == 0 && page_.textColor != -1;
  w_.Content(colored ? "\t" + ColorOperands(static_cast<uint32_t>(page_.textColor)) + "rg\n" : "\t3 Tr\n");
  double baseline = H - f - startY;
  size_t pos = 0;
  for (long k = 0;; ++k) {
    size_t cut = run.text.find_first_of("\r\n", pos);
    std::string piece = run.text.substr(pos, cut == std::string::npos ? std::string::npos : cut - pos);
    if (!piece.empty()) {
      if (page_.mode != 0 || startsLine || place)
        w_.Content("\t1 0 0 1 " + Number(startX) + " " + Number(baseline - k * (page_.lineSpacing + f)) + " Tm\n");
      w_.Content(place ? PlacedGlyphs(placed) : Strings(piece));
    }
    if (cut == std::string::npos) break;
    pos = cut + 1;
  }
  if (colored && (page_.underline || page_.strikeOut)) {
    // Lines keep whole points, from the truncated run and font size.
    long lx = w_.PointsX(run.x), ly = w_.PointsY(run.y), lf = static_cast<long>(f);
    long width = w_.PointsX(run.width), height = w_.PointsY(run.height);
    std::string lines = Fmt("q\n\t1 0 0 -1 0 %ld cm\n\t%sRG\n\t0 w\n", static_cast<long>(page_.heightPt),
                            ColorOperands(static_cast<uint32_t>(page_.textColor)).c_str());
    if (page_.underline) {
      if (page_.vertical)
        lines += Fmt("\t%ld %ld m\n\t%ld %ld l\n", lx, ly, lx, ly + height);
      else
        lines += Fmt("\t%ld %ld m\n\t%ld %ld l\n", lx, ly + lf, lx + width, ly + lf);
    }
    if (page_.strikeOut) {
      if (page_.vertical)
        lines += Fmt("\t%ld %ld m\n\t%ld %ld l\n", lx + lf / 2, ly, lx + lf / 2, ly + height);
      else
        lines += Fmt("\t%ld %ld m\n\t%ld %ld l\n", lx, ly + lf / 2, lx + width, ly + lf / 2);
    }
    pendingLines_ += lines + "\tS\nQ\n";
  }
}

void CTextLayerWriter::EndTextObject() {
  w_.Content("ET\n");
  if (!pendingLines_.empty()) w_.Content(pendingLines_);
  pendingLines_.clear();
}

std::vector<double> CTextLayerWriter::LineFontSizes(const std::vector<PendingRun>& runs) const {
  std::vector<double> sizes(runs.size());
  for (size_t first = 0; first < runs.size();) {
    const TextRun& r = runs[first].run;
    int key = page_.vertical ? r.x : r.y;
    size_t end = first + 1;
    while (end < runs.size() && (page_.vertical ? runs[end].run.x : runs[end].run.y) == key) ++end;
    // The pitch between consecutive runs of the line, per em of the
    // earlier run's characters. Steps near their median (no gap between)
    // give the line's pitch as their whole length over their ems, which
    // evens out the boxes' one-pixel differences.
    struct Step {
      double along, ems;
    };
    std::vector<Step> steps;
    std::vector<double> pitches;
    bool fullWidth = false;  // a step of full-width glyphs only
    for (size_t i = first; i + 1 < end; ++i) {
      const TextRun& a = runs[i].run;
      const TextRun& b = runs[i + 1].run;
      int glyphs = 0;
      double ems = RunEms(a.text, &glyphs);
      if (page_.vertical) ems = glyphs;  // every character takes an em down a column
      double along = page_.vertical ? PtY(b.y - a.y) : PtX(b.x - a.x);
      if (ems > 0 && along > 0 && a.text.find_first_of("\r\n") == std::string::npos) {
        steps.push_back({along, ems});
        pitches.push_back(along / ems);
        fullWidth = fullWidth || ems == glyphs;
      }
    }
    // Single bytes alone do not tell the size: proportional Latin letters
    // and digits the driver made half-width keep widths of their own.
    if (!fullWidth && !page_.vertical) pitches.clear();
    double size = PtY(r.pitch > 0 ? r.pitch : std::max(r.fontSize, 1));
    if (!pitches.empty()) {
      std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
      double median = pitches[pitches.size() / 2], along = 0, ems = 0;
      for (const Step& step : steps) {
        if (step.along / step.ems < kMinPitch * median || step.along / step.ems > kMaxPitch * median) continue;
        along += step.along;
        ems += step.ems;
      }
      double pitch = along / ems;
      if (pitch > kMinPitch * size && pitch < kMaxPitch * size) size = pitch;
    }
    std::fill(sizes.begin() + first, sizes.begin() + end, size);
    first = end;
  }
  return sizes;
}

void CTextLayerWriter::EmitRun(const PendingRun& p, const PendingRun* next, double fontSize, bool* open,
                               int* previousKey) {
  page_.fontIndex = p.fontIndex;
  page_.bold = p.bold;
  page_.italic = p.italic;
  page_.underline = p.underline;
  page_.strikeOut = p.strikeOut;
  const TextRun& run = p.run;
  int key = page_.vertical ? run.x : run.y;
  if (*open && key != *previousKey) {
    EndTextObject();
    *open = false;
  }
  page_.fontSize = fontSize;
  page_.lineSpacing = PtY(run.lineSpacing);
  // A run reaches the next run's start on its line, else its own extent
  // (in the flow layout without the third of a font size added to it).
  double reach, x = PtX(run.x), y = PtY(run.y);
  const TextRun* n = next ? &next->run : nullptr;
  bool flow = page_.mode == 0 && (options_.attributeMask & 0xF) == 0;
  int slack = flow ? run.fontSize / 3 : 0;
  if (page_.vertical) {
    y = ColumnStart(run, *open);
    int glyphs = 0;
    RunEms(run.text, &glyphs);
    columnEnd_ = y + glyphs * page_.fontSize;
    bool sameLine = n && n->x == run.x && n->y > run.y;
    reach = sameLine ? ColumnStart(*n, true) - y : PtY(run.height - slack);
  } else {
    reach = n && n->y == run.y && n->x > run.x ? PtX(n->x - run.x) : PtX(run.width - slack);
  }
  WriteRun(run, !*open, x, y, reach);
  *open = true;
  *previousKey = key;
}

double CTextLayerWriter::ColumnStart(const TextRun& run, bool sameLine) const {
  double y = PtY(run.y);
  return sameLine && std::abs(y - columnEnd_) <= kSnapGap * page_.fontSize ? columnEnd_ : y;
}

int CTextLayerWriter::RegionText(CAccessAPL_REGN& walker) {
  const _APL_DISPATTR* a = walker.Attributes();
  SetStyleFlags(static_cast<uint32_t>(a->style));
  page_.vertical = walker.Vertical();
  RegisterFace(walker.RegionFace());
  page_.textColor = page_.mode == 0 ? walker.GetRegionColor() : -1;
  bool open = false;
  int previousKey = 0, error = 0;
  // The runs are taken first: a run's size comes from its line's pitch,
  // its advance from where the next run starts.
  std::vector<PendingRun> runs;
  TextRun run;
  while (walker.NextRun(&run, &error)) runs.push_back(Pending(run));
  std::vector<double> sizes = LineFontSizes(runs);
  for (size_t i = 0; i < runs.size(); ++i)
    EmitRun(runs[i], i + 1 < runs.size() ? &runs[i + 1] : nullptr, sizes[i], &open, &previousKey);
  if (open) EndTextObject();
  return error;
}

void CTextLayerWriter::Border(int x, int y, int width, int height) {
  long x0 = w_.PointsX(x), y0 = w_.PointsY(y), x1 = w_.PointsX(x + width), y1 = w_.PointsY(y + height);
  w_.Content("q\n");
  w_.Content(Fmt("\t1 0 0 -1 0 %ld cm\n", static_cast<long>(page_.heightPt)));
  w_.Content("\t0 0 0 RG\n\t0 w\n");
  w_.Content(Fmt("\t%ld %ld m\n", x0, y1));
  w_.Content(Fmt("\t%ld %ld l\n\t%ld %ld l\n\t%ld %ld l\n\t%ld %ld l\n", x0, y0, x1, y0, x1, y1, x0, y1));
  w_.Content("\tS\nQ\n");
}

int CTextLayerWriter::Table(CAccessAPL_REGN& walker) {
  const _APL_TABLE* t = walker.Region()->extInf.tablePr;
  page_.textColor = page_.mode == 0 ? walker.GetRegionColor() : -1;
  for (int row = 0; row < t->rows; ++row) {
    for (int column = 0; column < t->columns; ++column) {
      int test = walker.CellTest(column, row);
      if (test == 100) return 100;
      if (test == 0) continue;
      const _APL_CELL& c = t->cellPr[row * t->columns + column];
      if (page_.mode == 0 && page_.textColor != -1)
        Border(t->rect.x + c.rect.x, t->rect.y + c.rect.y, c.rect.width, c.rect.height);
      walker.BeginCell(column, row);
      // A cell's text never stops the table, but for memory running short:
      // the page then fails whole rather than being saved without it.
      if (RegionText(walker) == 100) return 100;
    }
  }
  return 0;
}

}  // namespace

int ValidateRegionList(const _APL_REGN* regions) { return CAccessAPL_REGN::Validate(regions); }

int WriteTextLayer(CPdfPageWriter& writer, const _APL_REGN* regions, const TextLayerOptions& options) {
  CTextLayerWriter layer(writer, options);
  CAccessAPL_REGN_PDF walker(&layer);
  walker.SetPageMode(writer.Info()->mode);
  walker.SetAttributeMask(static_cast<int32_t>(options.attributeMask));
  walker.SetOverride(options.hasOverride, options.overrideFace);
  for (bool more = walker.FirstRegion(regions); more; more = walker.NextRegion()) {
    int kind = walker.Kind();
    if (kind < 0 || kind > 5) return 103;
    if (!options.writeText) continue;
    int rc = 0;
    if (kind == 0 || kind == 1 || kind == 5) {
      walker.BeginText();
      rc = layer.RegionText(walker);
    } else if (kind == 2) {
      rc = layer.Table(walker);
    }
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace zqpdf
