// dicquality DIC [--set jp|sc|tc|kr] [--quick] [--misses] [--forms] [--face N | --font PATH] [--ranked | --alone]:
// reads the characters of the held-out family (Japanese: Noto CJK Sans and
// Serif; Chinese: WenQuanYi Zen Hei and Micro Hei; Korean: UnDotum and
// UnBatang; never used for training) through the engine's classifier over
// the dictionary DIC and prints, for each size, resolution and degradation:
// the top-1 accuracy over kana (or hangul), ASCII and level-1 kanji (or every
// hanzi, hanja), the share of correct values in 740-800, and the share of
// nearest wrong values above 900. Each character is read as a line would
// hand it over: its black box, the em as the line's character size and its
// distance from the line's lower edge; the answer is the classifier's first
// candidate, as a line reading keeps it (--ranked: the candidate its shape
// rules rank; --alone: as the engine's reading of one character returns it,
// the ranked candidate of the glyph read alone, the larger side of its box
// as the character size and no line position).
// Beside the raw kana and ASCII figures ("kana", "ASCII"), "kana=" and
// "ASCII=" count a reading as right when the face draws the character read
// and the character shown alike (GlyphAlike.h: へ and ヘ, l and I in some
// faces), which no classifier tells apart without context; the raw figure is
// the one to quote. --quick reads every 7th kanji (hanzi, hangul) only;
// --misses lists the kana and ASCII read wrong with the second candidate,
// "=" marking the pairs drawn alike. Japanese: then the small kana (as their
// large class) in horizontal and vertical lines and the vertical comma and
// full stop; --forms reads only these. --face N reads training face N
// instead (validation of a dictionary made with dicgen --exclude-face N);
// --font PATH reads that face (index 0 of the file; repeatable), a face no
// dictionary is made from that serves for tuning a recipe. Besides the
// plain degradations, each face is read lighter and heavier (its stems
// drawn 0.6 and 1.6 times as thick) and with more stroke contrast (the
// vertical stems 1.3 times, the horizontal ones 0.7 times as thick).
// The Chinese and Korean classes are read from DIC itself.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ClassSet.h"
#include "GlyphAlike.h"
#include "TrainingSet.h"
#include "jchar/Dictionary.h"
#include "jchar/TYRDic.h"
#include "jchar/char/JOcrJP.h"
#include "velko/cand/ITYRCandInfBase.h"
#include "velko/core/VelkoInit.h"
#include "velko/testing/MonoPage.h"

using namespace dicgen;

namespace {

struct Condition {
  double points;
  int dpi;
  Degradation degradation;
  double stemX = 0, stemY = 0;  // kStroke: the stems' factors
  const char* name = nullptr;   // kStroke: what the factors make
};

struct Tally {
  int total = 0, right = 0, inBand = 0, wrongSeen = 0, wrongFar = 0;
  int byKind[3][3] = {};  // kana, ASCII, kanji: total, right, right or drawn alike
};

// Reads one glyph as a line hands it over: its black box, the em as the
// line's character size, its distance from the line's lower edge (from the
// column's right edge in vertical lines). Ranked: the candidate that the
// classifier's shape rules rank (a voiced mark, a bar, a circle) becomes
// the first. Alone: as the engine's reading of one character (ranked, the
// larger side of the box as the character size, no position).
enum class Reading { kAsLine, kRanked, kAlone };

void ReadOne(JOcrJP* ocr, TYRDic* core, const Glyph& g, bool vertical, Reading how, ITYRCandInfBase* cand) {
  MonoPage page(g.w + 40, g.h + 40);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x)
      if (g.px[static_cast<size_t>(y) * g.w + x]) page.Set(20 + x, 20 + y);
  static_cast<TYR::ITYRRect&>(*cand) = TYR::ITYRRect(20, 20, 20 + g.w, 20 + g.h);
  if (how == Reading::kAlone) ocr->Recog(cand, &page.im, std::max(g.w, g.h), IJOcr::kNoPosition);
  else ocr->Recog(cand, &page.im, g.em, std::max(0, vertical ? g.em - g.left + 1 : g.em - g.top + 1));
  const int n = cand->GetCenterCand();
  if (how != Reading::kAsLine && n < TYR::tagITYRCandInf::kCands && cand->GetCode(n) != 0)
    cand->ChangeCode(cand->GetCode(n), core);
}

