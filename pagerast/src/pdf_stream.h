// CPDFStream: a stream object. Its own key and value lists are the stream
// dictionary; the data lives in a work file in the thread document's work
// folder, which the object owns and deletes when it is destroyed.
#pragma once
#include <cstdint>
#include <string>

#include "pdf_objects.h"

// Filter codes of GetFilterCode.
inline constexpr int kFilterAsciiHex = 0;
inline constexpr int kFilterAscii85 = 1;
inline constexpr int kFilterLzw = 2;
inline constexpr int kFilterFlate = 3;
inline constexpr int kFilterRunLength = 4;
inline constexpr int kFilterFax = 5;
inline constexpr int kFilterDct = 6;
inline constexpr int kFilterOther = 0xFFFF;
int GetFilterCode(std::string_view name);

class CPDFStream : public CPDFDictionary {
 public:
  CPDFStream() = default;
  ~CPDFStream() override;
  CPDFStream(const CPDFStream&) = delete;
  CPDFStream& operator=(const CPDFStream&) = delete;

  // Parses the dictionary and copies Length bytes of data from the file
  // position into a new work file.
  bool Load(const std::string& body, int64_t dataPosition);
  const std::string& GetWorkFileName() const { return m_workFile; }
  // Runs the filter chain. The data a Flate filter gives (its predictor
  // undone) is cut at `limit` bytes, and m_overLimit tells that it was.
  bool Decode(uint64_t limit = kNoDecodeLimit);
  // Inflates the work file in place; parms are the filter's parameters
  // (null: none).
  bool Inflate(uint64_t limit = kNoDecodeLimit, const CPDFDictionary* parms = nullptr);
  static constexpr uint64_t kNoDecodeLimit = UINT64_MAX;

  CPDFArray m_filters;            // filter names with their "/"
  int m_decodeParmsKind = 0;      // 0 none, 1 array, 2 dictionary
  CPDFArray m_decodeParmsArray;
  CPDFDictionary m_decodeParms;
  // Set by Decode: the data passed the limit, or a filter's parameters ask
  // for what the decoder cannot do (a predictor it cannot undo).
  bool m_overLimit = false;
  bool m_unsupported = false;
  // The work loading and decoding took, whether or not they succeeded:
  // bytes copied from the file, and eight for every byte inflated (a byte
  // of one-bit samples is eight pixels).
  int64_t m_work = 0;
  // The stream's bytes as stored in the file (set by Load), and whether
  // Decode inflated them: data that came out of Flate is worth no more
  // than the bytes it was packed in.
  int64_t m_storedBytes = 0;
  bool m_inflated = false;

 protected:
  void DeleteWorkFile();
  std::string m_workFile;
};
