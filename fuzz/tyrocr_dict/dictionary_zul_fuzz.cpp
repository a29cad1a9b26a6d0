// Statistical dictionary over arbitrary bytes: every table is bounded by the
// bytes the file has before it is allocated; a loaded dictionary projects a
// feature vector and a dictionary core over it answers codes.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "jchar/DictionaryZul.h"
#include "jchar/TYRDicCore.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"

// The engine's thread set-up, as an engine thread has it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;
  DictionaryZul dic("fuzz.dic");
  try {
    dic.LoadStream(f, nullptr);
    std::vector<double> feature(static_cast<size_t>(dic.GetD()) + 1, 1.0);
    std::vector<double> work(static_cast<size_t>(dic.GetK()) + 1);
    std::vector<int> out(static_cast<size_t>(dic.GetK()) + 1);
    ProjectZulFeature(&dic, out.data(), work.data(), feature.data());
    TYRDicCore core(1, nullptr, &dic);
    core.SetTargetChar(u"0Aあ一", -1);
    (void)core.IsInDictionary(u"0Aa", -1);
  } catch (const TYRException&) {
  }
  std::fclose(f);
  return 0;
}
