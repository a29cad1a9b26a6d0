// The exported interface: walks over the page tree that count, convert and
// find pages, and the flat functions over one process-wide CPagerast.
#include "pagerast/pagerast.h"

#include <glob.h>

#include <cstdio>
#include <string>

#include "page_by_page.h"
#include "pdf_document.h"
#include "pdf_page.h"
#include "platform/codepage.h"

CDIBListener::CDIBListener() = default;
CDIBListener::CDIBListener(const CDIBListener&) = default;
CDIBListener& CDIBListener::operator=(const CDIBListener&) = default;
CPDFListener::CPDFListener() = default;
CPDFListener::CPDFListener(const CPDFListener&) = default;
CPDFListener& CPDFListener::operator=(const CPDFListener&) = default;

namespace {
// Page trees deeper than this are refused (the walks recurse).
constexpr int kMaxTreeDepth = 256;

std::string Narrow(const char16_t* text) { return text ? platform::Utf16ToUtf8(text) : std::string(); }

// Guards one walk over the tree: every Pages node is entered once, so a
// Kids entry that leads back up, or a node shared by two parents, fails;
// every page object is taken once, so a tree holds no more pages than the
// file has page objects (a Kids entry naming a page again is passed over).
struct WalkGuard {
  std::set<CPDFReference> entered;
  std::set<CPDFReference> pages;
  int depth = 0;
};
thread_local WalkGuard* t_walk = nullptr;

class ScopedWalk {
 public:
  explicit ScopedWalk(CPDFUtils& doc) : m_previous(t_walk) { t_walk = &m_guard; }
  ~ScopedWalk() { t_walk = m_previous; }

