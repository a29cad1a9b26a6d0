// The open document of one thread: the file, its cross-reference table and
// trailer, the catalog and the work folder in which work files are made.
// A CPDF on the stack of each exported operation gives the calling thread a
// fresh document and discards it when the operation returns, or lends it a
// document kept from an earlier call on the same file (page_by_page.h).
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "page_tree.h"
#include "pdf_file.h"
#include "pdf_objects.h"

class CPDFStream;

// The prefix of the process's own folder of work files made for calls that
// name no work folder.
inline constexpr char kPagerastWorkPrefix[] = "pagerast-";

struct _XREF {
  int32_t number = 0;       // first number of the subsection plus the index
  int32_t numberFound = 0;  // read at the offset (0 until resolved)
  int32_t generationFound = 0;
  int64_t offset = 0;
  int32_t generation = 0;
  int32_t inUse = 0;
  bool resolved = false;
};

class CPDFXRef {
 public:
  // Reads the section at the offset; trailerPos is the position after the
  // "trailer" line.
  bool Read(CPDFFile& file, int64_t offset, int64_t& trailerPos);
  // Offset of the newest entry whose found number and generation match; 0
  // when there is none.
  int64_t Find(int32_t number, int32_t generation) const;
  void Clear() {
    m_entries.clear();
    m_index.clear();
  }
  size_t GetSize() const { return m_entries.size(); }

 private:
  std::vector<_XREF> m_entries;
  std::unordered_map<uint64_t, int64_t> m_index;
};

class CPDFUtils {
 public:
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_opened; }
  bool ReadObject(const CPDFReference& ref, std::string& body);
  bool ReadDictionaryObject(const CPDFReference& ref, CPDFDictionary& dict);
  bool ReadStreamObject(const CPDFReference& ref, CPDFStream& stream);
  bool ReadNumberObject(const CPDFReference& ref, CPDFNumeric& number);
  // Creates a new, empty private work file and returns its path; empty on
  // failure.
  std::string MakeWorkFileName(const std::string& prefix, const std::string& extension);
  bool SetWorkFolder(const std::string& folder);
  // The process's own folder of the private temporary folder (see
  // platform::ProcessTempFolder, whose prefix is kPagerastWorkPrefix).
  bool SetTempWorkFolder();
  // Closes the file but keeps what was parsed of it, for a later call on
  // the same file; Reattach opens the file again under that parse (the
  // caller has made sure it is the same file).
  void Detach();
  bool Reattach(const std::string& path);
  const std::string& WorkFolder() const { return m_workFolder; }
  // The work the document's pages have done since it was opened, and what
  // they may do in all (see g_pagerastDocumentWorkPerByte).
  int64_t m_workDone = 0;
  int64_t WorkBound() const;
  // The bytes of the object bodies read since the document was made (a
  // measure of what its parse holds).
  int64_t m_bodyBytes = 0;

  CPDFFile m_file;
  CPDFXRef m_xref;
  CPDFDictionary m_trailer;
  CPDFDocumentCatalog m_catalog;

 private:
  bool FindStartXRef(int64_t& offset);
  bool ReadTrailer(int64_t position, CPDFDictionary& trailer);
  std::string m_workFolder;
  bool m_opened = false;
  // The last object read that is not a stream: the page-tree walks read a
  // page first as a possible node, then as the page.
  bool m_haveLast = false;
  CPDFReference m_lastRef;
  std::string m_lastBody;
};

// The calling thread's document, or null outside an exported operation.
CPDFUtils* GetThreadDocument();

class CPDF {
 public:
  CPDF();
  // Lends the thread a kept document for the call: its work folder is set
  // anew, and its file is detached (not closed) at the end.
  explicit CPDF(CPDFUtils& kept);
  ~CPDF();
  CPDF(const CPDF&) = delete;
  CPDF& operator=(const CPDF&) = delete;
  CPDFUtils& Document() { return *m_document; }

 private:
  CPDFUtils* m_document;
  CPDFUtils* m_previous;
  bool m_owned = true;
};
