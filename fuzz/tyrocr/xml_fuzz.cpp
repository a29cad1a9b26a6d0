// Object and candidate XML: a candidate record and a rectangle read from
// the same document with Deserialize. Bad documents must end in a
// TYRException; a rectangle that reads keeps right = left + width.
#include <cstdint>
#include <cstdlib>

#include "../common/fuzz_file.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/geometry/TYRRect.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder& folder = FuzzFolder::Get();
  const std::string path = folder.Write("object.xml", data, size);
  const std::string back = folder.Named("back.xml");
  try {
    _TYRCandInf cand;
    cand.Deserialize(path.c_str());
    cand.Serialize(back.c_str());
  } catch (const TYR::ITYRException&) {
  }
  try {
    TYRRect rect;
    rect.Deserialize(path.c_str());
    if (static_cast<int64_t>(rect.Left()) + rect.Width() != rect.Right() ||
        static_cast<int64_t>(rect.Top()) + rect.Height() != rect.Bottom())
      std::abort();
    // What was read writes and reads back the same.
    rect.Serialize(back.c_str());
    TYRRect again;
    again.Deserialize(back.c_str());
    if (!(again == rect)) std::abort();
  } catch (const TYR::ITYRException&) {
  }
  return 0;
}
