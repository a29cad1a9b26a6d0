// Pages asked for one call at a time against one conversion, in CPU time:
// a 1,000-page PDF file (one small fax-like page image each, about 160 KB)
// page by page in the engine's order (the page count, then the page), two
// such files alternating page by page, the file alternating with a copy of
// itself, every page asked for twice, the file touched between calls, and
// its pages asked for of one copy more than a thread keeps in turn (each
// call parses its file again), and the pages of 17 and of 40 documents of
// heavy pages taken in turn;
// and a small file whose pages share heavy content (its conversion spends
// the document's whole bound) walked the same ways. Each order's counter
// "x_conversion" is its CPU time over that of one conversion of each file
// involved; mutool draw renders the 1,000 pages as the peer. The files are
// made here; what a thread keeps between calls is forgotten before each
// run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "page_by_page.h"
#include "pagerast/pagerast.h"
#include "pdf_builder.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {
constexpr int kPages = 1000;
constexpr int kHeavyPages = 40;
constexpr int kDistinctHeavy = 40;

using pagerast_test::Deflate;
using pagerast_test::PdfBuilder;

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// kPages pages of 200 x 280 points, each a 200 x 280 one-bit image of a
// few lines of marks at places of its own (Flate-coded).
std::string ManyPages(int seed) {
  PdfBuilder pdf;
  std::vector<std::string>& bodies = pdf.objects;
  bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Producer (page by page bench) >>"};
  std::string kids;
  const std::string content = "q 200 0 0 280 0 0 cm /Im0 Do Q";
  for (int p = 0; p < kPages; ++p) {
    std::string rows(25 * 280, '\xFF');
    for (int line = 0; line < 4; ++line)
      for (int x = 0; x < 12 + (p * 7 + seed) % 10; ++x) rows[(40 + 60 * line + (p + seed) % 7) * 25 + 2 + x] = 0;
    const int page = static_cast<int>(bodies.size()) + 1;
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 280] /Contents " + std::to_string(page + 1) +
                     " 0 R /Resources << /XObject << /Im0 " + std::to_string(page + 2) + " 0 R >> >> >>");
    bodies.push_back(Stream("", content));
    bodies.push_back(
        Stream("/Type /XObject /Subtype /Image /Width 200 /Height 280 /ColorSpace /DeviceGray "
               "/BitsPerComponent 1 /Filter /FlateDecode",
               Deflate(rows)));
    kids += std::to_string(page) + " 0 R ";
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  return pdf.Build("/Root 1 0 R /Info 3 0 R");
}

// kHeavyPages pages that share one content stream drawing one 256 x 256
// image 15,000 times (about half the work a page may take): a few KB whose
// conversion spends the bound of its document's work in a few pages.
std::string HeavyPages() {
  PdfBuilder pdf;
  std::vector<std::string>& bodies = pdf.objects;
  bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Producer (page by page bench) >>"};
  std::string draws;
  for (int k = 0; k < 15000; ++k) draws += "/Im0 Do ";
  bodies.push_back(Stream("/Filter /FlateDecode", Deflate("q 256 0 0 256 0 0 cm " + draws + "Q")));
  bodies.push_back(
      Stream("/Type /XObject /Subtype /Image /Width 256 /Height 256 /ColorSpace /DeviceGray "
             "/BitsPerComponent 1 /Filter /FlateDecode",
             Deflate(std::string(32 * 256, '\x0F'))));
  std::string kids;
  for (int p = 0; p < kHeavyPages; ++p) {
    kids += std::to_string(bodies.size() + 1) + " 0 R ";
    bodies.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 256 256] /Contents 4 0 R /Resources << /XObject "
        "<< /Im0 5 0 R >> >> >>");
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kHeavyPages) + " >>";
  return pdf.Build("/Root 1 0 R /Info 3 0 R");
}

