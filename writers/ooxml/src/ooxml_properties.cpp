// docProps/core.xml and docProps/app.xml.
#include <cstdio>
#include <ctime>

#include "zq/zqcnvmng.h"
#include "zqooxml/ooxml_object.h"
#include "zqooxml/ooxml_properties.h"

namespace {

// "YYYY-MM-DDThh:mm:ss+hh:mm" of a local time with its own offset.
std::string W3cTime(const std::tm& local) {
  // tm_gmtoff is in seconds east of UTC: 32400 gives 540 minutes, written as +09:00.
  long offset = local.tm_gmtoff / 60;
  const char sign = offset < 0 ? '-' : '+';
  // The sign is kept apart before the value is made positive, otherwise both the hours and the
  // minutes would print a minus. -12600 seconds become '-' and 210 minutes, so -03:30.
  if (offset < 0) offset = -offset;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign, offset / 60,
                offset % 60);
  return text;
}

}  // namespace

CZqOOXMLCoreProperties::~CZqOOXMLCoreProperties() = default;

int CZqOOXMLCoreProperties::Save(const char* path, _ZqCNVMNGINFO* info) {
  if (path == nullptr) return ZQOOXML_PROPS_NULL_PATH;
  // The clock is read once, so the created and modified times are identical.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string stamp = W3cTime(local);

  CZqOOXMLObject part;
  CZqOOXMLElement* root = part.AddElement("cp:coreProperties");
  if (root == nullptr) return ZQOOXML_PROPS_FAILED;
  root->SetAttribute("xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
  root->SetAttribute("xmlns:dc", "http://purl.org/dc/elements/1.1/");
  root->SetAttribute("xmlns:dcterms", "http://purl.org/dc/terms/");
  root->SetAttribute("xmlns:dcmitype", "http://purl.org/dc/dcmitype/");
  root->SetAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  const CString empty;
  // The table holds pointers into info, or to the one empty string when info is null, so nothing
  // is copied and both must outlive the loop below.
  const std::pair<const char*, const CString*> texts[] = {
      {"dc:title", info ? &info->title : &empty},
      {"dc:subject", info ? &info->subject : &empty},
      {"dc:description", info ? &info->description : &empty},
      {"cp:keywords", info ? &info->keywords : &empty},
      {"cp:category", info ? &info->category : &empty},
      {"dc:creator", info ? &info->creator : &empty},
      {"cp:lastModifiedBy", info ? &info->lastModifiedBy : &empty},
  };
  // Empty texts get their element too, unlike in the extended properties, so the part has the same
  // seven text elements with or without info.
  for (const auto& [name, text] : texts)
    if (root->AddChildText(name, *text) == nullptr) return ZQOOXML_PROPS_FAILED;
  for (const char* name : {"dcterms:created", "dcterms:modified"}) {
    CZqOOXMLElement* time = root->AddChildText(name, stamp.c_str());
    if (time == nullptr) return ZQOOXML_PROPS_FAILED;
    // The core properties schema requires this type on both dates. Its two prefixes, xsi and
    // dcterms, are declared on the root above.
    time->SetAttribute("xsi:type", "dcterms:W3CDTF");
  }
  // Failures before this point return without touching the disk, and Save removes a part it could
  // not finish.
  return part.Save(path) ? ZQOOXML_PROPS_OK : ZQOOXML_PROPS_FAILED;
}

CZqOOXMLExtendedProperties::~CZqOOXMLExtendedProperties() = default;

int CZqOOXMLExtendedProperties::Save(const char* path, _ZqCNVMNGINFO* info) {
  if (path == nullptr) return ZQOOXML_PROPS_NULL_PATH;
  CZqOOXMLObject part;
  CZqOOXMLElement* root = part.AddElement("Properties");
  if (root == nullptr) return ZQOOXML_PROPS_FAILED;
  root->SetAttribute("xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
  root->SetAttribute("xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
  // Without info the part is still valid: it holds the root with its namespaces and perhaps the
  // page count.
  if (info != nullptr) {
    const std::pair<const char*, const CString*> texts[] = {
        {"Application", &info->application}, {"Manager", &info->manager}, {"Company", &info->company}};
    // An empty text ends the condition before AddChildText is called, so its element is left out
    // and this is no failure. With just the company set, Company is the one element written here.
    for (const auto& [name, text] : texts)
      if (!text->IsEmpty() && root->AddChildText(name, *text) == nullptr) return ZQOOXML_PROPS_FAILED;
  }
  // A page count below 1 counts as not known and leaves Pages out. The count must be set before
  // Save is called.
  if (m_nPages >= 1) {
    char pages[16];
    std::snprintf(pages, sizeof pages, "%d", m_nPages);
    if (root->AddChildText("Pages", pages) == nullptr) return ZQOOXML_PROPS_FAILED;
  }
  return part.Save(path) ? ZQOOXML_PROPS_OK : ZQOOXML_PROPS_FAILED;
}
