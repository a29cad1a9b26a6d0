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

// Keeps a fontconfig configuration of its own, loaded on first use and
// destroyed with the library.
class FontconfigCatalog : public FaceCatalog {
 public:
  ~FontconfigCatalog() override {
    if (config_) FcConfigDestroy(config_);
  }

  bool IsInstalled(const std::string& face) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(face);
    if (it != cache_.end()) return it->second;
    if (!config_) config_ = FcInitLoadConfigAndFonts();
    std::string utf8 = platform::Cp932ToUtf8(face);
    bool found = config_ && !utf8.empty() &&
                 (FamilyListed(config_, utf8) || FamilyListed(config_, SubstituteFamily(utf8)));
    cache_.emplace(face, found);
    return found;
  }

 private:
  std::mutex mutex_;
  FcConfig* config_ = nullptr;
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
