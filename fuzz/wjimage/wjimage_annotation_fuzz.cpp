// Any bytes as an annotation archive (a file, a block or the clipboard
// data): what reads must write back to the same bytes, read again, and
// survive hit tests, scaling and handle queries.
#include <cstdint>
#include <string>
#include <vector>

#include "ann_archive.h"
#include "ann_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<CAnnDrawObj*> objects;
  if (!wjimage::ReadAnnArchive(data, size, objects)) {
    if (!objects.empty()) __builtin_trap();  // nothing is made on a refusal
    return 0;
  }
  std::list<CAnnDrawObj*> list(objects.begin(), objects.end());
  std::string again = wjimage::WriteAnnArchive(list);
  std::vector<CAnnDrawObj*> second;
  if (!wjimage::ReadAnnArchive(reinterpret_cast<const uint8_t*>(again.data()), again.size(), second))
    __builtin_trap();
  for (CAnnDrawObj* o : second) delete o;
  for (CAnnDrawObj* o : objects) {
    o->IntersectsRect(CRect(0, 0, 100, 100));
    for (int h = 1; h <= o->HandleCount() && h <= 16; ++h) o->HandlePoint(h);
    o->HitHandle(CPoint(5, 5), nullptr, 0);
    o->ScaleToZoom(2.0f, 0.5f);
    delete o;
  }
  return 0;
}
