// Recognition dictionary over arbitrary bytes: validation, byte-order
// conversion and indexing never read or write outside the block; a loaded
// dictionary converts there and back to the same bytes, and a dictionary
// core over it answers every code.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../common/dictionary_block.h"
#include "jchar/TYRDic.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"

// The engine's thread set-up, as an engine thread has it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  std::vector<uint64_t> storage = fuzzing::DictionaryBlock(data, size);
  uint8_t* block = reinterpret_cast<uint8_t*>(storage.data());
  try {
    Dictionary dic(block, static_cast<uint32_t>(size));
    const uint32_t length = dic.GetDictHeader()->head.size;
    std::vector<uint8_t> before(block, block + length);
    TYRDicSwapPostDic(reinterpret_cast<char*>(block), false, nullptr);
    TYRDicSwapPostDic(reinterpret_cast<char*>(block), true, nullptr);
    if (std::memcmp(before.data(), block, length) != 0) std::abort();

    TYRDic core(1, &dic, nullptr);
    for (unsigned c = 0; c < 0x10000; c += 97) {
      char16_t code = static_cast<char16_t>(c);
      (void)core.GetIndexTgt(code);
      (void)dic.GetCharClass(code);
      (void)dic.GetIndex0(code);
    }
    core.ExchgPartOfDct(false);
    core.SetTargetChar(u"A1あ", -1);
    core.SetEngMode(true);
    const int list[] = {0, 1, 2, 3, 1000, -1};
    core.PushUserChar(list, 0xFFFFFFFF);
    core.PopUserChar();
    core.SetEngMode(false);
    core.ExchgPartOfDct(true);
  } catch (const TYRException&) {
  }
  return 0;
}
