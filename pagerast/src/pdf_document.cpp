// Opening a PDF file through its cross-reference sections, reading indirect
// objects, work files and the per-thread document.
#include "pdf_document.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <strings.h>

#include "pdf_page.h"
#include "pdf_stream.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/stale_files.h"

namespace {
thread_local CPDFUtils* t_document = nullptr;

bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

uint64_t IndexKey(int32_t number, int32_t generation) {
  return static_cast<uint64_t>(static_cast<uint32_t>(number)) << 32 | static_cast<uint32_t>(generation);
}

// The line at an object's offset is a short header; a longer read is cut.
constexpr size_t kHeaderLineLimit = 256;

// Some writers miscount the bytes of the data they pass through (tiff2pdf
// adds an uncounted end marker to each JPEG stream), so the offsets after
// such a stream fall a few bytes short. A header that is not at its offset
// is looked for this far after it.
constexpr size_t kOffsetSlack = 1024;

std::string HeaderText(int32_t number, int32_t generation) {
  return std::to_string(number) + " " + std::to_string(generation) + " obj";
}

// The offset of the first `word` within the slack after `offset` that
// stands between whitespace (or the window's start); -1 when there is none.
int64_t FindAfter(CPDFFile& file, int64_t offset, const std::string& word) {
  if (offset < 0 || !file.Seek(offset, CPDFFile::kBegin)) return -1;
  std::string window(kOffsetSlack + word.size() + 1, '\0');
  size_t got = 0;
  if (!file.Read(window.data(), window.size(), &got)) return -1;
  window.resize(got);
  for (size_t at = window.find(word); at != std::string::npos && at <= kOffsetSlack; at = window.find(word, at + 1)) {
    const bool starts = at == 0 || IsWhitespaceChar(static_cast<unsigned char>(window[at - 1]));
    const bool ends = at + word.size() < window.size() &&
                      IsWhitespaceChar(static_cast<unsigned char>(window[at + word.size()]));
    if (starts && ends) return offset + static_cast<int64_t>(at);
  }
  return -1;
}
}  // namespace

// ---- cross-reference sections ----

bool CPDFXRef::Read(CPDFFile& file, int64_t offset, int64_t& trailerPos) {
  if (offset < 0 || offset >= file.GetLength() || !file.Seek(offset, CPDFFile::kBegin)) return false;
  if (file.ReadLine(16) != "xref") {
    offset = FindAfter(file, offset, "xref");
    if (offset < 0 || !file.Seek(offset, CPDFFile::kBegin) || file.ReadLine(16) != "xref") return false;
  }
  const size_t firstNew = m_entries.size();
  bool headerDue = true;
  int32_t first = 0;
  int64_t count = 0, index = 0;
  std::vector<std::string> tokens;
  for (;;) {
    if (file.AtEnd()) return false;
    const int64_t lineStart = file.GetPosition();
    std::string line = file.ReadLine();
    if (TrimText(line).empty()) continue;
    if (EqualsNoCase(line, "trailer")) {
      trailerPos = file.GetPosition();
      break;
    }
    // "trailer << ... >>" on one line, as many writers put it: the
    // dictionary starts after the keyword.
    if (line.size() > 7 && strncasecmp(line.c_str(), "trailer", 7) == 0 &&
        IsWhitespaceChar(static_cast<unsigned char>(line[7]))) {
      trailerPos = lineStart + 7;
      break;
    }
    SplitTokens(line, tokens);
    if (headerDue) {
      if (tokens.size() < 2) return false;
      first = ToInt32(tokens[0]);
      count = ToInt64(tokens[1]);
      index = 0;
      headerDue = count <= 0;
      continue;
    }
    if (tokens.size() < 3) return false;
    _XREF e;
    e.number = static_cast<int32_t>(first + index);
    e.offset = ToInt64(tokens[0]);
    e.generation = ToInt32(tokens[1]);
    e.inUse = EqualsNoCase(tokens[2], "f") ? 0 : 1;
    m_entries.push_back(e);
    if (++index >= count) headerDue = true;
  }
  // Resolve the new entries by the object header found at their offset.
  std::set<int64_t> recorded;
  for (size_t i = firstNew; i < m_entries.size(); ++i) recorded.insert(m_entries[i].offset);
  for (size_t i = firstNew; i < m_entries.size(); ++i) {
    _XREF& e = m_entries[i];
    if (e.number == 0 || !e.inUse) continue;
    if (e.offset <= 0 || e.offset >= file.GetLength() || !file.Seek(e.offset, CPDFFile::kBegin)) continue;
    std::string line = file.ReadLine(kHeaderLineLimit);
    SplitTokens(line, tokens);
    const bool header = tokens.size() >= 3 && tokens[2] == "obj" && IsNumberText(tokens[0]);
    if (!header || ToInt32(tokens[0]) != e.number) {
      // Not the entry's own header: it may be a few bytes on. Where another
      // object's header is at the offset, one at an offset of the table is
      // not taken (the table's numbering is off, not its offsets).
      const int64_t moved = FindAfter(file, e.offset, HeaderText(e.number, e.generation));
      if (moved >= 0 && (!header || !recorded.count(moved)) && file.Seek(moved, CPDFFile::kBegin)) {
        line = file.ReadLine(kHeaderLineLimit);
        SplitTokens(line, tokens);
        e.offset = moved;
      }
    }
    if (TrimText(line).empty()) continue;
    if (tokens.size() < 2) return false;
    e.numberFound = ToInt32(tokens[0]);
    e.generationFound = ToInt32(tokens[1]);
    e.resolved = true;
    m_index.emplace(IndexKey(e.numberFound, e.generationFound), e.offset);  // the newest entry wins
  }
  return true;
}

