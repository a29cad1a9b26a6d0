// Catalog, page-tree nodes, resources and the ExtGState table.
#include "page_tree.h"

#include "pdf_document.h"
#include "pdf_page.h"
#include "xobject_image.h"

// ---- resources ----

bool CPDFExtGState::Load(const std::string& text) {
  // Names and objects are filled in step, so one index serves both lists. A value that is no
  // reference to a readable object fails the load, and the entries before it stay listed.
  CPDFDictionary dict;
  if (!dict.Parse(text)) return false;
  CPDFUtils* doc = GetThreadDocument();
  for (size_t i = 0; i < dict.Count(); ++i) {
    CPDFReference ref;
    std::string object;
    if (!ref.Parse(dict.ValueAt(i)) || !doc || !doc->ReadObject(ref, object)) return false;
    m_names.push_back(dict.KeyAt(i));
    m_objects.push_back(object);
  }
  return true;
}

void CPDFResources::Clear() {
  m_dictionary.Clear();
  m_extGState = CPDFExtGState();
  m_fonts.clear();
  m_xobjects.Clear();
}

bool CPDFResources::Load(const std::string& text) {
  // Clearing first keeps fonts of an earlier load from piling up.
  Clear();
  if (!m_dictionary.Parse(text)) return false;
  CPDFUtils* doc = GetThreadDocument();
  if (!doc) return false;
  CPDFReference ref;
  if (m_dictionary.GetReference("ExtGState", ref)) {
    std::string object;
    if (!doc->ReadObject(ref, object) || !m_extGState.Load(object)) return false;
  }
  CPDFDictionary fonts;
  bool haveFonts = false;
  // The font dictionary may be referenced or inline. A reference that cannot be read fails the
  // load, while a missing Font entry just leaves the list empty.
  if (m_dictionary.GetReference("Font", ref)) {
    if (!doc->ReadDictionaryObject(ref, fonts)) return false;
    haveFonts = true;
  } else {
    haveFonts = m_dictionary.GetDictionary("Font", fonts);
  }
  if (haveFonts) {
    for (size_t i = 0; i < fonts.Count(); ++i) {
      CPDFReference fontRef;
      std::string object;
      if (!fontRef.Parse(fonts.ValueAt(i)) || !doc->ReadObject(fontRef, object)) return false;
      auto font = std::make_unique<CPDFFont>();
      font->Load(fonts.KeyAt(i), object);  // listed whatever its load gives
      m_fonts.push_back(std::move(font));
    }
  }
  // A referenced XObject dictionary is not followed.
  m_dictionary.GetDictionary("XObject", m_xobjects);
  return true;
}

// Fonts are held by unique_ptr, so each is rebuilt from its name, subtype and ToUnicode data. The
// source must be another object, since the own fonts go first; m_dictionary is left as it was.
void CPDFResources::CopyFrom(const CPDFResources& other) {
  m_fonts.clear();
  m_extGState = other.m_extGState;
  for (const auto& font : other.m_fonts) {
    auto copy = std::make_unique<CPDFFont>();
    copy->m_name = font->m_name;
    copy->m_subtype = font->m_subtype;
    copy->m_toUnicode.CopyFrom(font->m_toUnicode);
    m_fonts.push_back(std::move(copy));
  }
  m_xobjects.CopyEntries(other.m_xobjects);
}

bool CPDFResources::LoadXObjectImage(const std::string& name, CPDFXObjectImage& image) const {
  CPDFReference ref;
  CPDFUtils* doc = GetThreadDocument();
  std::string body;
  if (!doc || !m_xobjects.GetReference(name, ref) || !doc->ReadObject(ref, body)) return false;
  // ReadObject stops right after the "stream" keyword, so the file position marks where the image
  // data begins. Nothing may move the file between the two calls.
  return image.Load(body, doc->m_file.GetPosition());
}

bool LoadResourcesValue(const std::string& value, CPDFResources& resources) {
  if (CPDFDictionary::IsDictionary(value)) return resources.Load(value);
  CPDFReference ref;
  CPDFUtils* doc = GetThreadDocument();
  std::string object;
  if (!doc || !ref.Parse(value) || !doc->ReadObject(ref, object)) return false;
  return resources.Load(object);
}

// ---- page-tree nodes ----

void CPDFPageTreeNode::Reset() {
  m_dictionary.Clear();
  m_kids.Clear();
  m_count.Set(0);
  m_parent = nullptr;
  m_resources.Clear();
  // The inherited lookups test only these flags, so they must fall together with the values.
  m_hasResources = m_hasMediaBox = m_hasCropBox = m_hasRotate = false;
  m_mediaBox.SetEmpty();
  m_cropBox.SetEmpty();
  m_rotate = 0;
}