 private:
  WalkGuard m_guard;
  WalkGuard* m_previous;
};

// What a Kids entry is to the walk.
enum class Kid { kPages, kPage, kPageAgain };

// Loads a kid as a Pages node when it is one (into `kid`); a page named
// before in this walk is told apart without being read again.
Kid ClassifyKid(CPDFPageTreeNode* node, size_t index, CPDFPageTreeNode& kid) {
  CPDFReference ref;
  const bool isRef = node->KidReference(index, ref);
  if (isRef && t_walk && t_walk->pages.count(ref)) return Kid::kPageAgain;
  if (node->LoadKidNode(index, kid)) return Kid::kPages;
  if (isRef && t_walk) t_walk->pages.insert(ref);
  return Kid::kPage;
}

// Enters a Pages kid in the walk; false when it was entered before or the
// tree is too deep.
bool EnterKidNode(CPDFPageTreeNode* node, size_t index) {
  CPDFReference ref;
  if (!node->KidReference(index, ref)) return false;
  if (!t_walk) return true;
  return t_walk->depth < kMaxTreeDepth && t_walk->entered.insert(ref).second;
}

struct DepthStep {
  DepthStep() {
    if (t_walk) ++t_walk->depth;
  }
  ~DepthStep() {
    if (t_walk) --t_walk->depth;
  }
};

// A node's Count, truncated.
int NodeCount(const CPDFPageTreeNode* node) { return TruncToInt(node->m_count.Value()); }

// The trailer's Info must be a reference to a dictionary.
bool HasInfo(CPDFUtils& doc) {
  CPDFReference info;
  CPDFDictionary dict;
  return doc.m_trailer.GetReference("Info", info) && doc.ReadDictionaryObject(info, dict);
}

// Copies the box, resources and rotation a page inherits into the page.
void TakeInherited(CPDF_Page& page) {
  CPDFPageTreeNode* parent = page.m_parent;
  page.m_parent = nullptr;
  if (!parent) return;
  if (page.m_mediaBox.IsEmpty()) parent->GetInheritedMediaBox(page.m_mediaBox);
  const CPDFResources* resources = nullptr;
  if (!page.m_hasResources && parent->GetInheritedResources(&resources)) {
    page.m_resources.CopyFrom(*resources);
    page.m_hasResources = true;
  }
  if (!page.m_hasRotate) page.m_hasRotate = parent->GetInheritedRotate(page.m_rotate);
}

// The pages below a node (GetPDFPageCount).
int CountPages(CPDFPageTreeNode* node) {
  if (!node || node->m_count.Value() < 1) return 0;
  DepthStep step;
  int count = 0;
  for (size_t i = 0; i < node->KidCount(); ++i) {
    CPDFPageTreeNode kid;
    const Kid what = ClassifyKid(node, i, kid);
    if (what == Kid::kPages) {
      if (!EnterKidNode(node, i)) return count;
      const int below = CountPages(&kid);
      count = below > INT32_MAX - count ? INT32_MAX : count + below;
    } else if (what == Kid::kPage && count < INT32_MAX) {
      ++count;
    }
  }
  return count;
}

// The page count of a kept file, counted once.
int KeptPageCount(CPDFKeptFile& file) {
  if (file.count < 0) {
    ScopedWalk walk(file.doc);
    file.count = file.Parsing([&] { return CountPages(&file.doc.m_catalog.m_root); });
  }
  return file.count;
}

// Walks the tree as FindPage does, over every page, and keeps the pages in
// order with the nodes they hang from; false where the walk fails (what
// was met before stays).
bool IndexPages(CPDFPageTreeNode* node, CPDFKeptFile& file) {
  if (!node || node->m_count.Value() < 1) return true;
  DepthStep step;
  for (size_t i = 0; i < node->KidCount(); ++i) {
    CPDFPageTreeNode& kid = file.nodes.emplace_back();
    const Kid what = ClassifyKid(node, i, kid);
    if (what != Kid::kPages) file.nodes.pop_back();
    if (what == Kid::kPageAgain) continue;
    if (what == Kid::kPages) {
      if (!EnterKidNode(node, i) || !IndexPages(&kid, file)) return false;
      continue;
    }
    CPDFKeptFile::Slot slot;
    slot.isRef = node->KidReference(i, slot.ref);
    slot.parent = node;
    file.pages.push_back(slot);
  }
  return true;
}

// Loads page `index` (from 0) of a kept file into the page object, as
// FindPage finds it: every page before it must load too (without its
// contents; once found sound they are not loaded again).
bool FindKeptPage(CPDFKeptFile& file, int index, CPDF_Page& page) {
  if (!file.indexed) {
    ScopedWalk walk(file.doc);
    file.Parsing([&] { return IndexPages(&file.doc.m_catalog.m_root, file); });
    file.indexed = true;
  }
  if (index < 0 || static_cast<size_t>(index) >= file.pages.size()) return false;
  auto load = [&](const CPDFKeptFile::Slot& slot, CPDF_Page& into, bool withContents) {
    return slot.isRef && into.Load(slot.ref, slot.parent, withContents);
  };
  while (file.sound < static_cast<size_t>(index)) {
    CPDF_Page probe;
    if (file.unsound || !load(file.pages[file.sound], probe, false)) {
      file.unsound = true;
      return false;
    }
    ++file.sound;
  }
  if (!load(file.pages[static_cast<size_t>(index)], page, true)) return false;
  TakeInherited(page);
  return true;
}
}  // namespace

CPagerast::CPagerast() = default;
CPagerast& CPagerast::operator=(const CPagerast&) = default;

void CPagerast::AddListener(CPDFListener* listener) {
  if (!m_pListener) m_pListener = listener;
}
void CPagerast::AddDIBListener(CDIBListener* listener) {
  if (!m_pDIBListener) m_pDIBListener = listener;
}
void CPagerast::SetCallbackProg(CallbackProg callback) { m_pCallbackProg = callback; }
void CPagerast::SetCallbackhDIB(CallbackhDIB callback) { m_pCallbackhDIB = callback; }

int CPagerast::GetPDFPageCount(CPDFPageTreeNode* node) { return CountPages(node); }

int CPagerast::GetTotalPage(const char16_t* pdfPath) {
  if (!pdfPath) return 0;
  CPDFKeptDocument kept(Narrow(pdfPath));
  CPDFKeptFile* file = kept.File();
  if (!file) return 0;
  return KeptPageCount(*file);
}

