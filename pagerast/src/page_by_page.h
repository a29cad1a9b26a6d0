// What a thread keeps between the calls that ask for a file's pages one at
// a time (GetTotalPage, then PDFGetDIB for each page): what was parsed of
// the last few files (cross-reference table, trailer, page tree, pages in
// order) and the running work charges of many documents.
//
// A kept parse serves a call only while the file is the one parsed: the
// same file, size and times, and where its times are too recent to tell a
// later change apart (or have changed), the same bytes, read again at the
// document's charge (past the bound of its readings the call fails). Anything else parses
// the file again. A charge belongs to the bytes of a document (copies of a
// file share it) and never starts again while it is kept: the pages it has
// not drawn yet, asked for in any order and from any of the copies, add
// their work to it, and the document's bound (CPDFUtils::WorkBound) holds
// over them. It remembers the pages it has drawn (a bit each): such a page
// asked for again is drawn again without being charged (it costs what it
// cost the first time, which the bound paid for), so that a document read
// again and again is drawn every time while a page the bound refused stays
// refused. The work of parsing a file (again) is charged too, in the units
// a page's work is counted in, so that no order of calls parses beyond the
// bound. A charge is a few bytes: far more documents' charges are kept
// than parses, so that files taken in turn do not start their charges
// again by pushing each other out.
//
// Everything here is the calling thread's own; a receiver that asks for a
// page of a file being drawn gets a parse of its own for that call.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "page_tree.h"
#include "pdf_document.h"
#include "pdf_page.h"

// One kept file.
struct CPDFKeptFile {
  std::string path;
  CPDFFileIdentity identity;  // as last found to hold the parsed bytes
  int64_t verifiedAt = 0;     // when it was (real time, nanoseconds)
  uint64_t hash = 0;          // of the parsed bytes
  CPDFUtils doc;
  int info = -1;   // whether the trailer names an Info dictionary; -1 not yet asked
  int count = -1;  // the page count; -1 not yet counted
  // The pages in the order the page walk meets them, each with the node it
  // hangs from (the nodes are kept here); false once the walk was made.
  struct Slot {
    CPDFReference ref;
    bool isRef = false;
    CPDFPageTreeNode* parent = nullptr;
  };
  bool indexed = false;
  std::deque<CPDFPageTreeNode> nodes;
  std::vector<Slot> pages;
  // Pages from the first found to load (without contents), and whether the
  // page after them failed to (the walk ends there).
  size_t sound = 0;
  bool unsound = false;
  bool busy = false;
  uint64_t lastUse = 0;
  // Object bodies read while parsing, counting and walking (what the kept
  // parse holds is some multiple of them), and what is kept in all.
  int64_t parsedBodies = 0;
  int64_t Bytes() const;
  // Parsing work not yet added to the document's charge (see ChargeParsing).
  int64_t parseWork = 0;
  // Runs a step that reads what is kept, counting the bodies it reads.
  template <typename Step>
  auto Parsing(Step&& step) {
    const int64_t before = doc.m_bodyBytes;
    auto result = step();
    parsedBodies += doc.m_bodyBytes - before;
    parseWork += kPagerastWorkPerContentByte * (doc.m_bodyBytes - before);
    return result;
  }
};

// Lends the calling thread the kept parse of the file for one call (or a
// fresh one, kept afterwards when it is not too large). File() is null
// when the file cannot be opened as a PDF document.
class CPDFKeptDocument {
 public:
  explicit CPDFKeptDocument(const std::string& path);
  ~CPDFKeptDocument();
  CPDFKeptDocument(const CPDFKeptDocument&) = delete;
  CPDFKeptDocument& operator=(const CPDFKeptDocument&) = delete;
  CPDFKeptFile* File() { return m_ok ? m_file.get() : nullptr; }

 private:
  std::shared_ptr<CPDFKeptFile> m_file;
  std::unique_ptr<CPDF> m_context;
  bool m_ok = false, m_keep = false;
};

// The work charged so far to a document, and a call's work added to it.
int64_t PageByPageCharge(uint64_t hash);
void AddPageByPageCharge(uint64_t hash, int64_t work);
// Charges reading the file again (to tell its bytes from the parse's);
// false, with nothing charged, where the readings so far and this one
// would pass the bound. The readings have the bound to themselves: the
// pages the document's charge draws stay those its conversion draws.
bool ChargeRereading(uint64_t hash, int64_t work, int64_t bound);
// The work of reading a byte of the file again: a byte copied.
inline constexpr int64_t kPagerastWorkPerHashedByte = 1;
// Whether the document's charge has drawn the page (0-based; a charge
// found becomes the most recent), and marks the page drawn.
bool PageDrawnUnderCharge(uint64_t hash, int page);
void MarkPageDrawn(uint64_t hash, int page);
// Adds the file's parsing work so far to its document's charge.
void ChargeParsing(CPDFKeptFile& file);

// Forgets what the calling thread keeps (tests start from nothing).
void ForgetKeptFiles();

// How much is kept: the parses of a few files within their bytes (a parse
// larger than that is not kept), and the charges of many documents within
// theirs (the pages a charge has drawn take a bit each).
inline constexpr size_t kKeptFiles = 16;
inline constexpr size_t kKeptCharges = size_t{1} << 16;
inline constexpr int64_t kKeptChargeBytes = int64_t{16} << 20;
extern int64_t g_pagerastKeptBytes;
// Files parsed for page-by-page calls since the library was loaded.
extern std::atomic<int64_t> g_pagerastDocumentsParsed;
