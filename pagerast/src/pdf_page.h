// CPDF_Page: one page dictionary with its resources and content streams,
// and the compositor that draws the page's images onto one 24-bit canvas.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "page_tree.h"
#include "pdf_stream.h"
#include "wjimage/cdib.h"

class CDIBListener;
using CallbackhDIB = int (*)(int page, void* handle, int xres, int yres);

class CPDF_Page {
 public:
  // Without contents, the page dictionary is checked and read but its
  // content streams and thumbnail are not copied out (a page walked past).
  bool Load(const CPDFReference& ref, CPDFPageTreeNode* parent, bool withContents = true);
  void FreeContents() { m_contents.clear(); }

  CDIB m_image;  // receives each image in turn while the page is drawn
  CPDFDictionary m_dictionary;
  CPDFPageTreeNode* m_parent = nullptr;
  bool m_hasResources = false;
  CPDFResources m_resources;
  CPDFRect m_mediaBox;
  CPDFRect m_cropBox;
  std::vector<std::unique_ptr<CPDFStream>> m_contents;
  bool m_hasRotate = false;
  int32_t m_rotate = 0;
  CPDFStream m_thumbnail;
};

// Draws the loaded page and delivers it to the listener and the callback,
// or stores it as a TIFF file at the output path when neither is given.
bool ComposePage(CDIBListener* listener, CallbackhDIB callback, CPDF_Page& page, const char* outputPath,
                 int pageIndex);

// The largest canvas (in pixels) the compositor makes.
extern int64_t g_pagerastMaxCanvasPixels;
// The work one page may take: decoded content bytes, content tokens, and
// pixels decoded, scaled and combined (each Do costing at least
// kPagerastWorkPerDo). Beyond any of them the page fails.
extern int64_t g_pagerastMaxContentBytes;
extern int64_t g_pagerastMaxContentTokens;
extern int64_t g_pagerastMaxPageWork;
inline constexpr int64_t kPagerastWorkPerDo = 4096;
// Each content token and each content byte decoded cost the page this much.
inline constexpr int64_t kPagerastWorkPerToken = 64;
inline constexpr int64_t kPagerastWorkPerContentByte = 8;
// The work of all pages of one document together: twice a page's, and this
// much for each byte of the file (pages that share one heavy content
// stream or image cost the document each time they draw it).
extern int64_t g_pagerastDocumentWorkPerByte;
// Images decoded by the compositor since the library was loaded, and the
// pixels they were decoded to.
extern std::atomic<int64_t> g_pagerastImagesDecoded;
extern std::atomic<int64_t> g_pagerastPixelsDecoded;
