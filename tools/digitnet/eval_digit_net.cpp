// eval_digit_net WEIGHTS SAMPLES: reads each sample (a line "label v0 .. v63"
// of an 8 x 8 image, values 0 .. 16, as train_digit_net.py --samples writes
// them) as the recognizer reads a box: enlarged four times (bilinear) and drawn
// black where at least 8 on a white page, then read by the network. Prints
// the accuracy with the 256-bit vector kernels and with the portable ones,
// and how many readings differ between the two.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "caffe/DotKernel.h"
#include "jchar/smart/HandDnnReader.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"

namespace {

class Factory : public ICandFactory {
 public:
  TYR::tagITYRCandInf* Create(const TYR::tagITYRCandInf&, const TYR::ITYRRect&) override { return Create(); }
  TYR::tagITYRCandInf* Create(const TYR::tagITYRCandInf*) override { return Create(); }
  TYR::tagITYRCandInf* Create(const TYR::ITYRRect&, const TYR::tagITYRCandInf&) override { return Create(); }
  TYR::tagITYRCandInf* Create(char16_t) override { return Create(); }
  TYR::tagITYRCandInf* Create() override { return new _TYRCandInf(); }
};

struct Sample {
  int label;
  int values[64];
};

constexpr int kScale = 4, kMargin = 6, kSide = 8 * kScale + 2 * kMargin;

// The sample enlarged kScale times, bilinear over pixel centres (edges
// clamped), as the trainer draws it.
double Upsampled(const Sample& s, int px, int py) {
  auto axis = [](int p, int& i0, double& f) {
    double u = (p + 0.5) / kScale - 0.5;
    u = u < 0 ? 0 : (u > 7 ? 7 : u);
    i0 = static_cast<int>(u) < 6 ? static_cast<int>(u) : 6;
    f = u - i0;
  };
  int x0, y0;
  double fx, fy;
  axis(px, x0, fx);
  axis(py, y0, fy);
  auto v = [&](int x, int y) { return static_cast<double>(s.values[y * 8 + x]); };
  const double left = v(x0, y0) * (1 - fy) + v(x0, y0 + 1) * fy;
  const double right = v(x0 + 1, y0) * (1 - fy) + v(x0 + 1, y0 + 1) * fy;
  return left * (1 - fx) + right * fx;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: eval_digit_net WEIGHTS SAMPLES\n";
    return 2;
  }
  std::ifstream wf(argv[1], std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(wf)), std::istreambuf_iterator<char>());
  std::vector<float> weights((bytes.size() + 3) / 4);
  if (!bytes.empty()) std::memcpy(weights.data(), bytes.data(), bytes.size());
  std::vector<Sample> samples;
  std::ifstream sf(argv[2]);
  for (std::string line; std::getline(sf, line);) {
    std::istringstream in(line);
    Sample s{};
    if (!(in >> s.label)) continue;
    for (int& v : s.values) in >> v;
    samples.push_back(s);
  }
  TYRInitVelko(nullptr, nullptr, 0, 0);
  try {
    HandDnnReader reader(weights.data(), bytes.size());
    Factory factory;
    std::vector<char16_t> first[2];
    for (int pass = 0; pass < 2; ++pass) {
      caffe::UseVectorKernels() = pass == 0 && __builtin_cpu_supports("avx");
      int right = 0;
      for (const Sample& s : samples) {
        TYR::tagTYR_IMAGE page;
        page.width = page.height = kSide;
        page.bytesPerRow = (kSide + 31) / 32 * 4;
        std::vector<unsigned char> bits(static_cast<size_t>(page.bytesPerRow) * kSide, 0);
        page.bits = bits.data();
        for (int py = 0; py < 8 * kScale; ++py)
          for (int px = 0; px < 8 * kScale; ++px)
            if (Upsampled(s, px, py) >= 8) {
              const int x = kMargin + px, y = kMargin + py;
              bits[static_cast<size_t>(y) * page.bytesPerRow + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
        std::unique_ptr<TYR::tagITYRCandInf> r(reader.Read(page, TYR::ITYRRect(0, 0, kSide, kSide), &factory));
        first[pass].push_back(r->GetCode(0));
        right += r->GetCode(0) == u'0' + s.label;
      }
      std::printf("%s kernels: %d of %zu read right (%.2f %%)\n", pass == 0 ? "vector" : "portable", right,
                  samples.size(), samples.empty() ? 0.0 : 100.0 * right / samples.size());
    }
    int differ = 0;
    for (size_t i = 0; i < samples.size(); ++i) differ += first[0][i] != first[1][i];
    std::printf("readings that differ between the kernels: %d\n", differ);
  } catch (const TYRException& e) {
    std::fprintf(stderr, "weight file refused (code %d)\n", e.No());
    return 1;
  }
  TYRTermVelko();
  return 0;
}
