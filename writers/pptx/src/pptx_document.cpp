// The presentation package: part files laid out in the work folder, then
// packed into the output path.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "platform/folders.h"
#include "zqooxml/ooxml_folders.h"
#include "zqooxml/ooxml_object.h"
#include "zqooxml/ooxml_properties.h"
#include "zqooxml/zq_zip.h"
#include "zqpptx/pptx_document.h"
#include "zqpptx/pptx_namespaces.h"

namespace fs = std::filesystem;

namespace {

std::string Printf(const char* format, long a, long b = 0, const char* c = "") {
  char text[600];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// The text after the last "." of the file name, or the whole name.
std::string ExtensionOf(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

CZqOOXMLElement* AddRelationship(CZqOOXMLElement* root, const std::string& id, const char* type,
                                 const std::string& target) {
  CZqOOXMLElement* rel = root->AddChild("Relationship");
  if (rel == nullptr) return nullptr;
  rel->SetAttribute("Id", id.c_str());
  rel->SetAttribute("Type", type);
  rel->SetAttribute("Target", target.c_str());
  return rel;
}

CZqOOXMLElement* AddPresentationRoot(CZqOOXMLObject& part, const char* name) {
  CZqOOXMLElement* root = part.AddElement(name);
  if (root == nullptr) return nullptr;
  root->SetAttribute("xmlns:a", kPptNsDrawing);
  root->SetAttribute("xmlns:r", kPptNsRelationships);
  root->SetAttribute("xmlns:p", kPptNsPresentation);
  return root;
}

}  // namespace

CZqOOXMLPowerPointDocument::CZqOOXMLPowerPointDocument()
    : m_tempFolder(platform::JoinPath(platform::JoinPath(platform::GetPrivateTempFolder(), "ZqOOXML"), "PPTX")) {}

CZqOOXMLPowerPointDocument::~CZqOOXMLPowerPointDocument() = default;

int CZqOOXMLPowerPointDocument::Fail(uint32_t code, const char* what, int line) {
  SetError(code, what, __FILE__, line);
  return 0;
}

int CZqOOXMLPowerPointDocument::SetTempFolder(const char* path) {
  if (path == nullptr || !FolderExists(path)) return Fail(PPT_ERR_ARGUMENT, "temporary folder", __LINE__);
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  m_tempFolder = folder;
  return 1;
}

int CZqOOXMLPowerPointDocument::GetSlideCount() { return static_cast<int>(m_slides.size()); }

int CZqOOXMLPowerPointDocument::AddSlide() {
  CZqOOXMLPowerPointSlide* slide = new (std::nothrow) CZqOOXMLPowerPointSlide;
  if (slide == nullptr) {
    Fail(PPT_ERR_MEMORY, "slide", __LINE__);
    return -1;
  }
  m_slides.emplace_back(slide);
  return GetSlideCount() - 1;
}

CZqOOXMLPowerPointSlide* CZqOOXMLPowerPointDocument::GetSlide(int index) {
  if (index < 0 || index >= GetSlideCount()) {
    Fail(PPT_ERR_ARGUMENT, "slide index", __LINE__);
    return nullptr;
  }
  return m_slides[static_cast<size_t>(index)].get();
}

void CZqOOXMLPowerPointDocument::SetSlideWidth(uint32_t emu) { m_width = std::clamp(emu, kPptMinSlideSide, kPptMaxSlideSide); }
uint32_t CZqOOXMLPowerPointDocument::GetSlideWidth() { return m_width; }
void CZqOOXMLPowerPointDocument::SetSlideHeight(uint32_t emu) { m_height = std::clamp(emu, kPptMinSlideSide, kPptMaxSlideSide); }
uint32_t CZqOOXMLPowerPointDocument::GetSlideHeight() { return m_height; }

void CZqOOXMLPowerPointDocument::SetProperty(const _ZqCNVMNGINFO* info) {
  if (info == nullptr) return;
  m_info = *info;
  m_info.tempFolder[sizeof m_info.tempFolder - 1] = 0;
}

int CZqOOXMLPowerPointDocument::SavePart(CZqOOXMLObject& part, const std::string& relative) {
  const fs::path path = fs::path(m_tempFolder) / relative;
  CreateFolderPath(path.parent_path().c_str());
  if (!FolderExists(path.parent_path().c_str())) return Fail(PPT_ERR_FOLDER, "part folder", __LINE__);
  if (!part.Save(path.c_str())) return Fail(PPT_ERR_MEMORY, "part file", __LINE__);
  return 1;
}

std::vector<CZqOOXMLPowerPointImage*> CZqOOXMLPowerPointDocument::PicturesOf(int slide) {
  std::vector<CZqOOXMLPowerPointImage*> pictures;
  CZqOOXMLPowerPointSlide* s = m_slides[static_cast<size_t>(slide)].get();
  for (int i = 0; i < s->GetObjectCount(); ++i)
    if (s->GetObject(i)->IsImage()) pictures.push_back(static_cast<CZqOOXMLPowerPointImage*>(s->GetObject(i)));
  return pictures;
}

int CZqOOXMLPowerPointDocument::Save(const char* outPath) {
  int ok = 0;
  if (outPath == nullptr || *outPath == 0) {
    Fail(PPT_ERR_ARGUMENT, "output path", __LINE__);
  } else {
    // Parts left by an interrupted save would be packed with this one.
    DeleteFolderTree(m_tempFolder.c_str());
    CreateFolderPath(m_tempFolder.c_str());
    if (!FolderExists(m_tempFolder.c_str())) {
      Fail(PPT_ERR_FOLDER, "temporary folder", __LINE__);
    } else if (MakePackageRelationshipsFile() && MakeAppFile() && MakeCoreFile() && MakeContentTypesFile() &&
               MakeParts()) {
      // The packager writes beside the output and renames: a failure keeps
      // what the path held, and is this save's failure.
      if (ZqZip(outPath, m_tempFolder.c_str(), {"_rels/.rels", "docProps/app.xml", "docProps/core.xml",
                                                "ppt/presentation.xml"}) == ZQZIP_OK)
        ok = 1;
      else
        Fail(PPT_ERR_OUTPUT, "package file", __LINE__);
    }
  }
  DeleteFolderTree(m_tempFolder.c_str());
  return ok;
}

int CZqOOXMLPowerPointDocument::MakePackageRelationshipsFile() {
  CZqOOXMLRelationships rels;
  CZqOOXMLElement* root = rels.AddRoot();
  if (root == nullptr || !AddRelationship(root, "rId1", kOOXMLRelExtendedProperties, "/docProps/app.xml") ||
      !AddRelationship(root, "rId2", kOOXMLRelCoreProperties, "/docProps/core.xml") ||
      !AddRelationship(root, "rId3", kOOXMLRelOfficeDocument, "ppt/presentation.xml"))
    return Fail(PPT_ERR_MEMORY, "package relationships", __LINE__);
  return SavePart(rels, "_rels/.rels");
}

int CZqOOXMLPowerPointDocument::MakeAppFile() {
  CreateFolderPath((m_tempFolder + "/docProps").c_str());
  CZqOOXMLExtendedProperties app;
  const int r = app.Save((m_tempFolder + "/docProps/app.xml").c_str(), &m_info);
  return r == 0 ? 1 : Fail(static_cast<uint32_t>(r), "app.xml", __LINE__);
}

int CZqOOXMLPowerPointDocument::MakeCoreFile() {
  CreateFolderPath((m_tempFolder + "/docProps").c_str());
  CZqOOXMLCoreProperties core;
  const int r = core.Save((m_tempFolder + "/docProps/core.xml").c_str(), &m_info);
  return r == 0 ? 1 : Fail(static_cast<uint32_t>(r), "core.xml", __LINE__);
}

int CZqOOXMLPowerPointDocument::MakeContentTypesFile() {
  CZqOOXMLContentTypes types;  // with the rels and xml defaults and the property overrides
  bool ok = types.GetElementCount() == 1;
  // The image defaults go before the overrides: take the overrides out
  // and put them back after.
  CZqOOXMLElement* root = ok ? types.GetElement(0) : nullptr;
  std::vector<std::string> seen;
  std::vector<std::string> extensions;
  for (int s = 0; ok && s < GetSlideCount(); ++s) {
    for (CZqOOXMLPowerPointImage* picture : PicturesOf(s)) {
      const std::string ext = Lower(ExtensionOf(picture->GetImageFilePath().str()));
      if (ext.empty() || std::find(seen.begin(), seen.end(), ext) != seen.end()) continue;
      seen.push_back(ext);
    }
  }
  if (ok) {
    root->RemoveAll();
    ok = types.AddDefault("rels", "application/vnd.openxmlformats-package.relationships+xml") &&
         types.AddDefault("xml", "application/xml");
    for (const std::string& ext : seen) ok = ok && types.AddDefault(ext.c_str(), ("image/" + ext).c_str());
    ok = ok &&
         types.AddOverride("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml") &&
         types.AddOverride("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml") &&
         types.AddOverride("/ppt/presentation.xml",
                           "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml") &&
         types.AddOverride("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml") &&
         types.AddOverride("/ppt/slideMasters/slideMaster1.xml",
                           "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml");
    for (int i = 1; ok && i <= GetSlideCount(); ++i) {
      ok = types.AddOverride(Printf("/ppt/slideLayouts/slideLayout%ld.xml", i).c_str(),
                             "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml") &&
           types.AddOverride(Printf("/ppt/slides/slide%ld.xml", i).c_str(),
                             "application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
    }
  }
  if (!ok) return Fail(PPT_ERR_MEMORY, "content types", __LINE__);
  return SavePart(types, "[Content_Types].xml");
}

int CZqOOXMLPowerPointDocument::MakeParts() {
  CreateFolderPath((m_tempFolder + "/ppt").c_str());
  if (!FolderExists((m_tempFolder + "/ppt").c_str())) return Fail(PPT_ERR_FOLDER, "ppt folder", __LINE__);
  return MakePartsRelationshipsFile() && MakeThemeFile() && MakeSlideMasterFile() && MakeSlideLayoutFile() &&
                 MakeMedia() && MakeSlideFile() && MakePresentationFile()
             ? 1
             : 0;
}

int CZqOOXMLPowerPointDocument::MakePartsRelationshipsFile() {
  if (!FolderExists((m_tempFolder + "/ppt").c_str())) return Fail(PPT_ERR_ARGUMENT, "ppt folder", __LINE__);
  CZqOOXMLRelationships rels;
  CZqOOXMLElement* root = rels.AddRoot();
  bool ok = root != nullptr && AddRelationship(root, "rId1", kPptRelSlideMaster, "slideMasters/slideMaster1.xml");
  const int n = GetSlideCount();
  for (int i = 1; ok && i <= n; ++i)
    ok = AddRelationship(root, Printf("rId%ld", i + 1), kPptRelSlide, Printf("slides/slide%ld.xml", i)) != nullptr;
  ok = ok && AddRelationship(root, Printf("rId%ld", n + 2), kPptRelTheme, "theme/theme1.xml");
  if (!ok) return Fail(PPT_ERR_MEMORY, "presentation relationships", __LINE__);
  return SavePart(rels, "ppt/_rels/presentation.xml.rels");
}

int CZqOOXMLPowerPointDocument::MakeThemeFile() {
  CZqOOXMLObject part;
  if (!BuildPowerPointTheme(part)) return Fail(PPT_ERR_MEMORY, "theme", __LINE__);
  return SavePart(part, "ppt/theme/theme1.xml");
}

int CZqOOXMLPowerPointDocument::MakeSlideMasterRelationshipFile() {
  CZqOOXMLRelationships rels;
  CZqOOXMLElement* root = rels.AddRoot();
  bool ok = root != nullptr;
  const int n = GetSlideCount();
  for (int i = 1; ok && i <= n; ++i)
    ok = AddRelationship(root, Printf("rId%ld", i), kPptRelSlideLayout, Printf("../slideLayouts/slideLayout%ld.xml", i));
  ok = ok && AddRelationship(root, Printf("rId%ld", n + 1), kPptRelTheme, "../theme/theme1.xml");
  if (!ok) return Fail(PPT_ERR_MEMORY, "master relationships", __LINE__);
  return SavePart(rels, "ppt/slideMasters/_rels/slideMaster1.xml.rels");
}

int CZqOOXMLPowerPointDocument::MakeSlideMasterFile() {
  if (!MakeSlideMasterRelationshipFile()) return 0;
  CZqOOXMLObject part;
  CZqOOXMLElement* root = AddPresentationRoot(part, "p:sldMaster");
  CZqOOXMLElement* cSld = root ? root->AddChild("p:cSld") : nullptr;
  CZqOOXMLElement* bg = cSld ? cSld->AddChild("p:bg") : nullptr;
  CZqOOXMLElement* bgPr = bg ? bg->AddChild("p:bgPr") : nullptr;
  CZqOOXMLElement* fill = bgPr ? bgPr->AddChild("a:solidFill") : nullptr;
  CZqOOXMLElement* clr = fill ? fill->AddChild("a:schemeClr") : nullptr;
  bool ok = clr != nullptr && bgPr->AddChild("a:effectLst") != nullptr;
  CZqOOXMLElement* tree = ok ? cSld->AddChild("p:spTree") : nullptr;
  ok = tree != nullptr && AddGroupHeader(tree);
  CZqOOXMLElement* map = ok ? root->AddChild("p:clrMap") : nullptr;
  CZqOOXMLElement* ids = map ? root->AddChild("p:sldLayoutIdLst") : nullptr;
  ok = ids != nullptr;
  if (ok) {
    clr->SetAttribute("val", "bg1");
    const char* pairs[][2] = {{"bg1", "lt1"},         {"tx1", "dk1"},         {"bg2", "lt2"},         {"tx2", "dk2"},
                              {"accent1", "accent1"}, {"accent2", "accent2"}, {"accent3", "accent3"}, {"accent4", "accent4"},
                              {"accent5", "accent5"}, {"accent6", "accent6"}, {"hlink", "hlink"},     {"folHlink", "folHlink"}};
    for (const auto& [key, value] : pairs) map->SetAttribute(key, value);
  }
  for (int i = 1; ok && i <= GetSlideCount(); ++i) {
    CZqOOXMLElement* id = ids->AddChild("p:sldLayoutId");
    ok = id != nullptr;
    if (!ok) break;
    char text[16];
    std::snprintf(text, sizeof text, "%u", 2147483648u + static_cast<unsigned>(i));
    id->SetAttribute("id", text);
    id->SetAttribute("r:id", Printf("rId%ld", i).c_str());
  }
  if (!ok) return Fail(PPT_ERR_MEMORY, "slide master", __LINE__);
  return SavePart(part, "ppt/slideMasters/slideMaster1.xml");
}

int CZqOOXMLPowerPointDocument::MakeSlideLayoutRelationshipsFile(int slide) {
  CZqOOXMLRelationships rels;
  CZqOOXMLElement* root = rels.AddRoot();
  if (root == nullptr || !AddRelationship(root, "rId1", kPptRelSlideMaster, "../slideMasters/slideMaster1.xml"))
    return Fail(PPT_ERR_MEMORY, "layout relationships", __LINE__);
  return SavePart(rels, Printf("ppt/slideLayouts/_rels/slideLayout%ld.xml.rels", slide));
}

int CZqOOXMLPowerPointDocument::MakeSlideLayoutFile() {
  for (int i = 1; i <= GetSlideCount(); ++i) {
    if (!MakeSlideLayoutRelationshipsFile(i)) return 0;
    CZqOOXMLObject part;
    CZqOOXMLElement* root = AddPresentationRoot(part, "p:sldLayout");
    CZqOOXMLElement* cSld = nullptr;
    if (root != nullptr) {
      root->SetAttribute("type", "title");
      root->SetAttribute("preserve", "1");
      cSld = root->AddChild("p:cSld");
    }
    CZqOOXMLElement* tree = cSld ? cSld->AddChild("p:spTree") : nullptr;
    if (tree == nullptr || !AddGroupHeader(tree)) return Fail(PPT_ERR_MEMORY, "slide layout", __LINE__);
    if (!SavePart(part, Printf("ppt/slideLayouts/slideLayout%ld.xml", i))) return 0;
  }
  return 1;
}

int CZqOOXMLPowerPointDocument::MakeMedia() {
  const fs::path media = fs::path(m_tempFolder) / "ppt" / "media";
  for (int s = 0; s < GetSlideCount(); ++s) {
    long c = 0;
    for (CZqOOXMLPowerPointImage* picture : PicturesOf(s)) {
      ++c;
      CreateFolderPath(media.c_str());
      const std::string source = picture->GetImageFilePath().str();
      const fs::path target = media / Printf("slide%ld_%ld.%s", s + 1, c, ExtensionOf(source).c_str());
      std::error_code ec;
      if (!fs::copy_file(source, target, fs::copy_options::none, ec) || ec)
        return Fail(PPT_ERR_IMAGE, "picture copy", __LINE__);
    }
  }
  return 1;
}

int CZqOOXMLPowerPointDocument::MakeSlideRelationshipsFile(int slide) {
  CZqOOXMLRelationships rels;
  CZqOOXMLElement* root = rels.AddRoot();
  bool ok = root != nullptr &&
            AddRelationship(root, "rId1", kPptRelSlideLayout, Printf("../slideLayouts/slideLayout%ld.xml", slide));
  long c = 0;
  for (CZqOOXMLPowerPointImage* picture : PicturesOf(slide - 1)) {
    if (!ok) break;
    ++c;
    const std::string ext = ExtensionOf(picture->GetImageFilePath().str());
    ok = AddRelationship(root, Printf("rId%ld", c + 1), kPptRelImage,
                         Printf("../media/slide%ld_%ld.%s", slide, c, ext.c_str())) != nullptr;
  }
  if (!ok) return Fail(PPT_ERR_MEMORY, "slide relationships", __LINE__);
  return SavePart(rels, Printf("ppt/slides/_rels/slide%ld.xml.rels", slide));
}

int CZqOOXMLPowerPointDocument::MakeSlideFile() {
  CreateFolderPath((m_tempFolder + "/ppt/slides").c_str());
  for (int i = 1; i <= GetSlideCount(); ++i) {
    if (!MakeSlideRelationshipsFile(i)) return 0;
    // A slide that fails keeps its code on the slide itself.
    if (!m_slides[static_cast<size_t>(i - 1)]->Save((m_tempFolder + Printf("/ppt/slides/slide%ld.xml", i)).c_str()))
      return 0;
  }
  return 1;
}

int CZqOOXMLPowerPointDocument::MakePresentationFile() {
  CZqOOXMLObject part;
  CZqOOXMLElement* root = AddPresentationRoot(part, "p:presentation");
  if (root != nullptr) root->SetAttribute("saveSubsetFonts", "1");
  CZqOOXMLElement* masters = root ? root->AddChild("p:sldMasterIdLst") : nullptr;
  CZqOOXMLElement* master = masters ? masters->AddChild("p:sldMasterId") : nullptr;
  CZqOOXMLElement* ids = master ? root->AddChild("p:sldIdLst") : nullptr;
  bool ok = ids != nullptr;
  if (ok) {
    master->SetAttribute("id", "2147483648");
    master->SetAttribute("r:id", "rId1");
  }
  for (int i = 1; ok && i <= GetSlideCount(); ++i) {
    CZqOOXMLElement* id = ids->AddChild("p:sldId");
    ok = id != nullptr;
    if (!ok) break;
    id->SetAttribute("id", 255 + i);
    id->SetAttribute("r:id", Printf("rId%ld", i + 1).c_str());
  }
  CZqOOXMLElement* size = ok ? root->AddChild("p:sldSz") : nullptr;
  CZqOOXMLElement* notes = size ? root->AddChild("p:notesSz") : nullptr;
  if (notes == nullptr) return Fail(PPT_ERR_MEMORY, "presentation", __LINE__);
  size->SetAttribute("cx", std::to_string(m_width).c_str());
  size->SetAttribute("cy", std::to_string(m_height).c_str());
  notes->SetAttribute("cx", "6858000");
  notes->SetAttribute("cy", "9144000");
  return SavePart(part, "ppt/presentation.xml");
}

CZqOOXMLPowerPoint::~CZqOOXMLPowerPoint() = default;

int CZqOOXMLPowerPoint::CreateDocument() {
  if (m_document != nullptr) return 0;
  m_document = new (std::nothrow) CZqOOXMLPowerPointDocument;
  return m_document != nullptr ? 1 : 0;
}
