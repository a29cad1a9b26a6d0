// Reading single hand-written digits: a page of 200 digit boxes (the ten
// digits in a handwriting face, 5 to 8 mm high at 300 dpi, in field boxes
// with white margins) read one box at a time by RecogNum of the network
// reader (vector kernels, then portable kernels) and of the contour reader.
// Each reports digits per second and the share it read right. The
// dictionaries come from TYR_DICT_DIR, else from lib/ beside the program's
// bin/; without them the runs are skipped.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include "bench_text.h"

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

constexpr const char* kFont = "/usr/share/fonts/truetype/fifthhorseman/dkg.ttf";
constexpr int kColumns = 20, kRows = 10;  // 200 boxes
constexpr int kCell = 130;                // a box: 11 mm at 300 dpi
constexpr int kWidth = kColumns * kCell, kHeight = kRows * kCell;
constexpr int kStride = (kWidth + 31) / 32 * 4;

std::string DicFolder() {
  if (const char* dir = std::getenv("TYR_DICT_DIR")) return dir;
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
  path = path.substr(0, path.find_last_of('/'));
  return path.substr(0, path.find_last_of('/')) + "/lib";
}

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Box {
  TYR::ITYRRect rect;
  char16_t digit;
};

// The page of boxes, each digit drawn at its own size: 59 to 94 pixels
// (5 to 8 mm) in steps that cycle independently of the digit.
struct DigitPage {
  std::vector<unsigned char> bits = std::vector<unsigned char>(static_cast<size_t>(kStride) * kHeight, 0);
  std::vector<Box> boxes;
  bool drawn = true;
  TYR::tagTYR_IMAGE image{};

  DigitPage() {
    for (int i = 0; i < kColumns * kRows && drawn; ++i) {
      const int x = i % kColumns * kCell, y = i / kColumns * kCell;
      const int size = 59 + (i * 7) % 36;
      const char32_t digit[] = {static_cast<char32_t>(U'0' + i % 10)};
      drawn = bench::DrawText(kFont, size * 3 / 2, std::u32string_view(digit, 1),
                              {x + 25, x + 26, y + 25 + size, y + 26 + size, size}, true, [&](int px, int py, int) {
                                if (px >= x && px < x + kCell && py >= y && py < y + kCell)
                                  bits[static_cast<size_t>(py) * kStride + px / 8] |=
                                      static_cast<unsigned char>(0x80 >> (px % 8));
                              });
      boxes.push_back({TYR::ITYRRect(x + 4, y + 4, x + kCell - 4, y + kCell - 4), static_cast<char16_t>(u'0' + i % 10)});
    }
    image.width = kWidth;
    image.height = kHeight;
    image.bytesPerRow = kStride;
    image.bits = bits.data();
  }
};

// The engine's process state and both readers over the generated files.
struct Readers {
  std::vector<char> weights;
  std::unique_ptr<DictionaryZul> zul;
  std::unique_ptr<TYRDicCore> core;
  HeapCandFactory factory;
  std::unique_ptr<TYRHand> contour;
  std::unique_ptr<TYRHandDNN> network;
  std::string missing;

  Readers() {
    TYRInitVelko(nullptr, nullptr, 0, 0);
    cpuCheck();
    const std::string dir = DicFolder();
    weights = ReadAll(dir + "/ferun_jp.dic");
    if (ReadAll(dir + "/hand_jp.dic").empty() || weights.empty()) {
      missing = "hand_jp.dic or ferun_jp.dic missing in " + dir;
      return;
    }
    zul = std::make_unique<DictionaryZul>("hand_jp.dic");
    zul->LoadDic((dir + "/hand_jp.dic").c_str(), nullptr);
    core = std::make_unique<TYRDicCore>(static_cast<tagTYRLanguageID>(1), nullptr, zul.get());
    core->SetClass(TYRHand::kDigitClass);
    contour.reset(new TYRHand(core.get(), &factory));
    network.reset(new TYRHandDNN(core.get(), weights.data(), weights.size(), &factory));
  }
};

Readers& Shared() {
  static Readers readers;
  return readers;
}

const DigitPage& Page() {
  static const DigitPage page;
  return page;
}

void ReadDigits(benchmark::State& state, TYRHand* reader) {
  const DigitPage& page = Page();
  if (!page.drawn) {
    state.SkipWithError("the handwriting face is missing");
    return;
  }
  reader->SetImage(&page.image);
  int read = 0, right = 0;
  for (auto _ : state) {
    for (const Box& box : page.boxes) {
      std::unique_ptr<TYR::tagITYRCandInf> one(reader->RecogNum(box.rect));
      right += one->cand[0].code == box.digit;
      ++read;
    }
  }
  state.SetItemsProcessed(read);
  state.counters["right"] = read > 0 ? static_cast<double>(right) / read : 0.0;
}

void BM_NetworkDigits(benchmark::State& state) {
  Readers& r = Shared();
  if (!r.missing.empty() || !TYRIsAVX()) {
    state.SkipWithError(r.missing.empty() ? "no 256-bit vector instructions" : r.missing.c_str());
    return;
  }
  bool& vector = caffe::UseVectorKernels();
  const bool was = vector;
  vector = state.range(0) == 1;
  state.SetLabel(vector ? "vector kernels" : "portable kernels");
  ReadDigits(state, r.network.get());
  vector = was;
}
BENCHMARK(BM_NetworkDigits)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ContourDigits(benchmark::State& state) {
  Readers& r = Shared();
  if (!r.missing.empty()) {
    state.SkipWithError(r.missing.c_str());
    return;
  }
  ReadDigits(state, r.contour.get());
}
BENCHMARK(BM_ContourDigits)->Unit(benchmark::kMillisecond);

}  // namespace