// The characters without a class of their own and the vertical forms, clean:
// the small kana read as their large class in horizontal lines and, in the
// face's vertical form, in vertical lines; the vertical comma and full stop.
void ReadForms(const ClassSet& set, const std::vector<FontSpec>& fonts, TYRDic* core, JOcrJP* ocr, bool misses,
               Reading how) {
  std::vector<ClassSet::Form> punct;
  for (const ClassSet::Form& f : set.verticalForms) {
    bool small = false;
    for (const ClassSet::Form& s : set.smallForms) small = small || s.code == f.code;
    if (!small) punct.push_back(f);
  }
  struct Kind {
    const char* name;
    const std::vector<ClassSet::Form>* forms;
    bool vertical;
  };
  const Kind kinds[] = {{"small kana, horizontal", &set.smallForms, false},
                        {"small kana, vertical", &set.smallForms, true},
                        {"、。 vertical", &punct, true}};
  std::printf("%-26s", "clean");
  for (const Kind& k : kinds) std::printf(" %24s", k.name);
  std::printf("\n");
  for (int dpi : {300, 200})
    for (double pt : {10.5, 12.0}) {
      char name[64];
      std::snprintf(name, sizeof name, "%.1f pt %d dpi", pt, dpi);
      std::printf("%-26s", name);
      for (const Kind& k : kinds) {
        std::vector<Job> jobs;
        for (int f = 0; f < static_cast<int>(fonts.size()); ++f)
          for (size_t i = 0; i < k.forms->size(); ++i) {
            Job j{static_cast<int>(i), (*k.forms)[i].code, f, RenderSpec()};
            j.spec.points = pt;
            j.spec.dpi = dpi;
            j.spec.vertical = k.vertical;
            jobs.push_back(j);
          }
        std::vector<Glyph> glyphs;
        const std::vector<Sample> read = RunJobs(jobs, fonts, 2, &glyphs);
        core->ExchgPartOfDct(!k.vertical);
        int right = 0;
        for (size_t n = 0; n < read.size(); ++n) {
          const ClassSet::Form& form = (*k.forms)[read[n].cls];
          ITYRCandInfBase cand;
          ReadOne(ocr, core, glyphs[n], k.vertical, how, &cand);
          const char16_t code = set.classes[form.cls].code;
          if (cand.cand[0].code == code) ++right;
          else if (misses)
            std::printf("\n  U+%04X (%s) read as U+%04X (%d, %d)", form.code, k.vertical ? "vertical" : "horizontal",
                        cand.cand[0].code, cand.cand[0].value, cand.cand[1].value);
        }
        core->ExchgPartOfDct(true);
        char figure[64];
        std::snprintf(figure, sizeof figure, "%d/%zu %.1f%%", right, read.size(),
                      read.empty() ? 0.0 : 100.0 * right / read.size());
        std::printf(" %24s", figure);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: dicquality DIC [--set jp|sc|tc|kr] [--quick] [--misses] [--forms] [--face N]"
                 " [--font PATH] [--ranked | --alone]\n");
    return 2;
  }
  bool quick = false, misses = false, formsOnly = false;
  Reading how = Reading::kAsLine;
  int face = -1;
  std::vector<std::string> fontPaths;
  std::string setName = "jp";
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) setName = argv[++i];
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    if (std::strcmp(argv[i], "--misses") == 0) misses = true;
    if (std::strcmp(argv[i], "--forms") == 0) formsOnly = true;
    if (std::strcmp(argv[i], "--ranked") == 0) how = Reading::kRanked;
    if (std::strcmp(argv[i], "--alone") == 0) how = Reading::kAlone;
    if (std::strcmp(argv[i], "--face") == 0 && i + 1 < argc) face = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) fontPaths.push_back(argv[++i]);
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  // Classes as the generator made them; for the Chinese and Korean sets the
  // codes come from the file (classes without a training glyph were left out).
  TYRInitVelko(nullptr, nullptr, 0, 0);
  ClassSet set;
  try {
    set = MakeClasses(setName.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dicquality: %s\n", e.what());
    return 2;
  }
  std::vector<int> targets;  // class indexes read
  std::vector<int> kinds;
  if (setName == "jp") {
    const int firstKana = set.Index(u'あ'), firstKanji = set.Index(u'亜'), firstLevel2 = set.Index(u'弌');
    for (int c = 0; c < firstLevel2; ++c) {
      const char16_t code = set.classes[c].code;
      int kind = -1;
      if (c >= firstKana && c < firstKana + 147) kind = 0;
      else if (code > 0x20 && code < 0x7F) kind = 1;
      else if (c >= firstKanji && (!quick || (c - firstKanji) % 7 == 0)) kind = 2;
      if (kind >= 0) targets.push_back(c), kinds.push_back(kind);
    }
  } else {
    const Dictionary probe(bytes.data(), static_cast<uint32_t>(bytes.size()));
    set.classes.resize(static_cast<size_t>(probe.GetCatSize()));
    int seen = 0;
    for (int c = 0; c < probe.GetCatSize(); ++c) {
      const char16_t code = probe.GetCode(c);
      set.classes[c].code = code;
      int kind = -1;
      if (code >= 0xAC00 && code <= 0xD7A3) kind = 0;
      else if (code > 0x20 && code < 0x7F) kind = 1;
      else if (code >= 0x4E00 && code <= 0x9FFF) kind = 2;
      if (kind == 0 || kind == 2)
        if (quick && seen++ % 7 != 0) kind = -1;
      if (kind >= 0) targets.push_back(c), kinds.push_back(kind);
    }
  }
  std::vector<Condition> conditions;
  for (int dpi : {300, 200})
    for (double pt : {10.5, 12.0}) conditions.push_back({pt, dpi, kClean});
  for (int d = kThick; d < kDegradations; ++d)
    for (int dpi : {300, 200}) conditions.push_back({d % 2 ? 10.5 : 12.0, dpi, static_cast<Degradation>(d)});
  for (int dpi : {300, 200}) {
    conditions.push_back({10.5, dpi, kStroke, 0.6, 0.6, "light"});
    conditions.push_back({10.5, dpi, kStroke, 1.6, 1.6, "heavy"});
    conditions.push_back({10.5, dpi, kStroke, 1.3, 0.7, "contrast"});
  }

  int status = 0;
  {
    Dictionary dic(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const int language = setName == "tc" ? 2 : setName == "sc" ? 3 : setName == "kr" ? 4 : 1;
    TYRDic core(language, &dic, nullptr);
    core.SetClass(0xFFFFFFFF);
    JOcrJP ocr(&core, 4000, 0, 190);
    std::vector<FontSpec> fonts = HeldOutFonts(setName);
    if (face >= 0) {
      const std::vector<FontSpec> training = TrainingFonts(setName);
      if (face >= static_cast<int>(training.size())) {
        std::fprintf(stderr, "dicquality: no training face %d\n", face);
        return 2;
      }
      fonts = {training[face]};
    }
    if (!fontPaths.empty()) {
      fonts.clear();
      for (const std::string& p : fontPaths) fonts.push_back({p, 0});
    }
    std::printf("%-26s %8s %7s %7s %7s %7s %9s %9s %7s %7s\n", "condition", "chars", "top-1",
                setName == "kr" ? "hangul" : "kana", "ASCII", setName == "jp" ? "kanji" : "hanzi", "740-800", ">900",
                setName == "kr" ? "hangul=" : "kana=", "ASCII=");
    AlikeGlyphs alike(fonts);
    Tally all;
    for (const Condition& cond : conditions) {
      if (formsOnly) break;
      std::vector<Job> jobs;
      for (int f = 0; f < static_cast<int>(fonts.size()); ++f)
        for (size_t i = 0; i < targets.size(); ++i) {
          Job j{static_cast<int>(i * fonts.size() + f), set.classes[targets[i]].code, f, RenderSpec()};
          j.spec.points = cond.points;
          j.spec.dpi = cond.dpi;
          j.spec.degradation = cond.degradation;
          j.spec.seed = 7919u * static_cast<uint32_t>(i) + 104729u * static_cast<uint32_t>(f) + 17u;
          j.spec.stemX = cond.stemX;
          j.spec.stemY = cond.stemY;
          jobs.push_back(j);
        }
      std::vector<Glyph> glyphs;
      const std::vector<Sample> read = RunJobs(jobs, fonts, 2, &glyphs);
      Tally t;
      for (size_t k = 0; k < read.size(); ++k) {
        const Glyph& g = glyphs[k];
        const int target = read[k].cls / static_cast<int>(fonts.size());
        const int f = read[k].cls % static_cast<int>(fonts.size());
        const char16_t code = set.classes[targets[target]].code;
        ITYRCandInfBase cand;
        ReadOne(&ocr, &core, g, false, how, &cand);
        const bool right = cand.cand[0].code == code;
        const bool same = right || (kinds[target] < 2 && alike(f, code, cand.cand[0].code));
        ++t.total;
        ++t.byKind[kinds[target]][0];
        t.byKind[kinds[target]][2] += same;
        if (!right && misses && kinds[target] < 2)
          std::printf("  U+%04X read as U+%04X (%d; U+%04X %d)%s face %d\n", code, cand.cand[0].code,
                      cand.cand[0].value, cand.cand[1].code, cand.cand[1].value, same ? " =" : "", f);
        if (right) {
          ++t.right;
          ++t.byKind[kinds[target]][1];
          if (cand.cand[0].value >= 740 && cand.cand[0].value <= 800) ++t.inBand;
        }
        for (int s = 0; s < 10; ++s)
          if (cand.cand[s].code != 0 && cand.cand[s].code != code) {
            ++t.wrongSeen;
            if (cand.cand[s].value > 900) ++t.wrongFar;
            break;
          }
      }
      auto pct = [](int a, int b) { return b > 0 ? 100.0 * a / b : 0.0; };
      char name[64];
      std::snprintf(name, sizeof name, "%.1f pt %d dpi %s", cond.points, cond.dpi,
                    cond.name != nullptr ? cond.name : DegradationName(cond.degradation));
      std::printf("%-26s %8d %6.2f%% %6.2f%% %6.2f%% %6.2f%% %8.1f%% %8.1f%% %6.2f%% %6.2f%%\n", name, t.total,
                  pct(t.right, t.total), pct(t.byKind[0][1], t.byKind[0][0]), pct(t.byKind[1][1], t.byKind[1][0]),
                  pct(t.byKind[2][1], t.byKind[2][0]), pct(t.inBand, t.right), pct(t.wrongFar, t.wrongSeen),
                  pct(t.byKind[0][2], t.byKind[0][0]), pct(t.byKind[1][2], t.byKind[1][0]));
      std::fflush(stdout);
      all.total += t.total, all.right += t.right, all.inBand += t.inBand;
      all.wrongSeen += t.wrongSeen, all.wrongFar += t.wrongFar;
    }
    if (!formsOnly)
      std::printf("%-26s %8d %6.2f%% %7s %7s %7s %8.1f%% %8.1f%%\n", "all", all.total, 100.0 * all.right / std::max(all.total, 1), "",
                "", "", 100.0 * all.inBand / std::max(all.right, 1), 100.0 * all.wrongFar / std::max(all.wrongSeen, 1));
    if (setName == "jp") ReadForms(set, fonts, &core, &ocr, misses, how);
  }
  TYRTermVelko();
  return status;
}
