// A face catalog for tests: exactly the faces it is given are installed.
// It replaces fontconfig while it lives.
#pragma once
#include <set>
#include <string>

#include "face_catalog.h"
#include "platform/codepage.h"

class InstalledFaces : public zqdoc::FaceCatalog {
 public:
  // Face names in UTF-8.
  explicit InstalledFaces(std::initializer_list<const char*> faces) {
    for (const char* f : faces) faces_.insert(platform::Utf8ToCp932(f));
    zqdoc::SetFaceCatalog(this);
  }
  ~InstalledFaces() override { zqdoc::SetFaceCatalog(nullptr); }
  bool IsInstalled(const std::string& face) override { return faces_.count(face) != 0; }

 private:
  std::set<std::string> faces_;
};

inline std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }
