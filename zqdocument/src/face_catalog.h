// Which font faces are installed. The library asks fontconfig; tests put a
// catalog of their own in its place. Face names are code page 932.
#pragma once
#include <string>

namespace zqdoc {

class FaceCatalog {
 public:
  virtual ~FaceCatalog() = default;
  virtual bool IsInstalled(const std::string& face) = 0;
};

// The catalog in use (fontconfig unless replaced).
FaceCatalog& CurrentFaceCatalog();
// Replaces the catalog; null restores fontconfig. The caller keeps the
// catalog alive while it is set.
void SetFaceCatalog(FaceCatalog* catalog);

// The installed family that draws a face the documents name: the Windows
// Japanese faces map to the IPA faces; other names map to themselves.
std::string SubstituteFamily(const std::string& faceUtf8);

}  // namespace zqdoc