int64_t CPDFXRef::Find(int32_t number, int32_t generation) const {
  auto it = m_index.find(IndexKey(number, generation));
  return it == m_index.end() ? 0 : it->second;
}

// ---- the document ----

bool CPDFUtils::FindStartXRef(int64_t& offset) {
  offset = 0;
  // The last 1024 bytes, or the whole of a shorter file (a one-page PDF
  // can take less).
  const int64_t length = m_file.GetLength();
  const int64_t size = std::min<int64_t>(length, 1024);
  if (size < 5 || !m_file.Seek(length - size, CPDFFile::kBegin)) return false;
  char window[1024];
  size_t got = 0;
  if (!m_file.Read(window, static_cast<size_t>(size), &got) || got != static_cast<size_t>(size)) return false;
  // The last marker ends the newest revision (an update shorter than the
  // window puts its marker after the one before it).
  int64_t match = -1;
  for (int64_t i = size - 5; i >= 0; --i)
    if (std::memcmp(window + i, "%%EOF", 5) == 0) {
      match = i;
      break;
    }
  if (match <= 0) return false;
  if (!m_file.Seek(length - size + match, CPDFFile::kBegin)) return false;
  // Lines backwards: the first non-empty one is the offset, then up to
  // "startxref".
  bool haveOffset = false;
  for (;;) {
    const int64_t pos = m_file.GetPosition();
    if (pos <= 0) return false;
    std::string line = m_file.ReadPrevLine();
    if (line.empty()) {
      if (!m_file.Seek(m_file.GetPosition() - 1, CPDFFile::kBegin)) return false;
      continue;
    }
    if (!haveOffset) {
      offset = ToInt64(TrimText(line));
      haveOffset = true;
    } else if (line == "startxref") {
      return true;
    }
  }
}

bool CPDFUtils::ReadTrailer(int64_t position, CPDFDictionary& trailer) {
  trailer.Clear();
  if (!m_file.Seek(position, CPDFFile::kBegin)) return false;
  std::string text;
  for (;;) {
    if (m_file.AtEnd()) return false;
    std::string line = m_file.ReadLine();
    if (EqualsNoCase(line, "startxref")) break;
    text += line;
  }
  return trailer.Parse(TrimText(text));
}

int64_t CPDFUtils::WorkBound() const {
  const int64_t bytes = m_file.GetLength();
  const int64_t perByte = std::max<int64_t>(g_pagerastDocumentWorkPerByte, 0);
  if (bytes > 0 && perByte > (INT64_MAX / 4) / bytes) return INT64_MAX / 2;
  return 2 * g_pagerastMaxPageWork + perByte * std::max<int64_t>(bytes, 0);
}

bool CPDFUtils::Open(const std::string& path) {
  if (m_file.IsOpen()) Close();
  m_opened = false;
  m_workDone = 0;
  if (m_workFolder.empty()) return false;
  if (!m_file.Open(path)) return false;
  if (m_file.ReadLine(1024).rfind("%PDF-", 0) != 0) return false;
  int64_t offset = 0;
  if (!FindStartXRef(offset) || offset == 0) return false;
  std::set<int64_t> visited{offset};
  int64_t trailerPos = 0;
  if (!m_xref.Read(m_file, offset, trailerPos) || !ReadTrailer(trailerPos, m_trailer)) return false;
  CPDFDictionary latest = m_trailer;
  CPDFNumeric prev;
  while (latest.GetNumeric("Prev", prev)) {
    const int64_t older = TruncToInt64(prev.Value());
    if (!visited.insert(older).second) return false;  // a loop in the chain
    CPDFDictionary scratch;
    if (!m_xref.Read(m_file, older, trailerPos) || !ReadTrailer(trailerPos, scratch)) return false;
    latest = scratch;
  }
  if (!m_catalog.Load(m_trailer)) return false;
  m_opened = true;
  return true;
}

