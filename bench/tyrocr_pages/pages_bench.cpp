// Whole A4 pages at 300 dpi of Japanese text (Noto Serif CJK JP 10.5 pt, a
// face the dictionaries were not made from) read through the flat interface
// as a caller reads a page (engine, page file, layout, each text region),
// and the same page files read by `tesseract IMG out -l jpn --psm 6` (for
// vertical pages `-l jpn_vert --psm 5`), one thread each. Reports pages
// and characters per second and each reader's character error rate in
// percent (edit distance over the page's characters; white space left out
// of both readings, as Tesseract spaces Japanese text).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dic/tests/flat_page_reader.h"
#include "dic/tests/rendered_page.h"

using namespace renderedpage;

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

std::u16string WithoutSpace(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s)
    if (c != u' ' && c != u'\u3000' && c != u'\n' && c != u'\r' && c != u'\t' && c != u'\f') out += c;
  return out;
}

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

// Runs tesseract on one thread (OMP_THREAD_LIMIT=1) and returns its text.
bool Tesseract(const std::string& image, bool vertical, const std::string& outBase, std::u16string* text) {
  std::vector<std::string> args = {"tesseract", image, outBase, "-l", vertical ? "jpn_vert" : "jpn",
                                   "--psm", vertical ? "5" : "6"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"OMP_THREAD_LIMIT=1"};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("OMP_THREAD_LIMIT=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // its progress lines
  pid_t pid;
  const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::ifstream in(outBase + ".txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  *text = Utf16(s.str());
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
