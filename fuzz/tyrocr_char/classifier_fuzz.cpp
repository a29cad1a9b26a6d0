// The printed-character classifier over an arbitrary recognition dictionary:
// a dictionary the loader accepts is either refused by the classifier's own
// checks (fixed record indexes, prototype tables, sorted size-class lists)
// or serves every search without reading outside its tables.
#include <cstdint>
#include <cstring>
#include <vector>

#include "../common/dictionary_block.h"
#include "jchar/TYRDic.h"
#include "jchar/char/JOcrJP.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"

namespace {

struct Page {
  std::vector<unsigned char> bits;
  tagTYR_IMAGE im;
  Page() : bits(16 * 80, 0) {
    im.bits = bits.data();
    im.width = 128;
    im.height = 80;
    im.bytesPerRow = 16;
  }
  void Fill(int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) bits[j * 16 + i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
  }
};

void ReadAll(JOcr& ocr, const Page& page) {
  const int boxes[][4] = {{4, 4, 40, 40}, {50, 10, 40, 8}, {4, 50, 6, 25}, {100, 60, 3, 3}};
  for (const auto& b : boxes)
    for (int raw : {IJOcr::kNoPosition, b[3], 3 * b[3]}) {
      ITYRCandInfBase cand(TYR::ITYRRect(b[0], b[1], b[0] + b[2], b[1] + b[3]));
      ocr.Recog(&cand, &page.im, std::max(b[2], b[3]), raw);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  std::vector<uint64_t> storage = fuzzing::DictionaryBlock(data, size);
  uint8_t* block = reinterpret_cast<uint8_t*>(storage.data());
  Page page;
  page.Fill(6, 6, 36, 4);
  page.Fill(20, 6, 4, 36);
  page.Fill(30, 8, 8, 2);
  page.Fill(30, 14, 8, 2);
  page.Fill(50, 10, 40, 8);
  page.Fill(4, 50, 6, 25);
  page.Fill(100, 60, 3, 3);
  try {
    Dictionary dic(block, static_cast<uint32_t>(size));
    TYRDic core(1, &dic, nullptr);
    core.SetClass(0xFFFFFFFF);
    JOcrJP ocr(&core, 4000, 0, 190);
    ReadAll(ocr, page);
    core.ExchgPartOfDct(false);
    ReadAll(ocr, page);
    ocr.SetFullSearch(true);
    ReadAll(ocr, page);
    ocr.SetFullSearch(false);
    core.SetClass(0x4);  // digits only
    ReadAll(ocr, page);
    core.SetClass(0x1C);  // digits and letters
    ReadAll(ocr, page);
  } catch (const TYRException&) {
  }
  return 0;
}
