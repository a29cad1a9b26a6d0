// Old-format dictionary files over arbitrary bytes: the input is cut at
// every "FILE" marker into jocr3.dic, jocr1.dic, jocr2.dic, Classes.csv,
// FPeri.csv, TPeri.csv, KanaCluster.csv, externs.csv and jpost.dic (missing
// parts stay missing). The conversion reads nothing outside the files,
// allocates only what they justify and ends with a status.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../../tools/dicconv/DicConv.h"
#include "../common/fuzz_file.h"
#include "velko/core/VelkoInit.h"

namespace {
std::string g_dir;
const char* const kNames[] = {"jocr3.dic",     "jocr1.dic",   "jocr2.dic",       "Classes.csv", "FPeri.csv",
                              "TPeri.csv",     "KanaCluster.csv", "externs.csv", "jpost.dic"};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  FuzzFolder& folder = FuzzFolder::Get();
  g_dir = folder.Path();
  for (const char* name : kNames) folder.Named(name);
  for (const char* name : {"jnew.dic", "jnew_lang.dic"}) folder.Named(name);
  std::freopen("/dev/null", "w", stdout);  // the code listing
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 21)) return 0;
  const std::string in(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  for (const char* name : kNames) {
    const std::string path = g_dir + "/" + name;
    std::remove(path.c_str());
    if (at > in.size()) continue;
    size_t end = in.find("FILE", at);
    if (end == std::string::npos) end = in.size();
    std::ofstream(path, std::ios::binary) << in.substr(at, end - at);
    at = end + 4;
  }
  dicconv::Paths p;
  p.oldDir = g_dir;
  p.out = g_dir + "/jnew.dic";
  p.outLang = g_dir + "/jnew_lang.dic";
  try {
    dicconv::TranslateDic2(p, 932);
    dicconv::TranslateDic2(p, 936);
  } catch (const dicconv::ClassesError&) {
  }
  return 0;
}
