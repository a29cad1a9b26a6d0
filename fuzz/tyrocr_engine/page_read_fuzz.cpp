// Any bilevel page through the Japanese engine with its shipped
// dictionaries: layout, lines, boxes, their splits and groups, the
// classifier and the line rules see whatever the pixels hold. A reading
// ends with a result or one of the engine's exceptions; nothing is read or
// written outside the engine's tables.
//
// Input: byte 0 chooses the reading (bit 0 vertical lines; bits 1-2 the
// page, one line, one character or a line of hand-written digits; bits 3-4
// the resolution, 300, 200, 400 or 600 dpi), bytes 1 and 2 the width and
// height in units of 4 pixels (at least 16 pixels, at most 512), then the
// rows top down, (width + 7) / 8 bytes each, most significant bit first, 1
// for black. Rows the input does not hold are white.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/TYREngine.h"
#include "engine/TYREngineCreator.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"

namespace {

TYR::TYREngine* g_engine = nullptr;

struct Dib {
  BITMAPINFOHEADER header;
  RGBQUAD palette[2];
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TYR_DICT_DIR", TYR_SHIPPED_DIC_DIR, 1);
  static TYR::TYREngineCreator creator;
  g_engine = creator.GetEngine(TYR_LANG_JAPANESE, TYR_ENGINE_VERSION);
  if (g_engine == nullptr) std::abort();
  g_engine->HandInit();
  g_engine->HandSetClass(4);  // hand-written lines are read as digits
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int mode = data[0];
  const int w = std::clamp(data[1] * 4, 16, 512), h = std::clamp(data[2] * 4, 16, 512);
  const size_t inRow = static_cast<size_t>(w + 7) / 8, dibRow = (inRow + 3) / 4 * 4;
  std::vector<unsigned char> bits(dibRow * static_cast<size_t>(h), 0);
  const uint8_t* rows = data + 3;
  const size_t have = size - 3;
  for (int y = 0; y < h; ++y) {
    const size_t at = static_cast<size_t>(y) * inRow;
    if (at >= have) break;
    // bottom-up rows, as a DIB stores them
    std::copy_n(rows + at, std::min(inRow, have - at), bits.data() + static_cast<size_t>(h - 1 - y) * dibRow);
  }
  Dib dib{};
  dib.header.biSize = sizeof(BITMAPINFOHEADER);
  dib.header.biWidth = w;
  dib.header.biHeight = h;
  dib.header.biPlanes = 1;
  dib.header.biBitCount = 1;
  dib.header.biSizeImage = static_cast<uint32_t>(bits.size());
  const int dpi[] = {300, 200, 400, 600};
  dib.header.biXPelsPerMeter = dib.header.biYPelsPerMeter = (dpi[(mode >> 3) & 3] * 10000 + 127) / 254;
  dib.header.biClrUsed = 2;
  dib.palette[0] = RGBQUAD{255, 255, 255, 0};
  dib.palette[1] = RGBQUAD{0, 0, 0, 0};
  const bool horizontal = (mode & 1) == 0;
  TYR::tagITYRCandInf* chain = nullptr;
  try {
    g_engine->SetBmp(&dib.header, bits.data());
    TYR::ITYRRect all(0, 0, w, h);
    switch ((mode >> 1) & 3) {
      case 0: chain = g_engine->RecogPartImage(nullptr, horizontal, nullptr); break;
      case 1: chain = g_engine->RecogLine(&all, horizontal); break;
      case 2: chain = g_engine->RecogOne(&all); break;
      default: chain = g_engine->HandRecogLine(&all, horizontal); break;
    }
  } catch (const TYR::ITYRException&) {
  }
  // Every reading of the chain lies on the page.
  for (const TYR::tagITYRCandInf* c = chain; c != nullptr; c = c->next)
    if (!c->IsCR() && c->GetCode(0) != u' ' && (c->Left() < -8 || c->Right() > w + 8 || c->Top() < -8 || c->Bottom() > h + 8))
      __builtin_trap();
  g_engine->FreeCandInf(chain);
  try {
    g_engine->SetBmp(static_cast<const BITMAPINFOHEADER*>(nullptr), nullptr);
  } catch (const TYR::ITYRException&) {
  }
  return 0;
}