struct Files {
  std::string folder, out, many, other, manyCopy, heavy, heavyCopy;
  // Copies of many and of heavy, one more than a thread keeps parses of;
  // documents of heavy pages that differ in two bytes.
  std::vector<std::string> manyRing, heavyRing, heavyDistinct;
  ~Files() {
    if (!folder.empty()) platform::DeleteTree(folder);
    if (!out.empty()) platform::DeleteTree(out);
  }
};

bool Save(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

const Files& TestFiles() {
  static Files files = [] {
    Files f;
    f.folder = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "page_by_page_bench_");
    f.out = platform::CreateUniqueFolder(platform::FolderExists("/dev/shm") ? "/dev/shm" : f.folder, "pages_out_");
    f.many = f.folder + "/many.pdf", f.other = f.folder + "/other.pdf", f.manyCopy = f.folder + "/many-copy.pdf";
    f.heavy = f.folder + "/heavy.pdf", f.heavyCopy = f.folder + "/heavy-copy.pdf";
    const std::string many = ManyPages(0), heavy = HeavyPages();
    if (!Save(f.many, many) || !Save(f.manyCopy, many) || !Save(f.other, ManyPages(3)) || !Save(f.heavy, heavy) ||
        !Save(f.heavyCopy, heavy))
      f.folder.clear();
    for (size_t k = 0; k <= kKeptFiles && !f.folder.empty(); ++k) {
      f.manyRing.push_back(f.folder + "/many-" + std::to_string(k) + ".pdf");
      f.heavyRing.push_back(f.folder + "/heavy-" + std::to_string(k) + ".pdf");
      if (!Save(f.manyRing.back(), many) || !Save(f.heavyRing.back(), heavy)) f.folder.clear();
    }
    const size_t producer = heavy.find("bench)");
    for (int k = 0; k < kDistinctHeavy && !f.folder.empty() && producer != std::string::npos; ++k) {
      std::string other = heavy;
      other.replace(producer + 1, 4, std::to_string(1000 + k));
      f.heavyDistinct.push_back(f.folder + "/heavy-d" + std::to_string(k) + ".pdf");
      if (!Save(f.heavyDistinct.back(), other)) f.folder.clear();
    }
    return f;
  }();
  return files;
}

double CpuSeconds(int who = RUSAGE_SELF) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

int g_delivered = 0;
int Receive(int, void*, int, int) {
  ++g_delivered;
  return 0;
}

// CPU seconds of one conversion of each file.
double ConversionCpu(const std::vector<std::string>& files) {
  ForgetKeptFiles();
  const double before = CpuSeconds();
  for (const std::string& f : files) Pagerast(f.c_str(), nullptr, TestFiles().folder.c_str(), nullptr, Receive);
  return CpuSeconds() - before;
}

// One page in the engine's order: the count, then the page.
void AskPage(const std::string& file, int page) {
  if (page <= GetTotalPage(file.c_str())) PDFGetDIB(file.c_str(), page, Receive);
}