bool CPDFPageTreeNode::Load(const CPDFReference& ref, bool root, CPDFPageTreeNode* parent) {
  Reset();
  CPDFUtils* doc = GetThreadDocument();
  if (!doc || !doc->ReadDictionaryObject(ref, m_dictionary)) return false;
  CPDFName type;
  // This check tells a Pages node from a page: LoadKidNode and IsPagesKid pass its false on to
  // their callers.
  if (!m_dictionary.GetName("Type", type) || !type.Equals("Pages")) return false;
  if (!root) {
    CPDFReference parentRef;
    // Parent must be present as a reference, but its target is not compared. The link used is the
    // node the walk came from, which must outlive this one.
    if (!m_dictionary.GetReference("Parent", parentRef) || !parent) return false;
    m_parent = parent;
  }
  if (!m_dictionary.GetNumeric("Count", m_count) || !m_dictionary.GetArray("Kids", m_kids)) return false;
  std::string value;
  // Resources and boxes are optional, yet one that is present and does not load fails the whole
  // node.
  if (m_dictionary.GetValue("Resources", value)) {
    if (!LoadResourcesValue(value, m_resources)) return false;
    m_hasResources = true;
  }
  if (m_dictionary.GetValue("MediaBox", value)) {
    if (!m_mediaBox.Parse(value)) return false;
    m_hasMediaBox = true;
  }
  if (m_dictionary.GetValue("CropBox", value)) {
    if (!m_cropBox.Parse(value)) return false;
    m_hasCropBox = true;
  }
  CPDFNumeric rotate;
  if (m_dictionary.GetNumeric("Rotate", rotate)) {
    // The angle is cut to a whole number, so 90.5 becomes 90.
    m_rotate = TruncToInt(rotate.Value());
    m_hasRotate = true;
  }
  return true;
}

bool CPDFPageTreeNode::KidReference(size_t index, CPDFReference& ref) const {
  return index < m_kids.GetSize() && ref.Parse(m_kids.GetAt(index));
}

bool CPDFPageTreeNode::IsPagesKid(size_t index) {
  // The answer costs a full load of the kid, resources included, which is then dropped.
  CPDFPageTreeNode scratch;
  return LoadKidNode(index, scratch);
}

bool CPDFPageTreeNode::LoadKidNode(size_t index, CPDFPageTreeNode& node) {
  CPDFReference ref;
  return KidReference(index, ref) && node.Load(ref, false, this);
}

bool CPDFPageTreeNode::LoadKidPage(size_t index, CPDF_Page& page, bool withContents) {
  CPDFReference ref;
  return KidReference(index, ref) && page.Load(ref, this, withContents);
}

// The nearest set is given whole, never merged with one higher up. The pointer leads into that
// node, so it holds only while the node lives and is not reloaded.
bool CPDFPageTreeNode::GetInheritedResources(const CPDFResources** resources) const {
  for (const CPDFPageTreeNode* n = this; n; n = n->m_parent)
    if (n->m_hasResources) {
      *resources = &n->m_resources;
      return true;
    }
  return false;
}

// The search starts at this node itself; on false the caller's box is unchanged.
bool CPDFPageTreeNode::GetInheritedMediaBox(CPDFRect& box) const {
  for (const CPDFPageTreeNode* n = this; n; n = n->m_parent)
    if (n->m_hasMediaBox) {
      box = n->m_mediaBox;
      return true;
    }
  return false;
}

// An explicit 0 counts as a value: a node with Rotate 0 below one with 90 gives 0.
bool CPDFPageTreeNode::GetInheritedRotate(int32_t& rotate) const {
  for (const CPDFPageTreeNode* n = this; n; n = n->m_parent)
    if (n->m_hasRotate) {
      rotate = n->m_rotate;
      return true;
    }
  return false;
}

// References are resolved through the thread's current document, so its cross-reference sections
// must be read before this call.
bool CPDFDocumentCatalog::Load(const CPDFDictionary& trailer) {
  m_root.Reset();
  CPDFUtils* doc = GetThreadDocument();
  CPDFReference rootRef, pagesRef;
  CPDFDictionary catalog;
  CPDFName type;
  if (!doc || !trailer.GetReference("Root", rootRef) || !doc->ReadDictionaryObject(rootRef, catalog)) return false;
  if (!catalog.GetName("Type", type) || !type.Equals("Catalog")) return false;
  if (!catalog.GetReference("Pages", pagesRef)) return false;
  // The root needs no Parent entry, and its null parent ends the upward lookups.
  return m_root.Load(pagesRef, true, nullptr);
}
