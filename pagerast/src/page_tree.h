// The document structure above the single page: the catalog, page-tree
// nodes with their inheritable attributes, and the resources that pages and
// nodes carry.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "pdf_font.h"
#include "pdf_objects.h"

class CPDF_Page;
class CPDFXObjectImage;

class CPDFExtGState {
 public:
  bool Load(const std::string& text);
  std::vector<std::string> m_names;
  std::vector<std::string> m_objects;
};

// Resources of a page or node; owns its fonts.
class CPDFResources {
 public:
  bool Load(const std::string& text);
  void CopyFrom(const CPDFResources& other);
  // Loads the named image XObject from the current document.
  bool LoadXObjectImage(const std::string& name, CPDFXObjectImage& image) const;
  void Clear();

  CPDFDictionary m_dictionary;
  CPDFExtGState m_extGState;
  std::vector<std::unique_ptr<CPDFFont>> m_fonts;
  CPDFDictionary m_xobjects;
};

class CPDFPageTreeNode {
 public:
  // Reads the node's object; the parent is stored, not owned.
  bool Load(const CPDFReference& ref, bool root, CPDFPageTreeNode* parent);
  void Reset();
  bool IsPagesKid(size_t index);
  bool LoadKidNode(size_t index, CPDFPageTreeNode& node);
  bool LoadKidPage(size_t index, CPDF_Page& page, bool withContents = true);
  // The kid's reference; false outside Kids or when it is no reference.
  bool KidReference(size_t index, CPDFReference& ref) const;
  size_t KidCount() const { return m_kids.GetSize(); }

  // Walk up through the parents; the first node that has the value gives it.
  bool GetInheritedResources(const CPDFResources** resources) const;
  bool GetInheritedMediaBox(CPDFRect& box) const;
  bool GetInheritedRotate(int32_t& rotate) const;

  CPDFDictionary m_dictionary;
  CPDFPageTreeNode* m_parent = nullptr;
  CPDFNumeric m_count;
  CPDFArray m_kids;
  bool m_hasResources = false;
  CPDFResources m_resources;
  bool m_hasMediaBox = false;
  CPDFRect m_mediaBox;
  bool m_hasCropBox = false;
  CPDFRect m_cropBox;
  bool m_hasRotate = false;
  int32_t m_rotate = 0;
};

class CPDFDocumentCatalog {
 public:
  // Loads the root node from the trailer's Root.
  bool Load(const CPDFDictionary& trailer);
  CPDFPageTreeNode m_root;
};

// Loads a Resources value (inline dictionary or reference to one).
bool LoadResourcesValue(const std::string& value, CPDFResources& resources);
