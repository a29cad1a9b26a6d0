// The presentation package: part files laid out in the work folder, then
// packed into the output path.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "zqooxml/ooxml_folders.h"
#include "zqooxml/ooxml_object.h"
#include "zqooxml/ooxml_package.h"
#include "zqooxml/ooxml_properties.h"
#include "zqooxml/zq_zip.h"
#include "zqpptx/pptx_document.h"
#include "zqpptx/pptx_namespaces.h"

namespace fs = std::filesystem;

namespace {

// Formats a part name or relationship id. The format must take its values in the fixed order of
// long, long, string; one that uses fewer leaves the rest unread. "ppt/media/slide%ld_%ld.%s" with
// 2, 1 and "png" gives "ppt/media/slide2_1.png". A result longer than 599 characters is cut at
// that length.
std::string Printf(const char* format, long a, long b = 0, const char* c = "") {
  char text[600];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// The text after the last "." of the file name, or the whole name.
std::string ExtensionOf(const std::string& path) {
  // The folder part is dropped before the search, so a dot in a folder name is not taken for the
  // extension: "/scan.d/page" gives "page", not "d/page".
  const std::string name = fs::path(path).filename().string();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Starts a part whose elements use the a:, r: and p: prefixes; the three prefixes are declared
// here, so the children can be added by prefixed name alone. Null when the root can't be added,
// which callers carry down their chain of child pointers.
CZqOOXMLElement* AddPresentationRoot(CZqOOXMLObject& part, const char* name) {
  CZqOOXMLElement* root = part.AddElement(name);
  if (root == nullptr) return nullptr;
  root->SetAttribute("xmlns:a", kPptNsDrawing);
  root->SetAttribute("xmlns:r", kPptNsRelationships);
  root->SetAttribute("xmlns:p", kPptNsPresentation);
  return root;
}

}  // namespace

CZqOOXMLPowerPointDocument::CZqOOXMLPowerPointDocument() : m_tempFolder(DefaultOOXMLTempFolder("PPTX")) {}

CZqOOXMLPowerPointDocument::~CZqOOXMLPowerPointDocument() = default;

// Reports the code and returns 0, the failure value of the int methods here, so that a step can
// report and leave in one statement. Methods that return an index or a pointer call it for the
// report and then return their own -1 or null.
int CZqOOXMLPowerPointDocument::Fail(uint32_t code, const char* what) {
  ZQOOXML_ERROR(this, code, what);
  return 0;
}

// The folder must already exist; it is not created here. On failure the previous folder stays in
// use.
int CZqOOXMLPowerPointDocument::SetTempFolder(const char* path) {
  if (path == nullptr || !FolderExists(path)) return Fail(PPT_ERR_ARGUMENT, "temporary folder");
  // Trailing slashes are cut, so "/tmp/x//" becomes "/tmp/x"; the size test keeps the root folder
  // "/" from becoming empty.
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  m_tempFolder = folder;
  return 1;
}

int CZqOOXMLPowerPointDocument::GetSlideCount() { return static_cast<int>(m_slides.size()); }

// Returns the zero-based index for GetSlide, or -1 when there is no memory. Part names count from
// 1, so the slide at index 0 is written as slide1.xml.
int CZqOOXMLPowerPointDocument::AddSlide() {
  CZqOOXMLPowerPointSlide* slide = new (std::nothrow) CZqOOXMLPowerPointSlide;
  if (slide == nullptr) {
    Fail(PPT_ERR_MEMORY, "slide");
    return -1;
  }
  m_slides.emplace_back(slide);
  return GetSlideCount() - 1;
}

// The slide stays owned by the document; the caller must not delete it.
CZqOOXMLPowerPointSlide* CZqOOXMLPowerPointDocument::GetSlide(int index) {
  if (index < 0 || index >= GetSlideCount()) {
    Fail(PPT_ERR_ARGUMENT, "slide index");
    return nullptr;
  }
  return m_slides[static_cast<size_t>(index)].get();
}

// A side outside the limits is moved to the nearer limit instead of being refused, so there is no
// error to check for. The value is read when the presentation part is written and must be set
// before Save.
void CZqOOXMLPowerPointDocument::SetSlideWidth(uint32_t emu) { m_width = std::clamp(emu, kPptMinSlideSide, kPptMaxSlideSide); }
uint32_t CZqOOXMLPowerPointDocument::GetSlideWidth() { return m_width; }
void CZqOOXMLPowerPointDocument::SetSlideHeight(uint32_t emu) { m_height = std::clamp(emu, kPptMinSlideSide, kPptMaxSlideSide); }
uint32_t CZqOOXMLPowerPointDocument::GetSlideHeight() { return m_height; }

// Keeps its own copy, which MakeAppFile and MakeCoreFile read during Save; null leaves the earlier
// values. The last byte of the folder name is set to zero so that a name filling the whole array
// still ends inside it. The folder in the copy does not change m_tempFolder.
void CZqOOXMLPowerPointDocument::SetProperty(const _ZqCNVMNGINFO* info) {
  if (info == nullptr) return;
  m_info = *info;
  m_info.tempFolder[sizeof m_info.tempFolder - 1] = 0;
}

// Writes a finished part under its package-relative name, making the folders first because the
// part file is opened inside them. Without a running Save there is no package folder, and that
// counts as a folder failure.
int CZqOOXMLPowerPointDocument::SavePart(CZqOOXMLObject& part, const std::string& relative) {
  if (m_package == nullptr || !m_package->MakeFoldersFor(relative)) return Fail(PPT_ERR_FOLDER, "part folder");
  if (!part.Save(m_package->Part(relative).c_str())) return Fail(PPT_ERR_OUTPUT, "part file");
  return 1;
}

std::string CZqOOXMLPowerPointDocument::WorkPath(const std::string& relative) const {
  return m_package != nullptr ? m_package->Part(relative) : std::string();
}

// The order of this list fixes the picture numbers: MakeMedia names the files by position in it,
// and MakeSlideRelationshipsFile builds the same names and the ids from the same positions. A
// change of order or filter must hold for both. The index is zero-based and not checked.
std::vector<CZqOOXMLPowerPointImage*> CZqOOXMLPowerPointDocument::PicturesOf(int slide) {
  std::vector<CZqOOXMLPowerPointImage*> pictures;
  CZqOOXMLPowerPointSlide* s = m_slides[static_cast<size_t>(slide)].get();
  for (int i = 0; i < s->GetObjectCount(); ++i)
    if (s->GetObject(i)->IsImage()) pictures.push_back(static_cast<CZqOOXMLPowerPointImage*>(s->GetObject(i)));
  return pictures;
}

// Builds the parts in a package folder under the temporary folder and packs them into outPath.
// Returns 1, or 0 at the first step that fails.
int CZqOOXMLPowerPointDocument::Save(const char* outPath) {
  if (outPath == nullptr || *outPath == 0) return Fail(PPT_ERR_ARGUMENT, "output path");
  const CZqOOXMLPackageFolder package(m_tempFolder, "pptx");
  if (!package.Ready()) return Fail(PPT_ERR_FOLDER, "temporary folder");
  // The member only borrows the local package folder, so that the Make methods can reach it during
  // this call.
  m_package = &package;
  // The chain stops at the first part that fails, so nothing is packed from an incomplete set.
  int ok = MakePackageRelationshipsFile() && MakeAppFile() && MakeCoreFile() && MakeContentTypesFile() && MakeParts();
  // The packager writes beside the output and renames: a failure keeps
  // what the path held, and is this save's failure.
  if (ok && package.Pack(outPath, "ppt/presentation.xml") != ZQZIP_OK) ok = Fail(PPT_ERR_OUTPUT, "package file");
  // Cleared on success and failure alike, since the package folder ends with this call and the
  // pointer would dangle.
  m_package = nullptr;
  return ok;
}

// The root relationships are where a reader of the package starts: they lead it to the main
// presentation part and to the two property parts.
int CZqOOXMLPowerPointDocument::MakePackageRelationshipsFile() {
  CZqOOXMLRelationships rels;
  if (rels.AddRoot() == nullptr || rels.AddRelationship(kOOXMLRelExtendedProperties, "/docProps/app.xml") < 0 ||
      rels.AddRelationship(kOOXMLRelCoreProperties, "/docProps/core.xml") < 0 ||
      rels.AddRelationship(kOOXMLRelOfficeDocument, "ppt/presentation.xml") < 0)
    return Fail(PPT_ERR_MEMORY, "package relationships");
  return SavePart(rels, "_rels/.rels");
}

int CZqOOXMLPowerPointDocument::MakeAppFile() {
  if (m_package == nullptr || !m_package->MakeFoldersFor("docProps/app.xml")) return Fail(PPT_ERR_FOLDER, "docProps");
  CZqOOXMLExtendedProperties app;
  // This Save returns 0 for success and an error code otherwise, the reverse of the methods here,
  // so the result is turned round and the code passed on. It writes the file itself, which is why
  // the folder is made above and SavePart is not used.
  const int r = app.Save(WorkPath("docProps/app.xml").c_str(), &m_info);
  return r == 0 ? 1 : Fail(static_cast<uint32_t>(r), "app.xml");
}

int CZqOOXMLPowerPointDocument::MakeCoreFile() {
  if (m_package == nullptr || !m_package->MakeFoldersFor("docProps/core.xml")) return Fail(PPT_ERR_FOLDER, "docProps");
  CZqOOXMLCoreProperties core;
  const int r = core.Save(WorkPath("docProps/core.xml").c_str(), &m_info);
  return r == 0 ? 1 : Fail(static_cast<uint32_t>(r), "core.xml");
}

int CZqOOXMLPowerPointDocument::MakeContentTypesFile() {
  CZqOOXMLContentTypes types;  // with the rels and xml defaults and the property overrides
  // The object must come with its single root already built; anything else is treated as a failed
  // construction.
  bool ok = types.GetElementCount() == 1;
  // Runs once per picture, so one extension may be handed over several times. It is the same
  // extension MakeMedia gives the copied file, which is how the copy gets its content type.
  for (int s = 0; ok && s < GetSlideCount(); ++s)
    for (CZqOOXMLPowerPointImage* picture : PicturesOf(s))
      ok = ok && types.AddImageDefault(ExtensionOf(picture->GetImageFilePath().str())) == 1;
  ok = ok &&
       types.AddOverride("/ppt/presentation.xml",
                         "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml") &&
       types.AddOverride("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml") &&
       types.AddOverride("/ppt/slideMasters/slideMaster1.xml",
                         "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml");
  // Each slide brings two parts, a layout and the slide itself, numbered from 1. The names must
  // match those written by MakeSlideLayoutFile and MakeSlideFile.
  for (int i = 1; ok && i <= GetSlideCount(); ++i) {
    ok = types.AddOverride(Printf("/ppt/slideLayouts/slideLayout%ld.xml", i).c_str(),
                           "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml") &&
         types.AddOverride(Printf("/ppt/slides/slide%ld.xml", i).c_str(),
                           "application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
  }
  if (!ok) return Fail(PPT_ERR_MEMORY, "content types");
  return SavePart(types, "[Content_Types].xml");
}

// The parts refer to each other by names and ids that each method works out again from the slide
// numbers: slide i uses layout i, and both use the number i in their file names. A change to the
// numbering in one method has to be made in the others too.
int CZqOOXMLPowerPointDocument::MakeParts() {
  return MakePartsRelationshipsFile() && MakeThemeFile() && MakeSlideMasterFile() && MakeSlideLayoutFile() &&
                 MakeMedia() && MakeSlideFile() && MakePresentationFile()
             ? 1
             : 0;
}

// Relationship ids are the core's running numbers: the master is rId1,
// slide i is rId(i + 1), the theme follows the slides.
int CZqOOXMLPowerPointDocument::MakePartsRelationshipsFile() {
  CZqOOXMLRelationships rels;
  // The returned ids are compared because MakePresentationFile writes rId1 and rId(i + 1) without
  // looking them up. With three slides the master is 1, the slides are 2 to 4 and the theme is 5.
  bool ok = rels.AddRoot() != nullptr && rels.AddRelationship(kPptRelSlideMaster, "slideMasters/slideMaster1.xml") == 1;
  for (int i = 1; ok && i <= GetSlideCount(); ++i)
    ok = rels.AddRelationship(kPptRelSlide, Printf("slides/slide%ld.xml", i).c_str()) == i + 1;
  // Nothing written here refers to the theme by id, so any valid number will do.
  ok = ok && rels.AddRelationship(kPptRelTheme, "theme/theme1.xml") > 0;
  if (!ok) return Fail(PPT_ERR_MEMORY, "presentation relationships");
  return SavePart(rels, "ppt/_rels/presentation.xml.rels");
}

int CZqOOXMLPowerPointDocument::MakeThemeFile() {
  CZqOOXMLObject part;
  if (!BuildPowerPointTheme(part)) return Fail(PPT_ERR_MEMORY, "theme");
  return SavePart(part, "ppt/theme/theme1.xml");
}

// Layout i is rId i; the theme follows the layouts.
int CZqOOXMLPowerPointDocument::MakeSlideMasterRelationshipFile() {
  CZqOOXMLRelationships rels;
  bool ok = rels.AddRoot() != nullptr;
  // MakeSlideMasterFile writes rId i for layout i, so the layouts must come first; adding the
  // theme before them would shift every layout by one.
  for (int i = 1; ok && i <= GetSlideCount(); ++i)
    ok = rels.AddRelationship(kPptRelSlideLayout, Printf("../slideLayouts/slideLayout%ld.xml", i).c_str()) == i;
  ok = ok && rels.AddRelationship(kPptRelTheme, "../theme/theme1.xml") > 0;
  if (!ok) return Fail(PPT_ERR_MEMORY, "master relationships");
  return SavePart(rels, "ppt/slideMasters/_rels/slideMaster1.xml.rels");
}

int CZqOOXMLPowerPointDocument::MakeSlideMasterFile() {
  if (!MakeSlideMasterRelationshipFile()) return 0;
  CZqOOXMLObject part;
  CZqOOXMLElement* root = AddPresentationRoot(part, "p:sldMaster");
  // Each child is made only if its parent was, so a null anywhere runs down to the last pointer
  // and one test covers the whole chain.
  CZqOOXMLElement* cSld = root ? root->AddChild("p:cSld") : nullptr;
  CZqOOXMLElement* bg = cSld ? cSld->AddChild("p:bg") : nullptr;
  CZqOOXMLElement* bgPr = bg ? bg->AddChild("p:bgPr") : nullptr;
  CZqOOXMLElement* fill = bgPr ? bgPr->AddChild("a:solidFill") : nullptr;
  CZqOOXMLElement* clr = fill ? fill->AddChild("a:schemeClr") : nullptr;
  // A non-null clr proves that bgPr exists too. The effect list follows the fill because the
  // schema fixes the order of the children.
  bool ok = clr != nullptr && bgPr->AddChild("a:effectLst") != nullptr;
  CZqOOXMLElement* tree = ok ? cSld->AddChild("p:spTree") : nullptr;
  ok = tree != nullptr && AddGroupHeader(tree);
  // The colour map and the layout list must follow p:cSld in this order, also by the schema.
  CZqOOXMLElement* map = ok ? root->AddChild("p:clrMap") : nullptr;
  CZqOOXMLElement* ids = map ? root->AddChild("p:sldLayoutIdLst") : nullptr;
  ok = ids != nullptr;
  if (ok) {
    clr->SetAttribute("val", "bg1");
    // Maps the colour names used on slides to the theme's slots. The background above asks for bg1
    // and so gets the theme's lt1.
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
    // Layout ids share one number range with the master id, 2147483648 in MakePresentationFile,
    // and must differ from it: layout 1 gets 2147483649. The values are above the signed 32-bit
    // range, hence the unsigned format.
    std::snprintf(text, sizeof text, "%u", 2147483648u + static_cast<unsigned>(i));
    id->SetAttribute("id", text);
    id->SetAttribute("r:id", Printf("rId%ld", i).c_str());
  }
  if (!ok) return Fail(PPT_ERR_MEMORY, "slide master");
  return SavePart(part, "ppt/slideMasters/slideMaster1.xml");
}

// Takes the slide number counted from 1. The link back to the master is the counterpart of the
// master's own list of layouts.
int CZqOOXMLPowerPointDocument::MakeSlideLayoutRelationshipsFile(int slide) {
  CZqOOXMLRelationships rels;
  if (rels.AddRoot() == nullptr || rels.AddRelationship(kPptRelSlideMaster, "../slideMasters/slideMaster1.xml") < 0)
    return Fail(PPT_ERR_MEMORY, "layout relationships");
  return SavePart(rels, Printf("ppt/slideLayouts/_rels/slideLayout%ld.xml.rels", slide));
}

// Writes one layout per slide, alike except for the file name, with no shapes of its own beyond
// the group header.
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
    if (tree == nullptr || !AddGroupHeader(tree)) return Fail(PPT_ERR_MEMORY, "slide layout");
    if (!SavePart(part, Printf("ppt/slideLayouts/slideLayout%ld.xml", i))) return 0;
  }
  return 1;
}

int CZqOOXMLPowerPointDocument::MakeMedia() {
  for (int s = 0; s < GetSlideCount(); ++s) {
    // The count restarts on each slide, so the slide number is needed to keep names apart: the
    // second picture of slide 3 is slide3_2 with its extension. A file used by two pictures is
    // copied twice.
    long c = 0;
    for (CZqOOXMLPowerPointImage* picture : PicturesOf(s)) {
      ++c;
      const std::string source = picture->GetImageFilePath().str();
      const std::string relative = Printf("ppt/media/slide%ld_%ld.%s", s + 1, c, ExtensionOf(source).c_str());
      if (!m_package->MakeFoldersFor(relative)) return Fail(PPT_ERR_FOLDER, "media folder");
      std::error_code ec;
      // With copy_options::none an existing target is an error and is not overwritten. The error
      // code keeps a missing or unreadable source from throwing, so it ends as a failed save.
      if (!fs::copy_file(source, WorkPath(relative), fs::copy_options::none, ec) || ec)
        return Fail(PPT_ERR_IMAGE, "picture copy");
    }
  }
  return 1;
}

// The slide layout is rId1; picture c of the slide is rId(c + 1), as the
// slide's shapes refer to it.
int CZqOOXMLPowerPointDocument::MakeSlideRelationshipsFile(int slide) {
  CZqOOXMLRelationships rels;
  bool ok = rels.AddRoot() != nullptr &&
            rels.AddRelationship(kPptRelSlideLayout, Printf("../slideLayouts/slideLayout%ld.xml", slide).c_str()) == 1;
  long c = 0;
  // The slide number counts from 1 here, while PicturesOf takes an index from 0.
  for (CZqOOXMLPowerPointImage* picture : PicturesOf(slide - 1)) {
    if (!ok) break;
    ++c;
    const std::string ext = ExtensionOf(picture->GetImageFilePath().str());
    // The layout has taken rId1, so picture 1 must get rId2. The target has to be spelled exactly
    // as MakeMedia named the copy.
    ok = rels.AddRelationship(kPptRelImage, Printf("../media/slide%ld_%ld.%s", slide, c, ext.c_str()).c_str()) == c + 1;
  }
  if (!ok) return Fail(PPT_ERR_MEMORY, "slide relationships");
  return SavePart(rels, Printf("ppt/slides/_rels/slide%ld.xml.rels", slide));
}

int CZqOOXMLPowerPointDocument::MakeSlideFile() {
  for (int i = 1; i <= GetSlideCount(); ++i) {
    if (!MakeSlideRelationshipsFile(i)) return 0;
    const std::string relative = Printf("ppt/slides/slide%ld.xml", i);
    // The slide writes its own file without SavePart, so its folder has to be made first.
    if (!m_package->MakeFoldersFor(relative)) return Fail(PPT_ERR_FOLDER, "slides folder");
    // A slide that fails keeps its code on the slide itself.
    if (!m_slides[static_cast<size_t>(i - 1)]->Save(WorkPath(relative).c_str())) return 0;
  }
  return 1;
}

int CZqOOXMLPowerPointDocument::MakePresentationFile() {
  CZqOOXMLObject part;
  CZqOOXMLElement* root = AddPresentationRoot(part, "p:presentation");
  if (root != nullptr) root->SetAttribute("saveSubsetFonts", "1");
  CZqOOXMLElement* masters = root ? root->AddChild("p:sldMasterIdLst") : nullptr;
  CZqOOXMLElement* master = masters ? masters->AddChild("p:sldMasterId") : nullptr;
  // The children are added in the order the schema asks for: masters, slides, slide size, notes
  // size.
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
    // Slide ids start at 256, the lowest the format allows: slide 1 gets 256 and slide 2 gets 257.
    id->SetAttribute("id", 255 + i);
    id->SetAttribute("r:id", Printf("rId%ld", i + 1).c_str());
  }
  CZqOOXMLElement* size = ok ? root->AddChild("p:sldSz") : nullptr;
  CZqOOXMLElement* notes = size ? root->AddChild("p:notesSz") : nullptr;
  // A failure in any step above leaves this pointer null, so this one test covers them all.
  if (notes == nullptr) return Fail(PPT_ERR_MEMORY, "presentation");
  size->SetAttribute("cx", std::to_string(m_width).c_str());
  size->SetAttribute("cy", std::to_string(m_height).c_str());
  // The notes page has a fixed size of 7.5 by 10 inches, at 914400 EMU to the inch, whatever the
  // slide size.
  notes->SetAttribute("cx", "6858000");
  notes->SetAttribute("cy", "9144000");
  return SavePart(part, "ppt/presentation.xml");
}

CZqOOXMLPowerPoint::~CZqOOXMLPowerPoint() = default;

// Returns 0 both when a document already exists, which is then kept, and when there is no memory
// for a new one.
int CZqOOXMLPowerPoint::CreateDocument() {
  if (m_document != nullptr) return 0;
  m_document = new (std::nothrow) CZqOOXMLPowerPointDocument;
  return m_document != nullptr ? 1 : 0;
}
