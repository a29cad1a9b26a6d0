// The one work-folder rule of the Office writers: every save lays its
// parts out in a private folder of its own, made new and empty below the
// writer's temporary folder (which may be shared by other saves and other
// processes), packs it into the output file and removes it, whatever the
// outcome. The parts of two saves therefore never meet, and nothing an
// earlier save left behind enters a package.
#pragma once
#include <string>

class CZqOOXMLPackageFolder {
 public:
  // Makes "<base>/<kind>-XXXXXX" (mode 0700), making the base level by
  // level when it is missing. Ready() tells whether it could be made.
  CZqOOXMLPackageFolder(const std::string& base, const char* kind);
  // Removes the folder with everything in it, and the base when that is
  // left empty (a base that other saves use stays).
  ~CZqOOXMLPackageFolder();
  CZqOOXMLPackageFolder(const CZqOOXMLPackageFolder&) = delete;
  CZqOOXMLPackageFolder& operator=(const CZqOOXMLPackageFolder&) = delete;

  bool Ready() const { return !m_path.empty(); }
  const std::string& Path() const { return m_path; }
  // The path of a part given relative to the package root ("xl/styles.xml").
  std::string Part(const std::string& relative) const;
  // Makes the folders that hold the part (relative path); false when one
  // cannot be made.
  bool MakeFoldersFor(const std::string& relative) const;
  // Packs the folder into the output file, which is replaced only by a
  // whole package (ZqZip's rule). The entries go in package order: the
  // content types, the package relationships, the two property parts, the
  // main part and its relationships, then the rest by name. A ZqZip code.
  int Pack(const char* outPath, const std::string& mainPart) const;

 private:
  std::string m_base;
  std::string m_path;
};

// The default temporary folder of a writer kind ("DOCX", "XLSX", "PPTX"):
// the user's private temporary folder + "ZqOOXML/<kind>".
std::string DefaultOOXMLTempFolder(const char* kind);
