// Extracting every page of a 50-page image PDF file: Pagerast delivering
// 24-bit page images (one conversion, or one PDFGetDIB call per page) next
// to pdfimages writing the images out (-j: the stored JPEG or fax data as
// it is; default: decoded to PPM/PBM files). The files are made once by
// img2pdf (JPEG pages, A4 at 150 dpi) and tiff2pdf (CCITT G4 pages, A4 at
// 300 dpi).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "pagerast/pagerast.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {
constexpr int kPages = 50;

struct Files {
  std::string folder, jpegPdf, faxPdf;
  bool ok = false;
  ~Files() {
    if (!folder.empty()) platform::DeleteTree(folder);
  }
};

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// One page picture of each kind, put on all 50 pages.
const Files& TestFiles() {
  static Files files = [] {
    Files f;
    f.folder = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "pagerast_bench_");
    const std::string d = "'" + f.folder + "'";
    f.jpegPdf = f.folder + "/jpeg50.pdf";
    f.faxPdf = f.folder + "/fax50.pdf";
    bool ok = !f.folder.empty() &&
              Shell("convert -size 1240x1754 gradient:white-gray80 -fill black -pointsize 40 -annotate +100+200 "
                    "'A page of the benchmark' -density 150 -units PixelsPerInch -quality 85 " + d + "/p.jpg") == 0 &&
              Shell("convert -size 2480x3508 xc:white -fill black -pointsize 60 -annotate +200+300 "
                    "'A page of the benchmark' -draw 'rectangle 200,2000 2200,2100' -type bilevel -depth 1 "
                    "-density 300 -units PixelsPerInch -compress Group4 " + d + "/p.tif") == 0;
    std::string jpegs, tiffs;
    for (int i = 0; i < kPages; ++i) {
      jpegs += " " + d + "/p.jpg";
      tiffs += " " + d + "/p.tif";
    }
    ok = ok && Shell("img2pdf -o '" + f.jpegPdf + "'" + jpegs) == 0 &&
         Shell("tiffcp" + tiffs + " " + d + "/all.tif") == 0 &&
         Shell("tiff2pdf -o '" + f.faxPdf + "' " + d + "/all.tif") == 0 && GetTotalPage(f.jpegPdf.c_str()) == kPages &&
         GetTotalPage(f.faxPdf.c_str()) == kPages;
    f.ok = ok;
    return f;
  }();
  return files;
}

int g_delivered = 0;
int Receive(int, void*, int, int) {
  ++g_delivered;
  return 0;  // the handle is freed by the library
}

const std::string& PdfOf(int which) { return which == 0 ? TestFiles().jpegPdf : TestFiles().faxPdf; }

void BM_PagerastConvert(benchmark::State& state) {
  if (!TestFiles().ok) return state.SkipWithError("test files could not be made (img2pdf, tiff2pdf, convert)");
  const std::string& pdf = PdfOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    g_delivered = 0;
    if (Pagerast(pdf.c_str(), nullptr, TestFiles().folder.c_str(), nullptr, Receive) != 1 || g_delivered != kPages)
      return state.SkipWithError("conversion failed");
  }
  state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PagerastEachPage(benchmark::State& state) {
  if (!TestFiles().ok) return state.SkipWithError("test files could not be made (img2pdf, tiff2pdf, convert)");
  const std::string& pdf = PdfOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int p = 1; p <= kPages; ++p)
      if (PDFGetDIB(pdf.c_str(), p, Receive) != 1) return state.SkipWithError("page failed");
  }
  state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Pdfimages(benchmark::State& state, const char* options) {
  if (!TestFiles().ok) return state.SkipWithError("test files could not be made (img2pdf, tiff2pdf, convert)");
  const std::string& pdf = PdfOf(static_cast<int>(state.range(0)));
  const std::string out = TestFiles().folder + "/out";
  platform::DeleteTree(out);
  platform::MakePrivateFolder(out);
  for (auto _ : state) {
    if (Shell(std::string("pdfimages ") + options + " '" + pdf + "' '" + out + "/img'") != 0)
      return state.SkipWithError("pdfimages failed");
  }
  state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

// Argument 0: the JPEG file, 1: the fax file.
BENCHMARK(BM_PagerastConvert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PagerastEachPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Pdfimages, raw_data, "-j -ccitt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Pdfimages, decoded, "")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
