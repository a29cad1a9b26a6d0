// form_hand HAND_DIC FERUN_DIC PACK [PAGE.pbm] [--narrow]: a form of
// hand-written numbers read as the engine reads a hand-written field. The
// digits of PACK (in their order; meant for the test digits scanned at 300
// dpi) are written as numbers of 3 to 8 digits, each number in its own ruled
// box on A4 pages at 300 dpi, side by side with gaps of 1 to 3 mm (with
// --narrow: 0.2 to 1.1 mm, where the pieces of one digit and two digits lie
// equally close) and a slight wander of the baseline (fixed seed). Each
// box's inside is read as a line of digits by both recognizers (RecogLine
// with the digit class); a number counts when its digits come out exactly.
// The network's misread numbers are listed on the error output beside the
// digits as the network reads each alone on its ink, and counted by what
// went wrong: digits too many (a digit cut in pieces) or too few
// (neighbours joined), the digits as read alone (the network itself), or
// otherwise (the same count read differently from the digits alone).
// PAGE.pbm ("" for none) receives the first page to look at.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SamplePack.h"
#include "engine/TYREngineCreator.h"
#include "jchar/DictionaryZul.h"
#include "jchar/TYRDicCore.h"
#include "jchar/smart/TYRHandDNN.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/testing/HeapCandFactory.h"

namespace {

constexpr int kPageW = 2480, kPageH = 3508;  // A4 at 300 dpi
constexpr int kRule = 3;                      // box lines
constexpr int kInset = kRule + 4;             // the field read: inside the lines

struct Page {
  int bytesPerRow = (kPageW + 31) / 32 * 4;
  std::vector<unsigned char> bits;
  Page() : bits(static_cast<size_t>(bytesPerRow) * kPageH, 0) {}
  void Set(int x, int y) { bits[static_cast<size_t>(y) * bytesPerRow + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8)); }
  void Fill(int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Set(i, j);
  }
  TYR::tagTYR_IMAGE Image() {
    TYR::tagTYR_IMAGE im;
    im.width = kPageW;
    im.height = kPageH;
    im.bytesPerRow = bytesPerRow;
    im.bits = bits.data();
    return im;
  }
  void WritePbm(const char* path) const {
    std::ofstream f(path, std::ios::binary);
    f << "P4\n" << kPageW << " " << kPageH << "\n";
    for (int y = 0; y < kPageH; ++y) f.write(reinterpret_cast<const char*>(&bits[static_cast<size_t>(y) * bytesPerRow]), (kPageW + 7) / 8);
  }
};

// The black part of a sample: its bounding box within the sample's field.
struct Ink {
  int x0, y0, x1, y1;  // inclusive
};

Ink InkOf(const handdigits::Sample& s) {
  Ink k{s.width, s.height, -1, -1};
  const int row = (s.width + 7) / 8;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if ((s.rows[static_cast<size_t>(y) * row + x / 8] >> (7 - x % 8)) & 1) {
        k.x0 = std::min(k.x0, x), k.y0 = std::min(k.y0, y);
        k.x1 = std::max(k.x1, x), k.y1 = std::max(k.y1, y);
      }
  return k;
}

struct Box {
  TYR::ITYRRect field;
  std::u16string want;
  std::vector<TYR::ITYRRect> digits;  // each digit's ink on the page
};

