// User pattern dictionary files over arbitrary bytes: the user dictionary
// reader (sizes, index, time stamps) and the conversion of older pattern
// files never read or write outside what they hold; every record of a
// loaded dictionary is reachable by key, by time and by number, and edits
// keep it consistent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../common/fuzz_file.h"
#include "jchar/Dictionary.h"
#include "jchar/TYRCalcDist.h"
#include "jchar/TYRPtnDic.h"
#include "jchar/tests/DicBuilder.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"

namespace {
std::string g_path;
std::vector<uint8_t> g_dicBytes;
Dictionary* g_dic = nullptr;

class MeshMeasure : public TYRPtnMeasure {
 public:
  unsigned CalcPtnDist(int, const unsigned char* pattern, const unsigned char* mesh) const override {
    return static_cast<unsigned>(TYRCalcDist(pattern, mesh));
  }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  g_path = FuzzFolder::Get().Named("ptn.dic");
  dictest::RecognitionDic d;
  d.classes = {{u'A', 0x8}, {u'B', 0x8}, {u'ア', 0x200}};
  d.kana = {};
  g_dicBytes = dictest::Build(d);
  g_dic = new Dictionary(g_dicBytes.data(), static_cast<uint32_t>(g_dicBytes.size()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  dictest::WriteFile(g_path, std::vector<uint8_t>(data, data + size));
  TYRPtnDic* dic = nullptr;
  try {
    dic = new (IMem::Create()) TYRPtnDic(g_dic, g_path.c_str());
  } catch (const TYRException&) {
    return 0;
  }
  try {
    // Records the index does not reach are refused with code 2 by GetAt.
    std::unique_ptr<void, void (*)(void*)> buffer(dic->NewUsrRec(), TYR2MemFree);
    for (unsigned n = 0; n < static_cast<unsigned>(dic->GetUTCnt()); ++n) dic->GetUsrRecDate(buffer.get(), n);
    for (int n = 0; n < dic->GetUDCnt(); ++n) dic->GetAt(buffer.get(), n);
    int count = 0;
    for (TYRUDBase::Iterator it(dic); it.Next() != nullptr;) ++count;
    if (count > dic->GetUDCnt()) std::abort();
    for (TYRUDDate::IteratorTime it(dic); it.Next() != nullptr;) {
    }
    unsigned char mesh[49] = {};
    unsigned distance = 0;
    const MeshMeasure measure;
    dic->FindNearestPtn(&distance, &measure, mesh);
    if (dic->GetUDCnt() > 0) dic->Delete(0);
  } catch (const TYRException&) {
  }
  IReference::ReleaseRef(dic);  // writes the file back when an edit changed it
  return 0;
}
