// CPDFFile: the PDF file read byte by byte through a buffered stdio stream,
// with the line, word and token readers of the file syntax. Operations
// report file errors by returning false or an empty text.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// What tells one file's contents from another's: the file, its size and
// the times of its last change.
struct CPDFFileIdentity {
  uint64_t device = 0, inode = 0;
  int64_t size = 0, modified = 0, changed = 0;  // times in nanoseconds
  bool operator==(const CPDFFileIdentity&) const = default;
};

class CPDFFile {
 public:
  enum Origin { kBegin = SEEK_SET, kCurrent = SEEK_CUR, kEnd = SEEK_END };
  CPDFFile() = default;
  ~CPDFFile() { Close(); }
  CPDFFile(const CPDFFile&) = delete;
  CPDFFile& operator=(const CPDFFile&) = delete;

  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_file != nullptr; }
  bool Seek(int64_t offset, Origin origin);
  int64_t GetPosition() const;
  int64_t GetLength() const { return m_length; }
  const CPDFFileIdentity& Identity() const { return m_identity; }
  bool Read(void* buffer, size_t count, size_t* read);
  // One line; CR or LF ends it and is consumed (not the other half of a
  // CR LF pair). A NUL byte reads as a space.
  std::string ReadLine(size_t maxBytes = static_cast<size_t>(-1));
  // The line in front of the position; see the .cpp for the position rule.
  std::string ReadPrevLine();
  // Non-whitespace bytes; a whitespace byte ends the word and is consumed,
  // a "<" ends it unread.
  std::string ReadWord();
  // One lexical unit of an object body or content stream.
  std::string ReadToken();
  bool AtEnd();

 private:
  int Get();
  int Peek();
  FILE* m_file = nullptr;
  int64_t m_length = 0;
  CPDFFileIdentity m_identity;
};