void CPDFUtils::Close() {
  if (!m_file.IsOpen()) return;
  m_file.Close();
  m_trailer.Clear();
  m_xref.Clear();
  m_haveLast = false;
  m_lastBody.clear();
  m_opened = false;
}

void CPDFUtils::Detach() {
  m_file.Close();
  m_haveLast = false;
  m_lastBody.clear();
}

bool CPDFUtils::Reattach(const std::string& path) {
  Detach();
  return m_opened && m_file.Open(path);
}

bool CPDFUtils::ReadObject(const CPDFReference& ref, std::string& body) {
  body.clear();
  if (m_haveLast && !(m_lastRef < ref) && !(ref < m_lastRef)) {
    body = m_lastBody;
    return true;
  }
  const int64_t offset = m_xref.Find(ref.Number(), ref.Generation());
  if (offset == 0) return false;
  auto headerAt = [this](int64_t at) {
    if (at < 0 || !m_file.Seek(at, CPDFFile::kBegin)) return false;
    const std::string number = m_file.ReadWord();
    const std::string generation = m_file.ReadWord();
    const std::string keyword = m_file.ReadWord();
    return IsNumberText(number) && IsNumberText(generation) && keyword == "obj";
  };
  if (!headerAt(offset) &&
      !headerAt(FindAfter(m_file, offset, HeaderText(ref.Number(), ref.Generation()))))
    return false;
  std::string text;
  bool stream = false;
  for (;;) {
    std::string unit = m_file.ReadToken();
    if (unit == "endobj") break;
    if (unit == "stream" || unit == " stream") {
      stream = true;
      break;
    }
    if (m_file.AtEnd()) return false;  // the file ended inside the object
    text += ' ';
    text += unit;
  }
  body = TrimText(text);
  m_bodyBytes += static_cast<int64_t>(body.size());
  m_haveLast = !stream;
  if (m_haveLast) {
    m_lastRef = ref;
    m_lastBody = body;
  }
  return true;
}

bool CPDFUtils::ReadDictionaryObject(const CPDFReference& ref, CPDFDictionary& dict) {
  std::string body;
  return ReadObject(ref, body) && dict.Parse(body);
}

bool CPDFUtils::ReadStreamObject(const CPDFReference& ref, CPDFStream& stream) {
  std::string body;
  if (!ReadObject(ref, body)) return false;
  return stream.Load(body, m_file.GetPosition());
}

bool CPDFUtils::ReadNumberObject(const CPDFReference& ref, CPDFNumeric& number) {
  std::string body;
  if (!ReadObject(ref, body) || body.empty()) return false;
  return number.Parse(body);
}

std::string CPDFUtils::MakeWorkFileName(const std::string& prefix, const std::string& extension) {
  if (m_workFolder.empty()) return std::string();
  char tid[16];
  std::snprintf(tid, sizeof tid, "%04X", static_cast<unsigned>(syscall(SYS_gettid)));
  std::string path;
  const int fd = platform::CreateUniqueFile(m_workFolder, tid + prefix, extension, &path);
  if (fd < 0) return std::string();
  close(fd);
  return path;
}

bool CPDFUtils::SetWorkFolder(const std::string& folder) {
  if (folder.empty() || !platform::FolderExists(folder)) return false;
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  m_workFolder = f;
  return true;
}

bool CPDFUtils::SetTempWorkFolder() {
  m_workFolder.clear();
  // The process's own folder, so that what a killed process leaves goes
  // with the next process's first page.
  const std::string temp = platform::ProcessTempFolder(kPagerastWorkPrefix);
  if (temp.empty()) return false;
  char resolved[4096];
  if (!realpath(temp.c_str(), resolved)) return false;
  return SetWorkFolder(resolved);
}

CPDFUtils* GetThreadDocument() { return t_document; }

CPDF::CPDF() : m_document(new CPDFUtils), m_previous(t_document) {
  t_document = m_document;
  m_document->SetTempWorkFolder();
}

CPDF::CPDF(CPDFUtils& kept) : m_document(&kept), m_previous(t_document), m_owned(false) {
  t_document = m_document;
  m_document->SetTempWorkFolder();
}

CPDF::~CPDF() {
  t_document = m_previous;
  if (!m_owned) {
    m_document->Detach();
    return;
  }
  m_document->Close();
  delete m_document;
}
