// User word dictionaries over arbitrary bytes: the reader, the byte-order
// and Shift-JIS conversions of the records, reading every entry, and adding
// and deleting words never touch memory outside what the file holds.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../common/fuzz_file.h"
#include "jchar/post/TYRPostDic.h"
#include "jchar/tests/DicBuilder.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  g_path = FuzzFolder::Get().Named("words.dic");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  dictest::WriteFile(g_path, std::vector<uint8_t>(data, data + size));
  TYRPostDic* dic = nullptr;
  try {
    dic = new (IMem::Create()) TYRPostDic(nullptr, g_path.c_str(), nullptr);
  } catch (const TYR::ITYRException&) {
    return 0;
  }
  try {
    std::unique_ptr<void, void (*)(void*)> buffer(dic->NewUsrRec(), TYR2MemFree);
    int count = 0;
    for (TYRUDBase::Iterator it(dic); it.Next() != nullptr;) ++count;
    for (unsigned n = 0; n < static_cast<unsigned>(dic->GetUTCnt()); ++n) dic->GetUsrRecDate(buffer.get(), n);
    dic->IsWord(u"日本", 2, 105);
    dic->AddPostWord(u"日本語", 3, 0);
    dic->DeletePostWord(u"日本語", 3, 0);
    if (count > 0) dic->GetAt(buffer.get(), 0);
  } catch (const TYR::ITYRException&) {
  }
  IReference::ReleaseRef(dic);
  return 0;
}
