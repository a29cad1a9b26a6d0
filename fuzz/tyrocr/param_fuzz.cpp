// The parameter store over an arbitrary tyrparam.ini: registering integer,
// real and text parameters reads them from the file; reading back never
// fails and texts stay within the store's value size.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../common/fuzz_file.h"
#include "velko/param/TYRParam.h"

namespace {
class FuzzParam : public TYRParam {};

FuzzParam& Store() {
  static FuzzParam* store = [] {
    auto* p = new FuzzParam();
    return p;
  }();
  return *store;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzParam& store = Store();
  FuzzFolder& folder = FuzzFolder::Get();
  folder.Write(INI_FILENAME_TYR, data, size);
  // Registrations read the file; SetPath re-reads every key.
  TYRParam::SetParamInt("Layout", "LineGap", 7);
  TYRParam::SetParamDbl("Layout", "Slope", 0.5);
  TYRParam::SetParamStr("Dict", "Name", "jpn");
  TYRParam::SetParamInt("Dict", "Level", -1);
  TYRParam::SetParamStr("Layout", "LineGap", "text over an int");
  TYRParam::SetPath((folder.Path() + "/").c_str());
  (void)store.GetParamInt("LineGap");
  (void)store.GetParamInt("Level");
  (void)store.GetParamDbl("Slope");
  if (std::strlen(store.GetParamStr("Name")) >= 260) std::abort();
  if (std::strlen(store.GetParamStr("LineGap")) >= 260) std::abort();
  (void)store.GetParamStr("missing");
  return 0;
}