void Touch(const std::string& file, int k) {
  const timespec times[2] = {{1700000000 + k, 0}, {1700000000 + k, 0}};
  utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// An order of calls: the files it involves and the calls.
struct Order {
  std::vector<std::string> files;
  std::function<void()> calls;
};

Order MakeOrder(int which, bool heavy) {
  const Files& f = TestFiles();
  const std::string& a = heavy ? f.heavy : f.many;
  const std::string& copy = heavy ? f.heavyCopy : f.manyCopy;
  const int pages = heavy ? kHeavyPages : kPages;
  switch (which) {
    case 0:  // page by page
      return {{a}, [a, pages] {
                for (int p = 1; p <= pages; ++p) AskPage(a, p);
              }};
    case 1:  // alternating with another file (the heavy file: with the big one)
      return {{a, f.other}, [a, pages, other = f.other] {
                for (int p = 1; p <= std::max(pages, kPages); ++p) {
                  if (p <= pages) AskPage(a, p);
                  AskPage(other, p);
                }
              }};
    case 2:  // alternating with a copy of itself
      return {{a, copy}, [a, copy, pages] {
                for (int p = 1; p <= pages; ++p) AskPage(a, p), AskPage(copy, p);
              }};
    case 3:  // every page asked for twice
      return {{a}, [a, pages] {
                for (int p = 1; p <= pages; ++p) AskPage(a, p), AskPage(a, p);
              }};
    case 4:  // touched between calls
      return {{a}, [a, pages] {
                for (int p = 1; p <= pages; ++p) Touch(a, p), AskPage(a, p);
              }};
    case 5:  // each page of the next copy in turn (one document by its bytes)
      return {{a}, [ring = heavy ? f.heavyRing : f.manyRing, pages] {
                for (int p = 1; p <= pages; ++p) AskPage(ring[static_cast<size_t>(p) % ring.size()], p);
              }};
    default: {  // 17 or 40 documents of heavy pages, page by page in turn
      std::vector<std::string> docs(f.heavyDistinct.begin(), f.heavyDistinct.begin() + (which == 6 ? 17 : 40));
      return {docs, [docs] {
                for (int p = 1; p <= kHeavyPages; ++p)
                  for (const std::string& d : docs) AskPage(d, p);
              }};
    }
  }
}

// Argument 0: the order (0 page by page, 1 alternating with another file,
// 2 with a copy, 3 pages asked for twice, 4 touched between calls, 5 the
// pages taken from copies in turn, more than are kept, 6 and 7 the pages
// of 17 and 40 heavy documents in turn, whatever argument 1 says);
// argument 1: 0 the 1,000-page file, 1 the small heavy file.
void BM_PageByPage(benchmark::State& state) {
  if (TestFiles().folder.empty()) return state.SkipWithError("the files could not be written");
  const Order order = MakeOrder(static_cast<int>(state.range(0)), state.range(1) == 1);
  const double conversion = ConversionCpu(order.files);
  double total = 0;
  for (auto _ : state) {
    ForgetKeptFiles();
    g_delivered = 0;
    const double before = CpuSeconds();
    order.calls();
    const double spent = CpuSeconds() - before;
    state.SetIterationTime(spent);
    total += spent;
  }
  state.counters["conversion_s"] = conversion;
  state.counters["x_conversion"] = total / static_cast<double>(state.iterations()) / conversion;
  state.counters["pages_drawn"] = g_delivered;
}

void BM_Conversion(benchmark::State& state) {
  if (TestFiles().folder.empty()) return state.SkipWithError("the files could not be written");
  const std::string& file = state.range(0) == 1 ? TestFiles().heavy : TestFiles().many;
  for (auto _ : state) {
    const double before = CpuSeconds();
    g_delivered = 0;
    Pagerast(file.c_str(), nullptr, TestFiles().folder.c_str(), nullptr, Receive);
    state.SetIterationTime(CpuSeconds() - before);
  }
  state.counters["pages_drawn"] = g_delivered;
}

// mutool draw: the 1,000 pages at their images' resolution (72 dpi) into
// PNM files on a memory file system, CPU time of the child.
void BM_MutoolDraw(benchmark::State& state) {
  if (TestFiles().folder.empty()) return state.SkipWithError("the files could not be written");
  if (std::system("command -v mutool >/dev/null 2>&1") != 0) return state.SkipWithError("mutool is not installed");
  const std::string command =
      "mutool draw -q -r 72 -o '" + TestFiles().out + "/page%d.pnm' '" + TestFiles().many + "' >/dev/null 2>&1";
  for (auto _ : state) {
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    if (std::system(command.c_str()) != 0) return state.SkipWithError("mutool failed");
    state.SetIterationTime(CpuSeconds(RUSAGE_CHILDREN) - before);
    platform::DeleteTree(TestFiles().out);
    platform::MakePrivateFolder(TestFiles().out);
  }
}

BENCHMARK(BM_Conversion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PageByPage)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Args({6, 1})
    ->Args({7, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_MutoolDraw)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}  // namespace
