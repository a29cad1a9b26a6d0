// Byte readers of the PDF file syntax.
#include "pdf_file.h"

#include <sys/stat.h>

#include <vector>

#include "pdf_objects.h"

// Wraps one buffered stdio stream whose position the readers move, so the order of calls decides
// what is read next. Open has to succeed first; without a file the readers give false, EOF or an
// empty text. The line, word and token readers take bytes through Get and look one byte ahead with
// Peek, while ReadPrevLine works backwards by seeking.
bool CPDFFile::Open(const std::string& path) {
  Close();
  m_file = std::fopen(path.c_str(), "rb");
  if (!m_file) return false;
  struct stat st {};
  // Asking the open handle, not the path, ties length and identity to the file that will be read,
  // even if the path is replaced meanwhile. Folders, pipes and devices are refused.
  if (fstat(fileno(m_file), &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return false;
  }
  m_length = st.st_size;
  m_identity = CPDFFileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size,
                                st.st_mtim.tv_sec * int64_t{1000000000} + st.st_mtim.tv_nsec,
                                st.st_ctim.tv_sec * int64_t{1000000000} + st.st_ctim.tv_nsec};
  return true;
}

// May be called again when already closed. m_identity is left as it was, so Identity still
// describes the last file opened.
void CPDFFile::Close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  m_length = 0;
}

bool CPDFFile::Seek(int64_t offset, Origin origin) {
  if (!m_file) return false;
  return fseeko(m_file, static_cast<off_t>(offset), origin) == 0;
}

int64_t CPDFFile::GetPosition() const { return m_file ? static_cast<int64_t>(ftello(m_file)) : -1; }

bool CPDFFile::Read(void* buffer, size_t count, size_t* read) {
  *read = 0;
  if (!m_file) return false;
  *read = std::fread(buffer, 1, count, m_file);
  // A short read at the end of the file still returns true, so the caller has to compare *read
  // with count.
  return !std::ferror(m_file);
}

bool CPDFFile::AtEnd() { return Peek() == EOF; }

int CPDFFile::Get() { return m_file ? std::getc(m_file) : EOF; }

int CPDFFile::Peek() {
  if (!m_file) return EOF;
  int c = std::getc(m_file);
  if (c != EOF) std::ungetc(c, m_file);
  return c;
}

std::string CPDFFile::ReadLine(size_t maxBytes) {
  std::string line;
  // The limit is tested before each Get, so a line cut at maxBytes leaves the next byte unread for
  // the following call.
  for (int c = line.size() < maxBytes ? Get() : EOF; c != EOF; c = line.size() < maxBytes ? Get() : EOF) {
    if (c == '\r' || c == '\n') break;
    line += c == 0 ? ' ' : static_cast<char>(c);
  }
  return line;
}

// Scans back from the position over bytes that are not line ends and reads
// the line found; the position is left on the line end in front of it. When
// the byte just before the position is itself a line end, the result is
// empty and the position stays (just after that byte).
std::string CPDFFile::ReadPrevLine() {
  int64_t pos = GetPosition();
  if (pos <= 0) return std::string();
  if (!Seek(pos - 1, kBegin)) return std::string();
  int c = Get();
  if (c == '\r' || c == '\n') return std::string();
  // With "ab", LF, "cd" and the position at 5, start moves back to 3, "cd" is returned and the
  // position becomes 2, on the LF. The next call then returns "ab".
  int64_t start = pos - 1;
  while (start > 0) {
    if (!Seek(start - 1, kBegin)) return std::string();
    c = Get();
    if (c == '\r' || c == '\n') break;
    --start;
  }
  if (!Seek(start, kBegin)) return std::string();
  std::string line = ReadLine();
  Seek(start > 0 ? start - 1 : 0, kBegin);
  return line;
}

std::string CPDFFile::ReadWord() {
  std::string word;
  for (int c = Peek(); c != EOF; c = Peek()) {
    // Splits "trailer<<" after "trailer". At a leading "<" the word is empty and nothing is
    // consumed.
    if (c == '<') break;
    Get();
    if (IsWhitespaceChar(static_cast<unsigned char>(c))) break;
    word += static_cast<char>(c);
  }
  return word;
}

std::string CPDFFile::ReadToken() {
  std::string unit;
  // Closers still awaited, innermost last. While one is open, a line end is content; in "[1 [2]
  // 3]" the inner "]" only pops, and the last one empties the stack and ends the unit.
  std::vector<const char*> closers;
  bool bracket = true;
  for (int c = Get(); c != EOF; c = Get()) {
    if (closers.empty() && (c == '\r' || c == '\n')) {
      int d = Peek();
      if (d == '\r' || d == '\n') Get();
      return unit;
    }
    unit += c == 0 ? ' ' : static_cast<char>(c);
    if (!bracket) continue;
    if (closers.empty() && c != '<' && c != '(' && c != '[' && c != '/') {
      bracket = false;  // the unit now runs to the end of its line
      continue;
    }
    const bool inLiteral = !closers.empty() && closers.back()[0] == ')';
    if (!inLiteral) {
      if (c == '<') {
        int d = Get();
        if (d == EOF) return unit;
        unit += d == 0 ? ' ' : static_cast<char>(d);
        closers.push_back(d == '<' ? ">>" : ">");
      } else if (c == '[') {
        closers.push_back("]");
      } else if (c == '(') {
        closers.push_back(")");
      }
    }
    if (!closers.empty()) {
      const std::string_view top = closers.back();
      if (unit.size() >= top.size() + 1 && std::string_view(unit).substr(unit.size() - top.size()) == top) {
        closers.pop_back();
        if (closers.empty()) return unit;
      }
    }
  }
  return unit;
}
