#include "text_layer.h"

#include <cstdlib>
#include <string>

#include "access_apl_regn_pdf.h"
#include "pdf_format.h"

namespace zqpdf {

namespace {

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
  int Style() const { return (page_.bold ? 2 : 0) + (page_.italic ? 1 : 0); }
  std::string FontLine(int index);
  void WriteRun(const TextRun& run, bool startsLine);
  std::string Strings(const std::string& piece);
  void EndTextObject();
  void Border(int x, int y, int width, int height);

  CPdfPageWriter& w_;
  CPageInfo& page_;
  const TextLayerOptions& options_;
  std::string pendingLines_;  // underline and strike-out, drawn after the text object
  bool condensedScale_ = false;  // the content stream's horizontal scaling is 80
};

std::string CTextLayerWriter::FontLine(int index) {
  int style = Style();
  FONT_INFO font;
  std::lock_guard<std::recursive_mutex> lock(ArrayLock());
  if (w_.Doc()->fonts.Get(index, &font)) {
    font.styleFlags |= kFontUsedRegular >> style;
    w_.Doc()->fonts.Set(index, font);
  }
  return Fmt("\t/F%ld %ld Tf\n", static_cast<long>(index) * 5 + style + 10, static_cast<long>(page_.fontSize));
}

std::string CTextLayerWriter::Strings(const std::string& piece) {
  std::string out;
  bool open = false;
  auto close = [&] {
    if (open) out += "> Tj\n";
    open = false;
  };
  for (size_t i = 0; i < piece.size();) {
    if (piece[i] == kEscape && i + 1 < piece.size() && piece[i + 1] == 'C' && i + 10 <= piece.size()) {
      close();
      uint32_t color = static_cast<uint32_t>(std::strtoul(piece.substr(i + 2, 8).c_str(), nullptr, 16));
      out += "\t" + ColorOperands(color) + "rg\n";
      i += 10;
    } else if (piece[i] == kEscape && i + 1 < piece.size() && piece[i + 1] == 'F' && i + 6 <= piece.size()) {
      close();
      out += FontLine(std::atoi(piece.substr(i + 2, 4).c_str()));
      i += 6;
    } else {
      if (!open) out += "\t<";
      open = true;
      out += Fmt("%02lX", static_cast<unsigned long>(static_cast<uint8_t>(piece[i])));
      ++i;
    }
  }
  close();
  return out;
}

void CTextLayerWriter::WriteRun(const TextRun& run, bool startsLine) {
  long f = page_.fontSize, H = page_.heightPt;
  long x = w_.PointsX(run.x), y = w_.PointsY(run.y);
  long startX = x, startY = y;
  if (page_.vertical) {
    startX += f / 2;
    startY -= f;
  }
  page_.hasText = true;
  if (startsLine) w_.Content("BT\n");
  w_.Content(FontLine(page_.fontIndex));
  w_.Content("\t0.3 Tc\n");
  // Horizontal scaling stays in the graphics state beyond ET: a run after
  // a condensed one sets it back.
  if (run.condensed) {
    w_.Content("\t80 Tz\n");
    condensedScale_ = true;
  } else if (condensedScale_) {
    w_.Content("\t100 Tz\n");
    condensedScale_ = false;
  }
  bool colored = page_.mode == 0 && page_.textColor != -1;
  w_.Content(colored ? "\t" + ColorOperands(static_cast<uint32_t>(page_.textColor)) + "rg\n" : "\t3 Tr\n");
  long baseline = H - f - startY;
  size_t pos = 0;
  for (long k = 0;; ++k) {
    size_t cut = run.text.find_first_of("\r\n", pos);
    std::string piece = run.text.substr(pos, cut == std::string::npos ? std::string::npos : cut - pos);
    if (!piece.empty()) {
      if (page_.mode != 0 || startsLine)
        w_.Content(Fmt("\t1 0 0 1 %ld %ld Tm\n", startX, baseline - k * (page_.lineSpacing + f)));
      w_.Content(Strings(piece));
    }
    if (cut == std::string::npos) break;
    pos = cut + 1;
  }
  if (colored && (page_.underline || page_.strikeOut)) {
    long width = w_.PointsX(run.width), height = w_.PointsY(run.height);
    std::string lines = Fmt("q\n\t1 0 0 -1 0 %ld cm\n\t%sRG\n\t0 w\n", H,
                            ColorOperands(static_cast<uint32_t>(page_.textColor)).c_str());
    if (page_.underline) {
      if (page_.vertical)
        lines += Fmt("\t%ld %ld m\n\t%ld %ld l\n", x, y, x, y + height);
      else
        lines += Fmt("\t%ld %ld m\n\t%ld %ld l\n", x, y + f, x + width, y + f);
    }
    if (page_.strikeOut) {
      if (page_.vertical)
        lines += Fmt("\t%ld %ld m\n\t%ld %ld l\n", x + f / 2, y, x + f / 2, y + height);
      else
        lines += Fmt("\t%ld %ld m\n\t%ld %ld l\n", x, y + f / 2, x + width, y + f / 2);
    }
    pendingLines_ += lines + "\tS\nQ\n";
  }
}

void CTextLayerWriter::EndTextObject() {
  w_.Content("ET\n");
  if (!pendingLines_.empty()) w_.Content(pendingLines_);
  pendingLines_.clear();
}

int CTextLayerWriter::RegionText(CAccessAPL_REGN& walker) {
  const _APL_DISPATTR* a = walker.Attributes();
  SetStyleFlags(static_cast<uint32_t>(a->style));
  page_.vertical = walker.Vertical();
  RegisterFace(walker.Face());
  page_.textColor = page_.mode == 0 ? walker.GetRegionColor() : -1;
  bool open = false;
  int previousKey = 0, error = 0;
  TextRun run;
  while (walker.NextRun(&run, &error)) {
    int key = page_.vertical ? run.x : run.y;
    if (open && key != previousKey) {
      EndTextObject();
      open = false;
    }
    page_.fontSize = w_.PointsY(run.fontSize > 0 ? run.fontSize : 1);
    page_.lineSpacing = w_.PointsY(run.lineSpacing);
    WriteRun(run, !open);
    open = true;
    previousKey = key;
  }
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
      RegionText(walker);  // a cell's text never stops the table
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
  walker.SetOverrideFace(options.overrideFace.c_str());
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
