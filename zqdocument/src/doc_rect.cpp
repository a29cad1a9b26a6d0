// The rectangle record of regions and characters in the model file.
#include "zqdocument/doc_rect.h"

#include "model_stream.h"

namespace zqdoc {

void DocRect::Write(FILE* fp) const {
  for (double v : {left, top, right, bottom}) WriteF64(fp, v);
}

bool DocRect::Read(FILE* fp) {
  return ReadF64(fp, &left) && ReadF64(fp, &top) && ReadF64(fp, &right) && ReadF64(fp, &bottom);
}

}  // namespace zqdoc
