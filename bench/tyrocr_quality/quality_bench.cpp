// tyrocr_quality_bench PAGE_DIR [NAME_FILTER] [--no-peer] [--dump DIR]
//
// Reading quality per condition, side by side with Tesseract: every page
// that set_pages.py wrote into PAGE_DIR (pages.txt) is read through the
// flat interface as a caller reads a page (Japanese engine; pages of Latin
// words and mixed pages also with the Japanese-with-Latin id 0x101), and by
// `tesseract -l jpn --psm 6` (vertical pages `-l jpn_vert --psm 5`, English
// pages `-l eng --psm 6`), one thread each. Prints one row a page: the
// character error rates in percent (edit distance over the page's
// characters, white space left out of both readings) and the seconds each
// reader took. A page with no text (a photograph) shows instead the
// number of characters each reader wrote for it. With --dump the readings are written there (NAME.tyr.txt
// as compared, NAME.tyr.spaced.txt as read, spaces kept, NAME.tyr.boxes.tsv
// each character of the Japanese engine's reading with its box: code, left,
// top, width, height; NAME.tyr.regions.tsv each region of the layout: kind,
// left, top, width, height).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench_tesseract.h"
#include "dic/tests/flat_page_reader.h"
#include "dic/tests/rendered_page.h"

using namespace renderedpage;
using bench::WithoutSpace;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Full-width ASCII forms as ASCII, as both readers' texts are compared.
std::u16string Narrow(std::u16string s) {
  for (char16_t& c : s)
    if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFF01 + 0x21);
  return s;
}

bool Tesseract(const std::string& image, const std::string& lang, const std::string& psm, const std::string& outBase,
               std::u16string* text) {
  std::string utf8;
  if (!bench::RunTesseract(image, lang, psm, outBase, &utf8)) return false;
  *text = Utf16(utf8);
  return true;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PAGE_DIR [NAME_FILTER] [--no-peer] [--dump DIR]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::string filter, dump;
  bool peer = true;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-peer") peer = false;
    else if (a == "--dump" && i + 1 < argc) dump = argv[++i];
    else filter = a;
  }
  // One thread for every reader: OpenMP reads its thread limit when the
  // library is loaded, before main, so the program starts itself again with
  // the limit in its environment.
  if (const char* limit = getenv("OMP_THREAD_LIMIT"); limit == nullptr || std::string(limit) != "1") {
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("execv");
    return 2;
  }
  if (getenv("TYR_DICT_DIR") == nullptr) setenv("TYR_DICT_DIR", TYR_SHIPPED_DIC_DIR, 1);
  std::istringstream names(ReadAll(dir + "/pages.txt"));
  std::printf("%-26s %6s %8s %8s %8s %7s %7s %7s\n", "page", "chars", "tyr_cer", "0x101", "tess", "tyr_s", "0x101_s",
              "tess_s");
  double sumTyr = 0, sumTess = 0;
  size_t sumChars = 0;
  for (std::string name; std::getline(names, name);) {
    if (name.empty() || (!filter.empty() && name.find(filter) == std::string::npos)) continue;
    const std::string bmp = dir + "/" + name + ".bmp";
    const std::u16string expected = Narrow(WithoutSpace(Utf16(ReadAll(dir + "/" + name + ".txt"))));
    const bool vertical = name.find("-v") != std::string::npos;
    const bool latin = name.find("english") != std::string::npos || name.find("mixed") != std::string::npos;
    auto start = std::chrono::steady_clock::now();
    FlatReading r;
    std::thread([&] { r = ReadThroughFlat(bmp, nullptr, 0, TYR_LANG_JAPANESE); }).join();
    const double tyrSeconds = Seconds(start);
    const std::u16string got = Narrow(WithoutSpace(r.text));
    // The error rate in percent, or for a page without text the characters read.
    const auto rate = [&](const std::u16string& read) {
      return expected.empty() ? static_cast<double>(read.size()) : 100.0 * EditDistance(expected, read) / expected.size();
    };
    const double tyrRate = rate(got);
    double latinRate = -1, latinSeconds = 0;
    std::u16string gotLatin, rawLatin;
    if (latin) {
      FlatReading l;
      start = std::chrono::steady_clock::now();
      std::thread([&] { l = ReadThroughFlat(bmp, nullptr, 0, 0x101); }).join();
      latinSeconds = Seconds(start);
      rawLatin = l.text;
      gotLatin = Narrow(WithoutSpace(rawLatin));
      latinRate = rate(gotLatin);
    }
    double tessRate = -1, tessSeconds = 0;
    std::u16string tess;
    if (peer) {
      start = std::chrono::steady_clock::now();
      const bool english = name.find("english") != std::string::npos;
      if (Tesseract(bmp, english ? "eng" : vertical ? "jpn_vert" : "jpn", vertical ? "5" : "6",
                    "/tmp/tyrquality-" + std::to_string(getpid()), &tess)) {
        tess = Narrow(WithoutSpace(tess));
        tessRate = rate(tess);
      }
      tessSeconds = Seconds(start);
      std::remove(("/tmp/tyrquality-" + std::to_string(getpid()) + ".txt").c_str());
    }
    if (!dump.empty()) {
      std::ofstream(dump + "/" + name + ".tyr.txt") << Utf8(got) << "\n" << Utf8(gotLatin) << "\n";
      std::ofstream(dump + "/" + name + ".tyr.spaced.txt") << Utf8(r.text) << "\n" << Utf8(rawLatin) << "\n";
      if (peer) std::ofstream(dump + "/" + name + ".tess.txt") << Utf8(tess) << "\n";
      std::ofstream boxes(dump + "/" + name + ".tyr.boxes.tsv");
      for (const auto& b : r.boxes)
        boxes << Utf8(std::u16string(1, static_cast<char16_t>(b[0]))) << '\t' << b[1] << '\t' << b[2] << '\t' << b[3]
              << '\t' << b[4] << '\n';
      std::ofstream regions(dump + "/" + name + ".tyr.regions.tsv");
      for (const auto& g : r.regions) regions << g[0] << '\t' << g[1] << '\t' << g[2] << '\t' << g[3] << '\t' << g[4] << '\n';
    }
    std::printf("%-26s %6zu %8.2f %8.2f %8.2f %7.2f %7.2f %7.2f%s\n", name.c_str(), expected.size(), tyrRate, latinRate,
                tessRate, tyrSeconds, latinSeconds, tessSeconds, r.error.empty() ? "" : ("  " + r.error).c_str());
    std::fflush(stdout);
    sumTyr += tyrRate * expected.size();
    sumTess += tessRate * expected.size();
    sumChars += expected.size();
  }
  if (sumChars > 0)
    std::printf("%-26s %6zu %8.2f %8s %8.2f\n", "all", sumChars, sumTyr / sumChars, "", peer ? sumTess / sumChars : -1.0);
  return 0;
}
