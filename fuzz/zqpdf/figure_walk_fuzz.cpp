// The list validation and the walker's figure accessors over figure data
// made from arbitrary bytes: they end, read nothing beyond the stated length
// (the data is cut to exactly that length), and a walk of data the
// validation accepts only yields operators that it knows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "access_apl_regn_pdf.h"

namespace {
class NullSink : public zqpdf::ITextSink {
 public:
  int RegisterFace(const std::string&) override { return 0; }
  void SetStyleFlags(uint32_t) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  int32_t stated;
  std::memcpy(&stated, data, 4);
  // The stated length never passes the bytes there are; a copy of exactly
  // that many bytes lets the sanitizer see any read beyond it.
  const size_t length = stated >= 4 && static_cast<size_t>(stated) < size ? static_cast<size_t>(stated) : size;
  std::vector<uint8_t> figure(data, data + length);
  const int32_t n = static_cast<int32_t>(figure.size());
  std::memcpy(figure.data(), &n, 4);

  _APL_REGN region{};
  region.attr.kind = 4;
  region.rect = {10, 20, 100, 100};
  region.extInf.figurePr = figure.data();
  const bool valid = zqpdf::CAccessAPL_REGN::Validate(&region) == 0;

  NullSink sink;
  zqpdf::CAccessAPL_REGN_PDF walker(&sink);
  if (!walker.FirstRegion(&region)) abort();
  int ops = 0;
  for (int op = walker.NextFigureOp(); op != 255; op = walker.NextFigureOp()) {
    if (!valid) abort();  // refused data walks as an empty figure
    if (++ops > static_cast<int>(figure.size())) abort();  // every operator takes bytes
    zqpdf::FigurePoint a, b;
    int r = 0, start = 0, sweep = 0;
    switch (op) {
      case 2: walker.GetLineSegment(&a, &b); break;
      case 3: case 4: case 6: {
        const int count = walker.GetPointCount();
        int seen = 0;
        while (walker.GetNextPoint(&a)) ++seen;
        if (seen != count) abort();
        break;
      }
      case 5:
        walker.GetArc(&a, &r, &start, &sweep);
        if (sweep < 0 || sweep > 360 || start <= -180 || start > 180 || r <= 0) abort();
        break;
      case 1: case 16: case 17: case 32: case 33: case 34: case 35: break;
      default: abort();
    }
    if (walker.GetLineType() < 1 || walker.GetLineType() > 5 || walker.GetLineWidth() > 255) abort();
  }
  return 0;
}
