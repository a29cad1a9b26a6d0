// Page objects: the page dictionary, its resources and content streams.
#include "pdf_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include "pdf_document.h"

// Returning false may leave members half updated, since each is filled as it is read. A box the
// page lacks stays empty, and m_rotate means something only while m_hasRotate is set.
bool CPDF_Page::Load(const CPDFReference& ref, CPDFPageTreeNode* parent, bool withContents) {
  FreeContents();
  m_hasResources = m_hasRotate = false;
  m_resources.Clear();
  m_mediaBox.SetEmpty();
  m_cropBox.SetEmpty();
  CPDFUtils* doc = GetThreadDocument();
  if (!doc || !doc->ReadDictionaryObject(ref, m_dictionary)) return false;
  CPDFName type;
  CPDFReference parentRef;
  if (!m_dictionary.GetName("Type", type) || !type.Equals("Page")) return false;
  if (!m_dictionary.GetReference("Parent", parentRef)) return false;
  m_parent = parent;
  std::string value;
  // An absent Resources entry is accepted and just leaves m_hasResources false; one that is
  // present but cannot be loaded fails the page.
  if (m_dictionary.GetValue("Resources", value)) {
    if (!LoadResourcesValue(value, m_resources)) return false;
    m_hasResources = true;
  }
  if (m_dictionary.GetValue("MediaBox", value) && !m_mediaBox.Parse(value)) return false;
  if (m_dictionary.GetValue("CropBox", value) && !m_cropBox.Parse(value)) return false;
  CPDFNumeric rotate;
  if (m_dictionary.GetNumeric("Rotate", rotate)) {
    m_rotate = TruncToInt(rotate.Value());
    m_hasRotate = true;
  }
  if (!withContents) return true;
  std::vector<CPDFReference> contents;
  CPDFReference one;
  CPDFArray many;
  if (m_dictionary.GetReference("Contents", one)) {
    contents.push_back(one);
  } else if (m_dictionary.GetArray("Contents", many)) {
    for (size_t i = 0; i < many.GetSize(); ++i)
      if (one.Parse(many.GetAt(i))) contents.push_back(one);
  }
  // A page's contents may not copy more than a few times the file's bytes
  // (an array naming one large stream over and over is cut short).
  const int64_t budget = 8 * doc->m_file.GetLength();
  int64_t copied = 0;
  for (const CPDFReference& r : contents) {
    auto stream = std::make_unique<CPDFStream>();
    // A stream that cannot be read is skipped without failing the page.
    if (!doc->ReadStreamObject(r, *stream)) continue;
    struct stat st {};
    copied += stat(stream->GetWorkFileName().c_str(), &st) == 0 ? st.st_size : 0;
    // The stream that crosses the budget is dropped with those after it, yet the page still loads:
    // for a 1,000-byte file, streams of 5,000 and 4,000 bytes keep only the first, as 9,000 passes
    // 8,000. The dropped stream's destructor deletes its work file.
    if (copied > budget) break;
    m_contents.push_back(std::move(stream));
  }
  if (m_dictionary.GetReference("Thumb", one)) doc->ReadStreamObject(one, m_thumbnail);
  return true;
}
