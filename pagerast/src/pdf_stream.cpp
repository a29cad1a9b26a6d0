// Stream loading into work files and the filter chain decoder (Flate data
// is inflated with zlib; fax and JPEG data stay for the image step).
#include "pdf_stream.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

#include "pdf_document.h"
#include "platform/files.h"
#include "predictor.h"
#include "work_files.h"

int GetFilterCode(std::string_view name) {
  static const struct {
    const char* full;
    const char* abbreviation;
  } kFilters[] = {{"ASCIIHexDecode", "AHx"}, {"ASCII85Decode", "A85"},   {"LZWDecode", "LZW"},
                  {"FlateDecode", "Fl"},     {"RunLengthDecode", "RL"}, {"CCITTFaxDecode", "CCF"},
                  {"DCTDecode", "DCT"}};
  for (int i = 0; i < 7; ++i)
    if (name == kFilters[i].full || name == kFilters[i].abbreviation) return i;
  return kFilterOther;
}

CPDFStream::~CPDFStream() { DeleteWorkFile(); }

void CPDFStream::DeleteWorkFile() {
  if (!m_workFile.empty()) unlink(m_workFile.c_str());
  m_workFile.clear();
}

bool CPDFStream::Load(const std::string& body, int64_t dataPosition) {
  m_decodeParmsKind = 0;
  m_work = m_storedBytes = 0;
  m_inflated = false;
  m_filters.Clear();
  DeleteWorkFile();
  CPDFUtils* doc = GetThreadDocument();
  if (!doc || !doc->m_file.IsOpen()) return false;
  if (!Parse(body)) return false;
  // Length: a direct number or a reference to a number object.
  CPDFNumeric length;
  CPDFReference lengthRef;
  if (GetReference("Length", lengthRef)) {
    if (!doc->ReadNumberObject(lengthRef, length)) return false;
  } else if (!GetNumeric("Length", length)) {
    return false;
  }
  int64_t remaining = TruncToInt64(length.Value());
  if (remaining < 0) return false;
  CPDFArray filters;
  CPDFName filter;
  if (GetArray("Filter", filters)) {
    m_filters = filters;
  } else if (GetName("Filter", filter)) {
    m_filters.Add(filter.ToText());
  }
  if (m_filters.GetSize() > 0) {
    if (GetArray("DecodeParms", m_decodeParmsArray)) m_decodeParmsKind = 1;
    else if (GetDictionary("DecodeParms", m_decodeParms)) m_decodeParmsKind = 2;
  }
  m_workFile = doc->MakeWorkFileName("stream", ".strm");
  if (m_workFile.empty()) return false;
  WorkFileWriter out;
  if (!out.Open(m_workFile)) return false;
  if (!doc->m_file.Seek(dataPosition, CPDFFile::kBegin)) return false;
  // Length may claim more than the file holds: the copy stops at its end.
  char buffer[4096];
  while (remaining > 0) {
    size_t got = 0;
    const size_t want = remaining < static_cast<int64_t>(sizeof buffer) ? static_cast<size_t>(remaining) : sizeof buffer;
    if (!doc->m_file.Read(buffer, want, &got)) return false;
    if (got == 0) break;
    if (!out.Write(buffer, got)) return false;
    remaining -= static_cast<int64_t>(got);
    m_work += static_cast<int64_t>(got);
  }
  m_storedBytes = m_work;
  return out.Close();
}

bool CPDFStream::Decode(uint64_t limit) {
  m_overLimit = m_unsupported = m_inflated = false;
  if (m_workFile.empty() || !platform::FileExists(m_workFile)) return false;
  for (size_t i = 0; i < m_filters.GetSize(); ++i) {
    CPDFName name;
    if (!name.Parse(m_filters.GetAt(i))) return false;
    switch (GetFilterCode(name.GetText())) {
      case kFilterFlate: {
        // The filter's parameters: the dictionary, or its element of the array.
        CPDFDictionary element;
        const CPDFDictionary* parms = nullptr;
        if (m_decodeParmsKind == 2) parms = &m_decodeParms;
        else if (m_decodeParmsKind == 1 && element.Parse(m_decodeParmsArray.GetAt(i))) parms = &element;
        if (!Inflate(limit, parms)) return false;
        m_inflated = true;
        break;
      }
      case kFilterFax:
      case kFilterDct:
      case kFilterOther:
        break;
      default:
        return false;
    }
  }
  return true;
}

// Inflates the work file into a new file beside it, which then takes the
// work file's place. Data cut short keeps what was inflated, and so does
// data past the limit (cut there, m_overLimit set); corrupt data and a
// predictor that cannot be undone fail and leave the work file as it was.
bool CPDFStream::Inflate(uint64_t limit, const CPDFDictionary* parms) {
  if (m_workFile.empty() || !platform::FileExists(m_workFile)) return false;
  CPDFPredictor predictor;
  if (!predictor.Setup(parms)) {
    m_unsupported = true;
    return false;
  }
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
  const size_t slash = m_workFile.rfind('/');
  std::string outPath;
  const int fd = platform::CreateUniqueFile(m_workFile.substr(0, slash), "inflate", ".strm", &outPath);
  if (fd < 0) return false;
  WorkFileWriter out;
  out.Adopt(fd);
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(m_workFile.c_str(), "rb"), std::fclose);
  bool ok = in != nullptr;
  unsigned char inBuf[4096], outBuf[4096];
  z.next_out = outBuf;
  z.avail_out = sizeof outBuf;
  uint64_t written = 0;
  // The inflated bytes go out through the predictor (when there is one),
  // counted against the limit.
  auto emit = [&](const unsigned char* data, size_t size) {
    if (size > limit - written) {
      // Data past the limit: what fits is kept and inflating stops.
      m_overLimit = true;
      out.Write(data, static_cast<size_t>(limit - written));
      m_work += 8 * static_cast<int64_t>(limit - written);
      return false;
    }
    written += size;
    m_work += 8 * static_cast<int64_t>(size);
    return out.Write(data, size);
  };
  auto flush = [&](size_t size) {
    return predictor.Active() ? predictor.Feed(outBuf, size, emit) : emit(outBuf, size);
  };
  while (ok) {
    if (z.avail_in == 0) {
      const size_t got = std::fread(inBuf, 1, sizeof inBuf, in.get());
      if (std::ferror(in.get())) {
        ok = false;
        break;
      }
      if (got == 0) break;  // data cut short: keep what came out
      z.next_in = inBuf;
      z.avail_in = static_cast<uInt>(got);
    }
    const int r = inflate(&z, Z_NO_FLUSH);
    if (r == Z_STREAM_END) break;
    if (r != Z_OK) {
      ok = false;
      break;
    }
    if (z.avail_out == 0) {
      ok = flush(sizeof outBuf);
      z.next_out = outBuf;
      z.avail_out = sizeof outBuf;
    }
  }
  if (ok) ok = flush(sizeof outBuf - z.avail_out);
  if (m_overLimit) ok = true;  // cut at the limit (a failed write still fails the close)
  ok = out.Close() && ok;
  in.reset();
  if (!ok || std::rename(outPath.c_str(), m_workFile.c_str()) != 0) {
    unlink(outPath.c_str());
    return false;
  }
  return true;
}
