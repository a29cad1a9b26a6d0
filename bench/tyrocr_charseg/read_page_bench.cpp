// Reading an A4 page at 300 dpi (2480 x 3508) of horizontal Japanese text
// (10.5 points, rendered with FreeType): the Japanese controller set up as the Japanese
// engine sets it up with the default process mode (the generated
// "char_jp.dic" with "snd_jp.dic" as its second dictionary) against
// Tesseract ("jpn", single block, one thread) on the same page. Each
// reports characters per CPU-second and its character error rate against
// the text drawn. The engine's run is skipped when the dictionaries are
// not in the dictionary folder (TYR_DICT_DIR chooses it). The page is set
// in Noto Serif CJK JP (argument 0), a face the dictionaries were not made
// from, and in IPA Mincho (argument 1), one of their training faces.
// BM_LoadJapaneseDictionaries times what the first Japanese engine of a
// process pays for the two dictionaries: loading and freeing them.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <tesseract/baseapi.h>
#include "bench_text.h"

#include "engine/TYREngineCreator.h"
#include "jchar/Dictionary.h"
#include "jchar/DictionaryZul.h"
#include "jchar/TYRDic.h"
#include "jchar/charseg/TYRJCharSeg.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/TYRFreeCandInf.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"

namespace {
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int kStride = (kWidth + 31) / 32 * 4;
constexpr int kCell = 44;      // 10.5 points at 300 dpi
constexpr int kPerLine = 47;   // full-width cells of a line
constexpr int kLineStep = 72;  // base line to base line
// Face 0 of the collection is the Japanese one.
const char* const kFonts[] = {"/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
                              "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"};
const char32_t kText[] =
    U"文字認識の技術は紙の書類を電子化するために広く使われている。画像から行と段落を見つけ、読む順序を決める。"
    U"日本語の文書は縦書きと横書きがあり、漢字と仮名が混ざっている。辞書と文脈を使って誤りを直す。";

struct Page {
  std::vector<unsigned char> bits;  // 1 bit a pixel, 1 = black
  std::u32string truth;
  bool drawn = false;  // false when the face is missing
};

Page RenderPage(int font) {
  Page page;
  page.bits.assign(static_cast<size_t>(kStride) * kHeight, 0);
  const std::u32string_view text(kText);
  const int left = 200, top = 250, bottom = kHeight - 250;
  page.drawn = bench::DrawText(kFonts[font], kCell, text, {left, left + kPerLine * kCell, top, bottom, kLineStep}, true,
                  [&](int x, int y, int) {
                    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
                      page.bits[static_cast<size_t>(y) * kStride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
                  });
  const int lines = (bottom - top + kLineStep - 1) / kLineStep;
  for (int i = 0; i < lines * kPerLine; ++i) page.truth += text[i % text.size()];
  return page;
}

// Levenshtein distance over code points.
size_t Distance(const std::u32string& a, const std::u32string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

std::u32string Utf8To32(const char* s) {
  std::u32string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); p != nullptr && *p;) {
    char32_t c = *p;
    int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    if (n > 0) c &= 0x3F >> n;
    ++p;
    for (; n > 0 && *p; --n, ++p) c = (c << 6) | (*p & 0x3F);
    if (c > U' ') out += c;
  }
  return out;
}

struct Factory : ICandFactory {
  TYR::tagITYRCandInf* Create(const TYR::tagITYRCandInf&, const TYR::ITYRRect&) override { return Create(); }
  TYR::tagITYRCandInf* Create(const TYR::tagITYRCandInf*) override { return Create(); }
  TYR::tagITYRCandInf* Create(const TYR::ITYRRect&, const TYR::tagITYRCandInf&) override { return Create(); }
  TYR::tagITYRCandInf* Create(char16_t code) override { return new _TYRCandInf(code); }
  TYR::tagITYRCandInf* Create() override { return new _TYRCandInf(); }
};

void Report(benchmark::State& state, size_t chars, const std::u32string& read, const std::u32string& truth) {
  state.counters["chars_per_s"] = benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsRate);
  state.counters["CER_pct"] = 100.0 * static_cast<double>(Distance(read, truth)) / static_cast<double>(truth.size());
}

