// Whole A4 pages at 300 dpi of Japanese text (Noto Serif CJK JP 10.5 pt, a
// face the dictionaries were not made from) read through the flat interface
// as a caller reads a page (engine, page file, layout, each text region),
// and the same page files read by `tesseract IMG out -l jpn --psm 6` (for
// vertical pages `-l jpn_vert --psm 5`), one thread each. Reports pages
// and characters per second and each reader's character error rate in
// percent (edit distance over the page's characters; white space left out
// of both readings, as Tesseract spaces Japanese text).
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_tesseract.h"
#include "dic/tests/flat_page_reader.h"
#include "dic/tests/rendered_page.h"

using namespace renderedpage;
using bench::WithoutSpace;

namespace {

struct Page {
  std::string path;          // empty when it could not be set
  std::u16string expected;   // its characters
};

// The two pages, set once in a private folder.
class Pages {
 public:
  static Pages& Get() {
    static Pages pages;
    return pages;
  }
  const Page& Of(bool vertical) const { return vertical ? m_vertical : m_horizontal; }
  ~Pages() {
    if (!m_dir.empty()) RunTool({"rm", "-rf", m_dir});
  }

 private:
  Pages() {
    setenv("TYR_DICT_DIR", TYR_SHIPPED_DIC_DIR, 1);
    char dir[] = "/tmp/tyrpagesXXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    m_dir = dir;
    Set(false, ProseLines(40, 40), &m_horizontal);
    Set(true, ProseLines(30, 40), &m_vertical);
  }
  void Set(bool vertical, const std::vector<std::string>& lines, Page* page) {
    const std::string path = m_dir + (vertical ? "/vertical.bmp" : "/horizontal.bmp");
    if (!SetPage(m_dir, "Noto-Serif-CJK-JP", "10.5", vertical, lines, path, true)) return;
    page->path = path;
    page->expected = Joined(lines);
  }
  std::string m_dir;
  Page m_horizontal, m_vertical;
};

void Report(benchmark::State& state, const Page& page, double errors, int64_t pages) {
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["chars_per_s"] =
      benchmark::Counter(static_cast<double>(pages * page.expected.size()), benchmark::Counter::kIsRate);
  state.counters["cer_percent"] = pages > 0 ? 100.0 * errors / (pages * page.expected.size()) : 0.0;
}

void BM_TyrOcrPage(benchmark::State& state) {
  const Page& page = Pages::Get().Of(state.range(0) != 0);
  if (page.path.empty()) {
    state.SkipWithError("ImageMagick or Noto Serif CJK JP is missing");
    return;
  }
  double errors = 0;
  int64_t pages = 0;
  for (auto _ : state) {
    const FlatReading r = ReadThroughFlat(page.path);
    if (!r.error.empty()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    errors += EditDistance(page.expected, WithoutSpace(r.text));
    ++pages;
  }
  Report(state, page, errors, pages);
}

// Runs tesseract on one thread and returns its text.
bool Tesseract(const std::string& image, bool vertical, const std::string& outBase, std::u16string* text) {
  std::string utf8;
  if (!bench::RunTesseract(image, vertical ? "jpn_vert" : "jpn", vertical ? "5" : "6", outBase, &utf8)) return false;
  *text = Utf16(utf8);
  return true;
}

void BM_TesseractPage(benchmark::State& state) {
  const bool vertical = state.range(0) != 0;
  const Page& page = Pages::Get().Of(vertical);
  if (page.path.empty()) {
    state.SkipWithError("ImageMagick or Noto Serif CJK JP is missing");
    return;
  }
  const std::string outBase = page.path + ".tesseract";
  double errors = 0;
  int64_t pages = 0;
  for (auto _ : state) {
    std::u16string text;
    if (!Tesseract(page.path, vertical, outBase, &text)) {
      state.SkipWithError("tesseract with jpn and jpn_vert is missing");
      return;
    }
    errors += EditDistance(page.expected, WithoutSpace(text));
    ++pages;
  }
  Report(state, page, errors, pages);
}

}  // namespace

// Argument 0: horizontal page, 1: vertical page.
BENCHMARK(BM_TyrOcrPage)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TesseractPage)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