int CPagerast::FindPage(CPDFPageTreeNode* node, int index, CPDF_Page** found, int* counter, CPDF_Page* page) {
  if (!node || !counter || !page || node->m_count.Value() < 1) return 0;
  DepthStep step;
  for (size_t i = 0; i < node->KidCount(); ++i) {
    CPDFPageTreeNode kid;
    const Kid what = ClassifyKid(node, i, kid);
    if (what == Kid::kPageAgain) continue;
    if (what == Kid::kPages) {
      if (!EnterKidNode(node, i)) return -1;
      const int r = FindPage(&kid, index, found, counter, page);
      if (r != 0) return r;
      continue;
    }
    // Pages before the one sought are checked but their contents not read.
    if (!node->LoadKidPage(i, *page, *counter == index)) return -1;
    if (*counter == index) {
      // The nodes of the walk end with it: what the page inherits from
      // them is taken over now, and the page keeps no parent pointer.
      TakeInherited(*page);
      if (found) *found = page;
      return 1;
    }
    ++*counter;
  }
  return 0;
}

int CPagerast::SavePDFPage(CPDFPageTreeNode* node, const char16_t* workFolder, const char16_t* pdfPath,
                           const char16_t* outputPath) {
  if (!node || NodeCount(node) <= 0) return 1;
  DepthStep step;
  const std::string output = Narrow(outputPath);
  for (size_t i = 0; i < node->KidCount(); ++i) {
    const int p = static_cast<int>(i) + 1;
    CPDFPageTreeNode kid;
    const Kid what = ClassifyKid(node, i, kid);
    if (what == Kid::kPageAgain) continue;
    if (m_pListener) m_pListener->OnProgress(0, 40, p);
    if (m_pCallbackProg) m_pCallbackProg(0, 40, p);
    if (what == Kid::kPages) {
      if (!EnterKidNode(node, i)) return 0;
      if (!SavePDFPage(&kid, workFolder, pdfPath, outputPath)) return 0;
    } else {
      CPDF_Page page;
      if (!node->LoadKidPage(i, page)) return 0;
      if (!ComposePage(m_pDIBListener, m_pCallbackhDIB, page, outputPath ? output.c_str() : nullptr, p - 1))
        return 0;
    }
    if (m_pListener && m_pListener->OnProgress(0, 100, p) == 0) return 1;
    if (m_pCallbackProg) m_pCallbackProg(0, 100, p);
  }
  return 1;
}

int CPagerast::ConvertToImage(const char16_t* pdfPath, const char16_t* outputPath, const char16_t* workFolder) {
  CPDF context;
  CPDFUtils& doc = context.Document();
  if (!workFolder || !doc.SetWorkFolder(Narrow(workFolder))) return 0;
  doc.Close();
  if (!pdfPath || !doc.Open(Narrow(pdfPath))) return 0;
  if (!HasInfo(doc)) return 0;
  int count;
  {
    ScopedWalk walk(doc);
    count = GetPDFPageCount(&doc.m_catalog.m_root);
  }
  if (count == 0) return 0;
  if (m_pListener) m_pListener->OnProgress(1, count, 0);
  if (m_pCallbackProg) m_pCallbackProg(1, count, 0);
  ScopedWalk walk(doc);
  return SavePDFPage(&doc.m_catalog.m_root, workFolder, pdfPath, outputPath);
}

// The file's parse is kept between calls (see page_by_page.h), and the
// work of its pages drawn one call at a time is carried from call to call
// in the document's charge: however the calls come, the pages it draws
// cost what one conversion of the document may cost, and a page past the
// bound is not drawn. A page it has drawn is drawn again uncharged.
int CPagerast::PDFGetDIB(const char16_t* pdfPath, int page) {
  if (!pdfPath) return 0;
  CPDFKeptDocument kept(Narrow(pdfPath));
  CPDFKeptFile* file = kept.File();
  if (!file) return 0;
  CPDFUtils& doc = file->doc;
  if (doc.WorkFolder().empty()) return 0;
  if (file->info < 0) file->info = file->Parsing([&] { return HasInfo(doc); }) ? 1 : 0;
  if (file->info == 0 || KeptPageCount(*file) == 0) return 0;
  CPDF_Page object;
  if (!FindKeptPage(*file, page - 1, object)) return 0;
  ChargeParsing(*file);
  if (PageDrawnUnderCharge(file->hash, page - 1)) {
    // The same bytes drawn the same way: the page's own work, as before.
    doc.m_workDone = 0;
    return ComposePage(m_pDIBListener, m_pCallbackhDIB, object, nullptr, page - 1) ? 1 : 0;
  }
  const int64_t charged = PageByPageCharge(file->hash);
  if (charged > doc.WorkBound()) return 0;
  doc.m_workDone = charged;
  const bool drawn = ComposePage(m_pDIBListener, m_pCallbackhDIB, object, nullptr, page - 1);
  AddPageByPageCharge(file->hash, doc.m_workDone - charged);
  if (drawn) MarkPageDrawn(file->hash, page - 1);
  return drawn ? 1 : 0;
}

