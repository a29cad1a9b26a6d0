// Language files over arbitrary bytes: the section checks, the byte-order
// conversion and the two word lists never read outside the file, and a
// post-processor made over them corrects a chain without faults.
#include <cstdint>
#include <vector>

#include "jchar/Dictionary.h"
#include "jchar/post/TYRPost.h"
#include "jchar/tests/DicBuilder.h"
#include "velko/cand/ITYRCandInfBase.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  dictest::RecognitionDic d;
  d.classes = {{u'日', 0x10000}, {u'本', 0x10000}};
  d.post.assign(data, data + size);
  if (d.post.empty()) return 0;
  std::vector<uint8_t> bytes = dictest::Build(d);
  try {
    Dictionary dic(bytes.data(), static_cast<uint32_t>(bytes.size()));
    TYRPost post(&dic, 0, 0);
    const char16_t text[] = u"日木は\nぃ東宗カメラ";
    std::vector<ITYRCandInfBase> recs(10);
    for (size_t i = 0; i < recs.size(); ++i) {
      for (auto& c : recs[i].cand) c.Set(0, 0);
      recs[i].cand[0].Set(text[i], 700);
      recs[i].cand[1].Set(static_cast<char16_t>(text[i] + 1), 705);
      recs[i].cand[2].Set(u'本', 710);
      recs[i].cand[3].Set(u'。', 712);
      recs[i].inf = 0;
      recs[i].Set2(static_cast<int>(i) * 20, 0, static_cast<int>(i) * 20 + 18, 18);
      recs[i].next = i + 1 < recs.size() ? &recs[i + 1] : nullptr;
    }
    post.Do(&recs[0]);
    post.SetStrictCand(true);
    post.Do(&recs[0]);
  } catch (const TYR::ITYRException&) {
  }
  return 0;
}
