// snd_quality CHAR_DIC SND_DIC [--quick] [--face N]: reads kana and level-1 kanji of
// the held-out family (Noto CJK Sans and Serif, never used for training)
// through the engine's statistical classifier (ChainDicRecog over a
// Japanese dictionary core with CHAR_DIC as main and SND_DIC as second
// dictionary, limited to the classes below the first level-2 kanji, as the
// Japanese classifier builds it) and prints per size, resolution and
// degradation the top-1 accuracy with every class enabled and with the
// classes narrowed to the character's own group (hiragana, katakana,
// first-group kanji: the re-reading by class), the median value of correct
// readings and the median gap to the second candidate. --quick reads every
// 7th kanji only. --face N reads training face N instead (validation of a
// dictionary made without that face, build_snd_dic.py --exclude-face N);
// --font PATH reads that face (a face no dictionary is made from, for
// tuning). Besides the plain conditions each face is read lighter and
// heavier (its stems 0.6 and 1.6 times as thick) and from a copied page.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "ClassSet.h"
#include "SndGlyph.h"
#include "TrainingSet.h"
#include "jchar/Dictionary.h"
#include "jchar/DictionaryZul.h"
#include "jchar/TYRDic.h"
#include "jchar/char/ChainDicRecog.h"
#include "velko/cand/ITYRCandInfBase.h"
#include "velko/core/VelkoInit.h"

using namespace dicgen;

namespace {

struct Condition {
  double points;
  int dpi;
  Degradation degradation;
  double stems = 0;            // kStroke: the stems' factor
  const char* name = nullptr;  // kStroke: what the factor makes
};

int Median(std::vector<int> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: snd_quality CHAR_DIC SND_DIC [--quick] [--face N | --font PATH]\n");
    return 2;
  }
  bool quick = false;
  int face = -1;
  const char* font = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    if (std::strcmp(argv[i], "--face") == 0 && i + 1 < argc) face = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) font = argv[++i];
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const ClassSet set = MakeJapaneseClasses();
  const int firstKana = set.Index(u'あ'), firstKanji = set.Index(u'亜'), limit = set.Index(u'弌');
  std::vector<int> targets, kinds;  // kinds: 0 kana, 1 kanji
  for (int c = firstKana; c < limit; ++c) {
    const uint32_t bits = set.classes[c].bits;
    if (bits & 0x300) targets.push_back(c), kinds.push_back(0);
    else if (c >= firstKanji && (bits & 0x10000) && (!quick || (c - firstKanji) % 7 == 0))
      targets.push_back(c), kinds.push_back(1);
  }
  const Condition conditions[] = {{10.5, 300, kClean}, {12, 300, kClean}, {10.5, 200, kClean}, {12, 200, kClean},
                                  {12, 300, kThick},   {12, 300, kThin},  {12, 300, kNoise},   {12, 300, kBlur},
                                  {10.5, 300, kStroke, 0.6, "light"},     {10.5, 300, kStroke, 1.6, "heavy"},
                                  {10.5, 200, kStroke, 0.6, "light"},     {12, 300, kCopy},   {12, 200, kCopy}};
  TYRInitVelko(nullptr, nullptr, 0, 0);
  {
    Dictionary dic(bytes.data(), static_cast<uint32_t>(bytes.size()));
    DictionaryZul zul("snd_jp.dic");
    zul.LoadDic(argv[2], nullptr);
    TYRDic core(1, &dic, &zul);
    core.SetClass(0xFFFFFFFF);
    ChainDicRecog recog(&core, dic.GetIndex(0x5F0C));
    std::vector<FontSpec> fonts = HeldOutFonts();
    if (face >= 0) fonts = {TrainingFonts("jp").at(static_cast<size_t>(face))};
    if (font != nullptr) fonts = {FontSpec{font, 0}};
    std::printf("%-24s %7s %8s %8s %8s %10s %7s %7s\n", "condition", "chars", "kana", "kanji", "all", "own group",
                "value", "gap");
    for (const Condition& cond : conditions) {
      std::vector<Job> jobs;
      for (int f = 0; f < static_cast<int>(fonts.size()); ++f)
        for (size_t i = 0; i < targets.size(); ++i) {
          Job j{static_cast<int>(i), set.classes[targets[i]].code, f, RenderSpec()};
          j.spec.points = cond.points;
          j.spec.dpi = cond.dpi;
          j.spec.degradation = cond.degradation;
          j.spec.seed = 7919u * static_cast<uint32_t>(i) + 104729u * static_cast<uint32_t>(f) + 31u;
          j.spec.stemX = j.spec.stemY = cond.stems;
          jobs.push_back(j);
        }
      std::vector<Glyph> glyphs;
      const std::vector<Sample> read = RunJobs(jobs, fonts, 4, &glyphs);
      int total[2] = {}, right[2] = {}, narrowRight = 0;
      std::vector<int> values, gaps;
      for (size_t k = 0; k < read.size(); ++k) {
        const Glyph& g = glyphs[k];
        const int target = read[k].cls;
        const ClassEntry& e = set.classes[targets[target]];
        const MonoPage page = snddic::PlaceGlyph(g);
        ITYRCandInfBase cand(snddic::GlyphBox(g));
        ++total[kinds[target]];
        if (recog.Recognize(&cand, &page.im, g.em, 0) != 0) continue;
        if (cand.cand[0].code == e.code) {
          ++right[kinds[target]];
          values.push_back(cand.cand[0].value);
          gaps.push_back(cand.cand[1].value - cand.cand[0].value);
        }
        const uint32_t group = e.bits & 0x100 ? 0x100 : e.bits & 0x200 ? 0x200 : 0x10000;
        core.SetClass(group);
        ITYRCandInfBase narrow(snddic::GlyphBox(g));
        if (recog.Recognize(&narrow, &page.im, g.em, 0) == 0 && narrow.cand[0].code == e.code) ++narrowRight;
        core.SetClass(0xFFFFFFFF);
      }
      auto pct = [](int a, int b) { return b > 0 ? 100.0 * a / b : 0.0; };
      char name[64];
      std::snprintf(name, sizeof name, "%.1f pt %d dpi %s", cond.points, cond.dpi,
                    cond.name != nullptr ? cond.name : DegradationName(cond.degradation));
      const int all = total[0] + total[1];
      std::printf("%-24s %7d %7.2f%% %7.2f%% %7.2f%% %9.2f%% %7d %7d\n", name, all, pct(right[0], total[0]),
                  pct(right[1], total[1]), pct(right[0] + right[1], all), pct(narrowRight, all), Median(values),
                  Median(gaps));
      std::fflush(stdout);
    }
  }
  TYRTermVelko();
  return 0;
}