// Everything the controller holds is freed before the library ends.
void ReadWithController(benchmark::State& state, const Page& page) {
  const tagTYRProcMode& mode = TYR::TYREngineCreator::c_DefaultMode;
  Dictionary dic("char_jp.dic");
  DictionaryZul second("snd_jp.dic");
  std::unique_ptr<TYRDic> core;
  try {
    int size = 0;
    dic.Get(&size);
    second.Get(&size);
    core = std::make_unique<TYRDic>(1, &dic, &second);
    core->SetClass(0xFFFFFFFF);
  } catch (const TYR::ITYRException&) {
    state.SkipWithError("char_jp.dic or snd_jp.dic is not in the dictionary folder");
    return;
  }
  Factory factory;
  TYRJCharSegJP seg(4752, core.get(), &mode, &factory, ITYRConst::m_nMaxCharSize, 0, 0);
  seg.SetZulDicMode(mode.secondDic != 0);
  seg.SetLangProcMode(mode.postMode);
  seg.SetItalic(mode.italic != 0);
  seg.SetDPI(300);
  tagTYR_IMAGE image;
  image.bits = const_cast<unsigned char*>(page.bits.data());
  image.width = kWidth;
  image.height = kHeight;
  image.bytesPerRow = kStride;
  const TYR::ITYRRect area(0, 0, kWidth, kHeight);
  std::u32string read;
  size_t chars = 0;
  for (auto _ : state) {
    read.clear();
    seg.InitPartCharRecog(&image, &area, true, nullptr);
    for (int progress = 0; progress >= 0;) seg.PartCharRecog(&progress);
    TYR::tagITYRCandInf* chain = seg.TermPartCharRecog(true, 0);
    for (const TYR::tagITYRCandInf* c = chain; c != nullptr; c = c->next)
      if (!c->IsCR() && !c->IsSpace()) read += c->GetCode(0);
    TYR2FreeCandInf(chain);
    chars += read.size();
  }
  Report(state, chars, read, page.truth);
}

void BM_TyrOcrA4Page(benchmark::State& state) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  const Page page = RenderPage(static_cast<int>(state.range(0)));
  if (page.drawn) ReadWithController(state, page);
  else state.SkipWithError("the page's face is not installed");
  TYRTermVelko();
}

// OpenMP reads its thread limit when the library is loaded, so the one-thread
// figure needs OMP_THREAD_LIMIT=1 in the environment the program starts
// with (set later, Tesseract's idle threads spin and the figure is lost).
void BM_TesseractA4Page(benchmark::State& state) {
  const char* limit = std::getenv("OMP_THREAD_LIMIT");
  if (limit == nullptr || std::string(limit) != "1") {
    state.SkipWithError("start the benchmark with OMP_THREAD_LIMIT=1 for Tesseract's one-thread figure");
    return;
  }
  Page page = RenderPage(static_cast<int>(state.range(0)));
  if (!page.drawn) {
    state.SkipWithError("the page's face is not installed");
    return;
  }
  std::vector<unsigned char> grey(static_cast<size_t>(kWidth) * kHeight, 255);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (page.bits[static_cast<size_t>(y) * kStride + x / 8] & (0x80 >> (x % 8))) grey[static_cast<size_t>(y) * kWidth + x] = 0;
  tesseract::TessBaseAPI api;
  if (api.Init(nullptr, "jpn") != 0) {
    state.SkipWithError("Tesseract's jpn data is missing");
    return;
  }
  api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
  api.SetVariable("user_defined_dpi", "300");
  std::u32string read;
  size_t chars = 0;
  for (auto _ : state) {
    api.SetImage(grey.data(), kWidth, kHeight, 1, kWidth);
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    read = Utf8To32(text.get());
    chars += read.size();
  }
  api.End();
  Report(state, chars, read, page.truth);
}

// The two dictionaries read from the dictionary folder and indexed, as the
// first Japanese engine of a process gets them, then freed (the files lie
// in the page cache, as on any start but the first after booting).
void BM_LoadJapaneseDictionaries(benchmark::State& state) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  for (auto _ : state) {
    Dictionary dic("char_jp.dic");
    DictionaryZul second("snd_jp.dic");
    try {
      int size = 0;
      dic.Get(&size);
      second.Get(&size);
    } catch (const TYR::ITYRException&) {
      state.SkipWithError("char_jp.dic or snd_jp.dic is not in the dictionary folder");
      break;
    }
    dic.Release();
    second.Release();
  }
  TYRTermVelko();
}

}  // namespace

// Rates are per CPU-second of the whole process (the machine may be shared).
BENCHMARK(BM_TyrOcrA4Page)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_LoadJapaneseDictionaries)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TesseractA4Page)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();