std::u16string CPagerast::GetImageWorkFileName(const char16_t* folder, const char16_t* sourcePath, int page,
                                               const char16_t* suffix) {
  const std::string source = Narrow(sourcePath);
  const size_t slash = source.find_last_of("/\\");
  std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  std::string ext;
  const size_t point = name.rfind('.');
  if (point != std::string::npos) {
    ext = name.substr(point + 1);
    name.resize(point);
  }
  const std::string base = Narrow(folder) + "/IWF_" + name + "_" + ext + "_";
  int run = 0;
  for (;; ++run) {
    char pattern[32];
    std::snprintf(pattern, sizeof pattern, "%04d*", run);
    glob_t g{};
    const bool taken = glob((base + pattern).c_str(), GLOB_NOSORT, nullptr, &g) == 0 && g.gl_pathc > 0;
    globfree(&g);
    if (!taken) break;
  }
  char tail[32];
  std::snprintf(tail, sizeof tail, "%04d_%04d", page > 1 && run > 0 ? run - 1 : run, page);
  return platform::Utf8ToUtf16(base + tail) + (suffix ? std::u16string(suffix) : std::u16string());
}

// ---- flat functions ----
// No exception leaves them: one that meets a failed allocation (or any
// other exception) fails the call with 0, as every failure does. Each call
// works with a converter of its own, holding only the callbacks it was
// given, so that calls on several threads at once never see each other's.

namespace {
std::u16string Widen(const char* text) { return platform::Utf8ToUtf16(text); }
const char16_t* OrNull(const char* text, const std::u16string& wide) { return text ? wide.c_str() : nullptr; }

template <class Body>
int Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return 0;
  }
}
}  // namespace

int PagerastW(const char16_t* pdfPath, const char16_t* outputPath, const char16_t* workFolder, CallbackProg progress,
              CallbackhDIB receiver) {
  return Guarded([&] {
    CPagerast call;
    call.SetCallbackProg(progress);
    call.SetCallbackhDIB(receiver);
    return call.ConvertToImage(pdfPath, outputPath, workFolder);
  });
}

int Pagerast(const char* pdfPath, const char* outputPath, const char* workFolder, CallbackProg progress,
             CallbackhDIB receiver) {
  return Guarded([&] {
    const std::u16string p = pdfPath ? Widen(pdfPath) : u"", o = outputPath ? Widen(outputPath) : u"",
                         w = workFolder ? Widen(workFolder) : u"";
    return PagerastW(OrNull(pdfPath, p), OrNull(outputPath, o), OrNull(workFolder, w), progress, receiver);
  });
}

int GetTotalPageW(const char16_t* pdfPath) {
  return Guarded([&] { return CPagerast().GetTotalPage(pdfPath); });
}

int GetTotalPage(const char* pdfPath) {
  return Guarded([&] {
    const std::u16string p = pdfPath ? Widen(pdfPath) : u"";
    return GetTotalPageW(OrNull(pdfPath, p));
  });
}

int PDFGetDIBW(const char16_t* pdfPath, int page, CallbackhDIB receiver) {
  return Guarded([&] {
    CPagerast call;
    call.SetCallbackhDIB(receiver);
    return call.PDFGetDIB(pdfPath, page);
  });
}

int PDFGetDIB(const char* pdfPath, int page, CallbackhDIB receiver) {
  return Guarded([&] {
    const std::u16string p = pdfPath ? Widen(pdfPath) : u"";
    return PDFGetDIBW(OrNull(pdfPath, p), page, receiver);
  });
}
