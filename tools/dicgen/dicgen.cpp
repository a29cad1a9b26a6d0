// dicgen OUT.dic [--set jp|sc|tc|kr] [--pairs OUT.cpp] [--exclude-face N] [--onto SHIPPED.dic]
//        [--wide] [--kanji-onto SHIPPED.dic]: makes the Japanese recognition dictionary
// "char_jp.dic" (or, with --set, the simplified Chinese, traditional Chinese
// or Korean one, with their faces from Samples.cpp) from glyphs of the
// training faces (TrainingFonts in Samples.cpp; the Noto CJK family is kept
// out for evaluation by dicquality). Deterministic: the same fonts give the
// same file. --exclude-face N leaves training face N out for a validation
// dictionary (dicquality --face N reads it); dicquality --font PATH reads a
// face no dictionary is made from: changes to the training recipe are
// judged there, and on the tuning pages of bench/tyrocr_quality
// (unseen-tuning, unseen-weights, worn-more), never on the held-out family.
//
// To regenerate the committed file (fonts from tools/install-deps.sh):
//   cmake --build build/release --target dicgen
//   build/release/bin/dicgen /tmp/char_jp.dic
//   build/release/bin/dicgen /tmp/char_jp.dic --pairs tyrocr/jchar/char/JOcrJPPairs.cpp
//   xz -9 -c /tmp/char_jp.dic > tyrocr/dic/char_jp.dic.xz
// The Chinese and Korean dictionaries (no pair table; "dictionary@" in the
// packed name stands for the engine's "dictionary/" subfolder):
//   build/release/bin/dicgen /tmp/sc.dic --set sc
//   xz -9 -c /tmp/sc.dic > tyrocr/dic/dictionary@vode15_1_ChineseSimplified.dic.xz
//   (tc: vode15_1_ChineseTraditional, kr: vode15_1_Korean)
// The pair table source goes with the dictionary: commit both together.
// --onto SHIPPED.dic keeps the records, tables and pair table of a file
// without worn alternates and adds this recipe's alternates to it. The
// committed char_jp.dic was made so, onto the file committed before the
// alternates came (a new recipe for the clean records regenerates all of
// it as above, and is judged on every reading again):
//   git show 79ceecf:tyrocr/dic/char_jp.dic.xz | xz -dc > /tmp/char_jp-clean.dic
//   build/release/bin/dicgen /tmp/char_jp.dic --onto /tmp/char_jp-clean.dic
//   xz -9 -c /tmp/char_jp.dic > tyrocr/dic/char_jp.dic.xz
//
// --wide (Japanese) makes the kanji with the wide recipe (TrainingSet.cpp):
// every face and weight of the training families (WideTrainingFonts), other
// weights and stroke contrasts, copied and faxed pages, 8 to 16 pt at 200
// and 300 dpi. --kanji-onto SHIPPED.dic puts the kanji records made so onto
// a shipped dictionary, whose other records (kana, signs, digits, letters,
// vertical variants, worn alternates) and tables stay; the new records keep
// its typical distance scale:
//   build/release/bin/dicgen /tmp/char_jp-wide.dic --wide --kanji-onto /tmp/char_jp.dic
//       --pairs /tmp/JOcrJPPairs.cpp     (one line)
// Measured against the committed file on the tuning pages it read the
// unseen tuning faces' lighter and heavier weights better (CER 1.68 ->
// 1.34 %) but the unseen tuning faces themselves (0.45 -> 0.49 %), the
// worn training faces and the tuning faces worse, so the committed file
// keeps the first recipe.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "ClassSet.h"
#include "DicFile.h"
#include "PairTable.h"
#include "Model.h"
#include "Tables.h"
#include "TrainingSet.h"

using namespace dicgen;

