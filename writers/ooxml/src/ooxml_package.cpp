// The private work folder of one package save and its packing.
#include "zqooxml/ooxml_package.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "zqooxml/ooxml_folders.h"
#include "zqooxml/zq_zip.h"

CZqOOXMLPackageFolder::CZqOOXMLPackageFolder(const std::string& base, const char* kind) : m_base(base) {
  if (base.empty()) return;
  const std::string prefix = std::string(kind != nullptr ? kind : "package") + "-";
  // Another save may remove the base when it leaves it empty, between our
  // making it and our folder in it: then it is made again.
  for (int attempt = 0; attempt < 3 && m_path.empty(); ++attempt) {
    CreateFolderPath(base.c_str());
    m_path = platform::CreateUniqueFolder(base, prefix);
    if (m_path.empty() && errno != ENOENT) break;
  }
}

CZqOOXMLPackageFolder::~CZqOOXMLPackageFolder() {
  if (m_path.empty()) return;
  platform::DeleteTree(m_path);
  ::rmdir(m_base.c_str());  // only when no other save is using it
}

std::string CZqOOXMLPackageFolder::Part(const std::string& relative) const { return m_path + "/" + relative; }

bool CZqOOXMLPackageFolder::MakeFoldersFor(const std::string& relative) const {
  if (m_path.empty()) return false;
  const std::filesystem::path folder = std::filesystem::path(Part(relative)).parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

int CZqOOXMLPackageFolder::Pack(const char* outPath, const std::string& mainPart) const {
  if (m_path.empty()) return ZQZIP_EARGUMENT;
  std::vector<std::string> order = {"_rels/.rels", "docProps/app.xml", "docProps/core.xml"};
  if (!mainPart.empty()) {
    order.push_back(mainPart);
    const std::filesystem::path main(mainPart);
    const std::filesystem::path rels = main.parent_path() / "_rels" / (main.filename().string() + ".rels");
    order.push_back(rels.generic_string());
  }
  return ZqZip(outPath, m_path.c_str(), order);
}

std::string DefaultOOXMLTempFolder(const char* kind) {
  const std::string temp = platform::GetPrivateTempFolder();
  if (temp.empty()) return std::string();
  return platform::JoinPath(platform::JoinPath(temp, "ZqOOXML"), kind != nullptr ? kind : "");
}
