// hand_features PACK OUT: the contour-direction features of every sample of
// a pack as the hand-written recognizer's digit reading computes them (the
// box cut out, gaps closed, specks removed, the black part traced), for
// build_hand_dic.py. OUT holds per sample the digit, the source and the
// status (0, or the feature extraction's failure code) as int32 and the 392
// features as float64.
#include <cstdio>
#include <memory>
#include <vector>

#include "SamplePack.h"
#include "jchar/char/ChainDicRecog.h"
#include "jchar/smart/TYRHand.h"
#include "preproc/mono/RowHelpers.h"
#include "velko/core/IMem.h"
#include "velko/core/VelkoInit.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hand_features PACK OUT\n");
    return 2;
  }
  std::vector<handdigits::Sample> samples;
  if (!handdigits::ReadPack(argv[1], &samples)) {
    std::fprintf(stderr, "%s: not a sample pack\n", argv[1]);
    return 1;
  }
  TYRInitVelko(nullptr, nullptr, 0, 0);
  FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  IMem* mem = IMem::Create();
  auto store = std::make_unique<TYRSmart>();
  constexpr int kMargin = 6;
  for (const handdigits::Sample& s : samples) {
    std::vector<unsigned char> bits;
    const TYR::tagTYR_IMAGE page = handdigits::PlaceOnPage(s, kMargin, &bits);
    const TYR::ITYRRect box(0, 0, page.width, page.height);
    TYR::tagTYR_IMAGE work{};
    TYRHand::CutDigitImage(mem, page, box, &work);
    TYR::ITYRRect c(8, 1, 8 + box.Width(), 1 + box.Height());
    std::vector<double> features(ChainDicRecog::kFeatures, 0.0);
    int32_t head[3] = {s.digit, s.source, -2};
    if (TyrGetCircumRect(&work, &c)) head[2] = ChainDicRecog::ExtractFeatures(store.get(), &work, c, features.data());
    mem->MemFree(work.bits);
    std::fwrite(head, 4, 3, out);
    std::fwrite(features.data(), 8, features.size(), out);
  }
  std::fclose(out);
  TYRTermVelko();
  return 0;
}