std::u16string DigitsOf(TYR::tagITYRCandInf* chain) {
  std::u16string s;
  while (chain != nullptr) {
    const char16_t c = static_cast<char16_t>(chain->cand[0].code);
    if (c >= u'0' && c <= u'9') s += c;
    TYR::tagITYRCandInf* next = chain->next;
    delete chain;
    chain = next;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const bool narrow = argc > 4 && std::strcmp(argv[argc - 1], "--narrow") == 0;
  const int args = argc - (narrow ? 1 : 0);
  if (args != 4 && args != 5) {
    std::fprintf(stderr, "usage: form_hand HAND_DIC FERUN_DIC PACK [PAGE.pbm] [--narrow]\n");
    return 2;
  }
  std::vector<handdigits::Sample> samples;
  if (!handdigits::ReadPack(argv[3], &samples)) {
    std::fprintf(stderr, "%s: not a sample pack\n", argv[3]);
    return 1;
  }
  size_t weightBytes = 0;
  const std::vector<float> weights = handdigits::ReadWeights(argv[2], &weightBytes);
  TYRInitVelko(nullptr, nullptr, 0, 0);
  cpuCheck();
  int status = 0;
  try {
    DictionaryZul zul("hand_jp.dic");
    zul.LoadDic(argv[1], nullptr);
    auto core = std::make_unique<TYRDicCore>(static_cast<tagTYRLanguageID>(1), nullptr, &zul);
    core->SetClass(TYRHand::kDigitClass);
    HeapCandFactory factory;
    std::unique_ptr<TYRHand> hand(new TYRHand(core.get(), &factory));
    std::unique_ptr<TYRHandDNN> dnn(new TYRHandDNN(core.get(), weights.data(), weightBytes, &factory));
    std::mt19937 rng(80);
    int numbers = 0, digits = 0, exactHand = 0, exactNet = 0, pages = 0;
    int lostMore = 0, lostFewer = 0, lostAlone = 0, lostOther = 0;
    size_t next = 0;
    while (next < samples.size()) {
      // One page: rows of boxes, each as wide as its number needs.
      Page page;
      std::vector<Box> boxes;
      int y = 150;
      while (next < samples.size() && y + 160 < kPageH - 150) {
        int x = 150;
        while (next < samples.size()) {
          const int n = std::min<int>(3 + static_cast<int>(rng() % 6), static_cast<int>(samples.size() - next));
          // the box: its digits, their gaps, and room on both sides
          int width = 2 * 30, height = 0;
          std::vector<int> gaps;
          for (int i = 0; i < n; ++i) {
            const Ink k = InkOf(samples[next + i]);
            gaps.push_back(narrow ? 2 + static_cast<int>(rng() % 12)     // 0.2 to 1.1 mm
                                  : 12 + static_cast<int>(rng() % 24));  // 1 to 3 mm
            width += k.x1 - k.x0 + 1 + (i + 1 < n ? gaps.back() : 0);
            height = std::max(height, k.y1 - k.y0 + 1);
          }
          if (x + width > kPageW - 150) break;
          const int boxH = std::max(height + 50, 140);
          Box box;
          box.field = TYR::ITYRRect(x + kInset, y + kInset, x + width - kInset, y + boxH - kInset);
          page.Fill(x, y, width, kRule);
          page.Fill(x, y + boxH - kRule, width, kRule);
          page.Fill(x, y, kRule, boxH);
          page.Fill(x + width - kRule, y, kRule, boxH);
          // digits bottom-aligned on a line that wanders a little
          int dx = x + 30;
          const int base = y + boxH - 20;
          for (int i = 0; i < n; ++i) {
            const handdigits::Sample& s = samples[next + i];
            const Ink k = InkOf(s);
            const int top = base - (k.y1 - k.y0 + 1) - static_cast<int>(rng() % 7);
            const int row = (s.width + 7) / 8;
            for (int sy = k.y0; sy <= k.y1; ++sy)
              for (int sx = k.x0; sx <= k.x1; ++sx)
                if ((s.rows[static_cast<size_t>(sy) * row + sx / 8] >> (7 - sx % 8)) & 1)
                  page.Set(dx + sx - k.x0, top + sy - k.y0);
            box.digits.emplace_back(dx, top, dx + k.x1 - k.x0 + 1, top + k.y1 - k.y0 + 1);
            dx += k.x1 - k.x0 + 1 + gaps[i];
            box.want += static_cast<char16_t>(u'0' + s.digit);
          }
          next += n;
          boxes.push_back(box);
          x += width + 40;
        }
        y += 260;
      }
      if (pages == 0 && args == 5 && argv[4][0] != 0) page.WritePbm(argv[4]);
      ++pages;
      const TYR::tagTYR_IMAGE im = page.Image();
      hand->SetImage(&im);
      dnn->SetImage(&im);
      for (const Box& b : boxes) {
        ++numbers;
        digits += static_cast<int>(b.want.size());
        exactHand += DigitsOf(hand->RecogLine(&b.field, true)) == b.want;
        const std::u16string net = DigitsOf(dnn->RecogLine(&b.field, true));
        exactNet += net == b.want;
        if (net == b.want) continue;
        std::u16string alone;
        for (const TYR::ITYRRect& d : b.digits) {
          std::unique_ptr<TYR::tagITYRCandInf> one(dnn->RecogNum(d));
          alone += static_cast<char16_t>(one->cand[0].code);
        }
        lostMore += net.size() > b.want.size();
        lostFewer += net.size() < b.want.size();
        lostAlone += net.size() == b.want.size() && net == alone;
        lostOther += net.size() == b.want.size() && net != alone;
        std::fprintf(stderr, "page %d box (%d, %d): %s read %s, alone %s\n", pages, b.field.Left(), b.field.Top(),
                     std::string(b.want.begin(), b.want.end()).c_str(), std::string(net.begin(), net.end()).c_str(),
                     std::string(alone.begin(), alone.end()).c_str());
      }
    }
    std::printf("%d numbers of %d digits on %d pages of %s\n", numbers, digits, pages, argv[3]);
    std::printf("TYRHand (contour classifier)  exact %d/%d %.2f%%\n", exactHand, numbers, 100.0 * exactHand / numbers);
    if (TYRIsAVX()) {
      std::printf("TYRHandDNN (digit network)    exact %d/%d %.2f%%\n", exactNet, numbers, 100.0 * exactNet / numbers);
      std::printf("  misread: %d with digits too many, %d too few, %d as the digits read alone, %d otherwise\n",
                  lostMore, lostFewer, lostAlone, lostOther);
    }
    dnn.reset();
    hand.reset();
    core.reset();
  } catch (const TYRException& e) {
    std::fprintf(stderr, "refused (code %d)\n", e.No());
    status = 1;
  }
  TYRTermVelko();
  return status;
}
