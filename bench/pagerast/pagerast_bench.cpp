// Rasterising every page of a 20-page image PDF file, side by side in one
// run: Pagerast delivering 24-bit page images (one conversion, or one
// PDFGetDIB call per page), pdftoppm and mutool drawing the pages at the
// images' own resolution (300 dpi) into PPM files on a memory file system,
// and pdfimages writing the images out (-j: the stored JPEG or fax data as
// it is; default: decoded to PPM/PBM files). The files are made once by
// img2pdf (JPEG pages, A4 at 300 dpi, colour or grey) and tiff2pdf (CCITT
// G4 pages, A4 at 300 dpi). Times are the CPU time of the process (Pagerast)
// or of the child processes (the peers), so the runs compare on a loaded
// machine too.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "pagerast/pagerast.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {
constexpr int kPages = 20;

struct Files {
  std::string folder, out, jpegPdf, greyPdf, faxPdf;
  bool ok = false;
  ~Files() {
    if (!folder.empty()) platform::DeleteTree(folder);
    if (!out.empty()) platform::DeleteTree(out);
  }
};

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// One page picture of each kind, put on all pages.
const Files& TestFiles() {
  static Files files = [] {
    Files f;
    f.folder = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "pagerast_bench_");
    // The peers' page files go to memory when there is a memory file system.
    f.out = platform::CreateUniqueFolder(platform::FolderExists("/dev/shm") ? "/dev/shm" : f.folder, "pagerast_out_");
    const std::string d = "'" + f.folder + "'";
    f.jpegPdf = f.folder + "/jpeg.pdf";
    f.greyPdf = f.folder + "/grey.pdf";
    f.faxPdf = f.folder + "/fax.pdf";
    // A scanned-looking colour page: a tinted gradient with text and noise.
    bool ok = !f.folder.empty() && !f.out.empty() &&
              Shell("convert -size 2480x3508 gradient:white-'#d8d0c0' -fill black -pointsize 60 -annotate +200+300 "
                    "'A page of the benchmark' -attenuate 0.3 +noise Gaussian -density 300 -units PixelsPerInch "
                    "-quality 85 " + d + "/p.jpg") == 0 &&
              Shell("convert " + d + "/p.jpg -colorspace Gray -quality 85 " + d + "/g.jpg") == 0 &&
              Shell("convert -size 2480x3508 xc:white -fill black -pointsize 60 -annotate +200+300 "
                    "'A page of the benchmark' -draw 'rectangle 200,2000 2200,2100' -type bilevel -depth 1 "
                    "-density 300 -units PixelsPerInch -compress Group4 " + d + "/p.tif") == 0;
    std::string jpegs, greys, tiffs;
    for (int i = 0; i < kPages; ++i) {
      jpegs += " " + d + "/p.jpg";
      greys += " " + d + "/g.jpg";
      tiffs += " " + d + "/p.tif";
    }
    ok = ok && Shell("img2pdf -o '" + f.jpegPdf + "'" + jpegs) == 0 &&
         Shell("img2pdf -o '" + f.greyPdf + "'" + greys) == 0 && GetTotalPage(f.greyPdf.c_str()) == kPages &&
         Shell("tiffcp" + tiffs + " " + d + "/all.tif") == 0 &&
         Shell("tiff2pdf -o '" + f.faxPdf + "' " + d + "/all.tif") == 0 && GetTotalPage(f.jpegPdf.c_str()) == kPages &&
         GetTotalPage(f.faxPdf.c_str()) == kPages;
    f.ok = ok;
    return f;
  }();
  return files;
}

double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Runs one iteration and reports the CPU time it took as the iteration's
// time; false when the work failed.
template <typename Work>
bool TimedCpu(benchmark::State& state, int who, Work&& work) {
  const double before = CpuSeconds(who);
  const bool ok = work();
  state.SetIterationTime(CpuSeconds(who) - before);
  return ok;
}

void PerPage(benchmark::State& state) {
  state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

int g_delivered = 0;
int Receive(int, void*, int, int) {
  ++g_delivered;
  return 0;  // the handle is freed by the library
}

const std::string& PdfOf(int which) {
  return which == 0 ? TestFiles().jpegPdf : which == 1 ? TestFiles().faxPdf : TestFiles().greyPdf;
}
constexpr const char* kMissing = "test files could not be made (img2pdf, tiff2pdf, tiffcp, convert)";

void BM_PagerastConvert(benchmark::State& state) {
  if (!TestFiles().ok) return state.SkipWithError(kMissing);
  const std::string& pdf = PdfOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const bool ok = TimedCpu(state, RUSAGE_SELF, [&] {
      g_delivered = 0;
      return Pagerast(pdf.c_str(), nullptr, TestFiles().folder.c_str(), nullptr, Receive) == 1 &&
             g_delivered == kPages;
    });
    if (!ok) return state.SkipWithError("conversion failed");
  }
  PerPage(state);
}

void BM_PagerastEachPage(benchmark::State& state) {
  if (!TestFiles().ok) return state.SkipWithError(kMissing);
  const std::string& pdf = PdfOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const bool ok = TimedCpu(state, RUSAGE_SELF, [&] {
      for (int p = 1; p <= kPages; ++p)
        if (PDFGetDIB(pdf.c_str(), p, Receive) != 1) return false;
      return true;
    });
    if (!ok) return state.SkipWithError("page failed");
  }
  PerPage(state);
}

// A peer's command line over the file: "%f" stands for the PDF file, "%o"
// for the output name in the peers' folder (emptied after each run).
void BM_Peer(benchmark::State& state, const char* tool, const char* arguments, const char* outputName) {
  if (!TestFiles().ok) return state.SkipWithError(kMissing);
  if (Shell(std::string("command -v ") + tool) != 0) return state.SkipWithError("the peer is not installed");
  std::string command = std::string(tool) + " " + arguments;
  command.replace(command.find("%f"), 2, "'" + PdfOf(static_cast<int>(state.range(0))) + "'");
  command.replace(command.find("%o"), 2, "'" + TestFiles().out + "/" + outputName + "'");
  for (auto _ : state) {
    if (!TimedCpu(state, RUSAGE_CHILDREN, [&] { return Shell(command) == 0; }))
      return state.SkipWithError("the peer failed");
    platform::DeleteTree(TestFiles().out);
    platform::MakePrivateFolder(TestFiles().out);
  }
  PerPage(state);
}

// Argument 0: the colour JPEG file, 1: the fax file, 2: the grey JPEG file.
// Times are CPU seconds.
BENCHMARK(BM_PagerastConvert)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PagerastEachPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Peer, pdftoppm_native, "pdftoppm", "-r 300 %f %o", "page")
    ->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Peer, mutool_draw_native, "mutool", "draw -q -r 300 -o %o %f", "page%d.ppm")
    ->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Peer, pdfimages_raw_data, "pdfimages", "-j -ccitt %f %o", "img")
    ->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Peer, pdfimages_decoded, "pdfimages", "%f %o", "img")
    ->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();
}  // namespace
