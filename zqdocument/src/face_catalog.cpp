// The fontconfig face catalog. A face counts as installed when fontconfig
// lists a family of that name (compared as fontconfig compares families),
// or when it is a Windows face the documents name whose substitute family
// is installed. Answers are cached for the life of the process.
#include "face_catalog.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <map>
#include <mutex>

#include "platform/codepage.h"

namespace zqdoc {
namespace {

bool FamilyListed(FcConfig* config, const std::string& familyUtf8) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = objects ? FcFontList(config, pattern, objects) : nullptr;
  bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

// The catalog's own fontconfig configuration, loaded on first use and
// destroyed when the process ends (null afterwards). Made at first use, it
// is released before the program's leak check in sanitizer builds, which
// a library-wide object is not; fontconfig keeps parts of a live
// configuration through references the checker cannot follow.
FcConfig* LoadedConfig() {
  struct Holder {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Holder() {
      if (config) FcConfigDestroy(config);
      config = nullptr;
    }
  };
  static Holder holder;
  return holder.config;
}

class FontconfigCatalog : public FaceCatalog {
 public:
  bool IsInstalled(const std::string& face) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(face);
    if (it != cache_.end()) return it->second;
    FcConfig* config = LoadedConfig();
    std::string utf8 = platform::Cp932ToUtf8(face);
    bool found = config && !utf8.empty() &&
                 (FamilyListed(config, utf8) || FamilyListed(config, SubstituteFamily(utf8)));
    cache_.emplace(face, found);
    return found;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, bool> cache_;
};

FontconfigCatalog g_fontconfig;
std::atomic<FaceCatalog*> g_catalog{nullptr};

}  // namespace

FaceCatalog& CurrentFaceCatalog() {
  FaceCatalog* c = g_catalog.load();
  return c ? *c : g_fontconfig;
}

void SetFaceCatalog(FaceCatalog* catalog) { g_catalog.store(catalog); }

std::string SubstituteFamily(const std::string& faceUtf8) {
  static const std::map<std::string, std::string> kSubstitutes = {
      {"ＭＳ ゴシック", "IPAGothic"}, {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS UI Gothic", "IPAPGothic"},
      {"ＭＳ 明朝", "IPAMincho"},     {"ＭＳ Ｐ明朝", "IPAPMincho"},
  };
  auto it = kSubstitutes.find(faceUtf8);
  return it == kSubstitutes.end() ? faceUtf8 : it->second;
}

}  // namespace zqdoc