namespace {

// Chinese and Korean sets: code-page characters that no training face draws
// (fillers, blank cells) have no class; those after them move up. The fixed
// prefix is drawn by every face, so its indexes stay.
void DropUnseen(ClassSet* set, std::vector<Sample>* samples) {
  const int m = static_cast<int>(set->classes.size());
  std::vector<int> seen(m, 0), to(m, -1);
  for (const Sample& s : *samples) seen[s.cls] = 1;
  std::vector<ClassEntry> kept;
  int firstIdeograph = -1;
  for (int c = 0; c < m; ++c) {
    if (!seen[c]) {
      std::printf("U+%04X: no training face draws it, no class\n", set->classes[c].code);
      continue;
    }
    if (c >= set->firstIdeograph && firstIdeograph < 0) firstIdeograph = static_cast<int>(kept.size());
    to[c] = static_cast<int>(kept.size());
    kept.push_back(set->classes[c]);
  }
  if (to[203] != 203) throw std::runtime_error("a fixed class has no sample");
  set->classes = std::move(kept);
  set->firstIdeograph = firstIdeograph < 0 ? static_cast<int>(set->classes.size()) : firstIdeograph;
  for (Sample& s : *samples) s.cls = to[s.cls];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dicgen OUT.dic [--set jp|sc|tc|kr] [--pairs OUT.cpp] [--exclude-face N] [--onto SHIPPED.dic] [--wide] [--kanji-onto SHIPPED.dic]\n");
    return 2;
  }
  std::string setName = "jp";
  const char* pairsOut = nullptr;
  const char* onto = nullptr;
  const char* kanjiOnto = nullptr;
  bool wide = false;
  int excluded = -1;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wide") == 0) {
      wide = true;
      continue;
    }
    if (i + 1 >= argc) break;
    if (std::strcmp(argv[i], "--set") == 0) setName = argv[i + 1];
    else if (std::strcmp(argv[i], "--pairs") == 0) pairsOut = argv[i + 1];
    else if (std::strcmp(argv[i], "--exclude-face") == 0) excluded = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--onto") == 0) onto = argv[i + 1];
    else if (std::strcmp(argv[i], "--kanji-onto") == 0) kanjiOnto = argv[i + 1];
    ++i;
  }
  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  try {
    // The shipped dictionary that takes the new kanji records (and whose
    // typical distance scale they keep).
    std::vector<uint8_t> shipped;
    if (kanjiOnto != nullptr) {
      std::ifstream in(kanjiOnto, std::ios::binary);
      shipped.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (shipped.empty()) throw std::runtime_error(std::string("cannot read ") + kanjiOnto);
    }
    ClassSet set = MakeClasses(setName.c_str());
    if (setName == "jp") AddWornAlternates(&set);
    set.wideRecipe = wide && setName == "jp";
    std::vector<FontSpec> fonts = set.wideRecipe ? WideTrainingFonts() : TrainingFonts(setName);
    if (excluded >= 0 && excluded < static_cast<int>(fonts.size())) fonts.erase(fonts.begin() + excluded);
    std::vector<Sample> samples = RenderTrainingSet(set, fonts);
    size_t verticalForms = 0;
    for (const Sample& s : samples) verticalForms += s.verticalOnly;
    std::printf("%zu samples rendered, %zu of them vertical forms (%.1f s)\n", samples.size(), verticalForms, seconds());
    std::fflush(stdout);
    if (setName != "jp") DropUnseen(&set, &samples);
    const int m = static_cast<int>(set.classes.size());
    const int n = m + static_cast<int>(set.variants.size());
    const int worn = static_cast<int>(set.worn.size());
    std::printf("%d classes, %d records, %d worn alternates\n", m, n, worn);
    std::vector<int> count(n + worn, 0);
    for (const Sample& s : samples) ++count[s.cls];
    for (int r = 0; r < n + worn; ++r)
      if (count[r] == 0) {
        std::fprintf(stderr, "record %d (U+%04X) has no sample in any training face\n", r,
                     r < m ? set.classes[r].code : r < n ? set.variants[r - m].code : set.worn[r - n].code);
        return 1;
      }
    // The worn alternates are fitted and calibrated among themselves: a
    // faded sample is neither a rival of the clean models nor one of their
    // own.
    std::vector<Sample> faded;
    for (Sample& s : samples)
      if (s.cls >= n) {
        faded.push_back(s);
        faded.back().cls -= n;
      }
    samples.erase(std::remove_if(samples.begin(), samples.end(), [n](const Sample& s) { return s.cls >= n; }),
                  samples.end());
    std::vector<ClassModel> models = FitModels(samples, n);
    std::printf("models fitted (%.1f s)\n", seconds());
    const std::vector<Rival> rivals = FindRivals(samples, models, 3, 8);
    // Beside the kept records the new ones grow with a shape's distance from
    // its class as fast as the shipped ones did (a worn kanji is then no
    // further from its class, against a kana or a sign, than before).
    Calibrate(samples, rivals, &models, shipped.empty() ? 0 : TypicalScale(shipped));
    if (worn > 0) {
      std::vector<ClassModel> wornModels = FitModels(faded, worn);
      Calibrate(faded, FindRivals(faded, wornModels, 1, 8), &wornModels);
      models.insert(models.end(), wornModels.begin(), wornModels.end());
    }
    std::printf("distances calibrated (%.1f s)\n", seconds());
    std::vector<Sample> classSamples, turned;
    for (const Sample& s : samples) {
      if (s.cls < m) classSamples.push_back(s);
      else {
        Sample t = s;
        t.cls = set.variants[s.cls - m].partner;
        turned.push_back(t);
      }
    }
    const Tables tables = MakeTables(set, classSamples, turned, models);
    std::vector<uint8_t> bytes = WriteDictionary(set, models, tables, set.codePage);
    if (!shipped.empty()) bytes = KanjiOnto(shipped, bytes);
    if (onto != nullptr) {
      std::ifstream in(onto, std::ios::binary);
      const std::vector<uint8_t> clean{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (!in.good() && !in.eof()) throw std::runtime_error(std::string("cannot read ") + onto);
      bytes = AddAlternatesOnto(clean, bytes);
      pairsOut = nullptr;  // the shipped pair table belongs to the kept records
    }
    FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      if (f) std::fclose(f);
      return 1;
    }
    std::fclose(f);
    std::printf("%s: %zu bytes (%.1f s)\n", argv[1], bytes.size(), seconds());
    if (pairsOut != nullptr) {
      // The wide recipe's samples reach further: a pair needs near misses in
      // one of 50 samples looked at, not just two.
      const double pairShare = set.wideRecipe ? 0.02 : 0;
      const auto pairs = MakePairs(samples, rivals, models, m, pairShare);
      if (!WritePairSource(pairsOut, set, pairs)) {
        std::fprintf(stderr, "cannot write %s\n", pairsOut);
        return 1;
      }
      std::printf("%s: %zu pairs\n", pairsOut, pairs.size());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dicgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
