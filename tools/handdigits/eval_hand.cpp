// eval_hand HAND_DIC FERUN_DIC PACK: reads every sample of a pack through the
// engine's two hand-written digit recognizers, TYRHand (the contour
// classifier over the statistical dictionary) and TYRHandDNN (the digit
// network), each by its RecogNum on the sample's box on a white page, and
// prints the share read right per source and in all. The network is run
// with the 256-bit vector kernels and with the portable ones.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SamplePack.h"
#include "caffe/DotKernel.h"
#include "engine/TYREngineCreator.h"
#include "jchar/DictionaryZul.h"
#include "jchar/TYRDicCore.h"
#include "jchar/smart/TYRHandDNN.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/testing/HeapCandFactory.h"

namespace {

using Factory = HeapCandFactory;

// Right and total counts per source. Add indexes both arrays by source unchecked, which holds
// because ReadPack refuses a pack with a source of kSources or more.
struct Tally {
  int right[handdigits::kSources] = {}, all[handdigits::kSources] = {};
  void Add(int source, bool ok) {
    right[source] += ok;
    ++all[source];
  }
  void Print(const char* name) const {
    int r = 0, a = 0;
    std::printf("%-28s", name);
    for (int s = 0; s < handdigits::kSources; ++s) {
      r += right[s];
      a += all[s];
      // A source with no samples is left out, which also keeps its percentage from dividing by
      // zero.
      if (all[s] > 0)
        std::printf("  %s %d/%d %.2f%%", handdigits::kSourceNames[s], right[s], all[s], 100.0 * right[s] / all[s]);
    }
    std::printf("  all %d/%d %.2f%%\n", r, a, a > 0 ? 100.0 * r / a : 0.0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: eval_hand HAND_DIC FERUN_DIC PACK\n");
    return 2;
  }
  std::vector<handdigits::Sample> samples;
  // A refused pack returns before TYRInitVelko, so there is nothing to terminate on this path.
  if (!handdigits::ReadPack(argv[3], &samples)) {
    std::fprintf(stderr, "%s: not a sample pack\n", argv[3]);
    return 1;
  }
  size_t weightBytes = 0;
  // Declared outside the try block, so the floats outlive the network that is built on their
  // pointer.
  const std::vector<float> weights = handdigits::ReadWeights(argv[2], &weightBytes);
  TYRInitVelko(nullptr, nullptr, 0, 0);
  cpuCheck();
  const bool avx = TYRIsAVX();
  int status = 0;
  try {
    DictionaryZul zul("hand_jp.dic");
    int size = 0;
    zul.LoadDic(argv[1], &size);
    auto core = std::make_unique<TYRDicCore>(static_cast<tagTYRLanguageID>(1), nullptr, &zul);
    core->SetClass(0xFFFFFFFF);
    Factory factory;
    std::unique_ptr<TYRHand> hand(new TYRHand(core.get(), &factory));
    std::unique_ptr<TYRHandDNN> dnn(new TYRHandDNN(core.get(), weights.data(), weightBytes, &factory));
    Tally byHand, byNet, byPortable;
    int differ = 0;
    // per change from one digit to another: [from][to] = {changes, right after, right before}
    int byRule[10][10][3] = {};
    // White border on each side; the box read below covers the border too. A 28 x 28 sample gives
    // a 40 x 40 page with rows of (40 + 31) / 32 * 4 = 8 bytes.
    constexpr int kMargin = 6;
    for (const handdigits::Sample& s : samples) {
      // The page only points into bits, which lasts for one round of the loop, so both recognizers
      // must get the new image before they read.
      std::vector<unsigned char> bits;
      const TYR::tagTYR_IMAGE page = handdigits::PlaceOnPage(s, kMargin, &bits);
      const TYR::ITYRRect box(0, 0, page.width, page.height);
      const char16_t want = static_cast<char16_t>(u'0' + s.digit);
      hand->SetImage(&page);
      dnn->SetImage(&page);
      std::unique_ptr<TYR::tagITYRCandInf> a(hand->RecogNum(box));
      byHand.Add(s.source, a->GetCode(0) == want);
      if (a->IsFix() && a->GetValue(0) == 2400) {
        // the rule's digit went first, the classifier's reading second
        const int from = a->GetCode(1) - u'0', to = a->GetCode(0) - u'0';
        // A candidate code that is no digit would index outside byRule: 'A' gives 65 - 48 = 17.
        // Such a change is left out of the table.
        if (from >= 0 && from < 10 && to >= 0 && to < 10) {
          byRule[from][to][0]++;
          byRule[from][to][1] += a->GetCode(0) == want;
          byRule[from][to][2] += a->GetCode(1) == want;
        }
      }
      // The same box is read twice, with only the kernel switch changed between the readings, and
      // the switch is left on afterwards.
      if (avx) {
        caffe::UseVectorKernels() = true;
        std::unique_ptr<TYR::tagITYRCandInf> b(dnn->RecogNum(box));
        caffe::UseVectorKernels() = false;
        std::unique_ptr<TYR::tagITYRCandInf> c(dnn->RecogNum(box));
        caffe::UseVectorKernels() = true;
        byNet.Add(s.source, b->GetCode(0) == want);
        byPortable.Add(s.source, c->GetCode(0) == want);
        // Compares first candidates only, whatever the right digit is: a 3 read as 5 by one and 8
        // by the other counts here though both are wrong.
        differ += b->GetCode(0) != c->GetCode(0);
      }
    }
    std::printf("%zu samples of %s\n", samples.size(), argv[3]);
    byHand.Print("TYRHand (contour classifier)");
    // Sums the table over all digit pairs. A change from 1 to 7 on a sample that is a 4 raises
    // only the first number, so the other two need not add up to it.
    int ruled[3] = {};
    for (const auto& from : byRule)
      for (const auto& to : from)
        for (int k = 0; k < 3; ++k) ruled[k] += to[k];
    std::printf("digits changed by the shape rules: %d (%d of them right, %d right before)\n", ruled[0], ruled[1],
                ruled[2]);
    for (int from = 0; from < 10; ++from)
      for (int to = 0; to < 10; ++to)
        if (byRule[from][to][0] > 0)
          std::printf("  %d to %d: %d (%d right, %d right before)\n", from, to, byRule[from][to][0],
                      byRule[from][to][1], byRule[from][to][2]);
    // Without these instructions the loop never filled byNet and byPortable, so their lines would
    // show 0/0.
    if (avx) {
      byNet.Print("TYRHandDNN (vector kernels)");
      byPortable.Print("TYRHandDNN (portable)");
      std::printf("readings that differ between the kernels: %d\n", differ);
    } else {
      std::printf("no 256-bit vector instructions: TYRHandDNN reads as TYRHand\n");
    }
    // Both recognizers were built on the core's raw pointer, and the core on zul's address, so
    // they go in that order; zul itself goes at the end of the block.
    dnn.reset();
    hand.reset();
    core.reset();
  } catch (const TYRException& e) {
    // The objects of the try block are already destroyed here, and control still reaches
    // TYRTermVelko before the failure status is returned.
    std::fprintf(stderr, "refused (code %d)\n", e.No());
    status = 1;
  }
  TYRTermVelko();
  return status;
}
