// Image XObjects: acceptance, kind, and the TIFF and BMP files written.
#include "xobject_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "work_files.h"

int64_t g_pagerastMaxImagePixels = int64_t{1} << 28;

namespace {
void Put16(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
using File = std::unique_ptr<FILE, int (*)(FILE*)>;
File OpenRead(const std::string& path) { return File(std::fopen(path.c_str(), "rb"), std::fclose); }
}  // namespace

// Records the size of the image file about to be written; false when it
// is beyond the image library's sides or the pixels allowed.
bool CPDFXObjectImage::SizeAllowed(int64_t w, int64_t h) {
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || w * h > m_maxPixels) return false;
  m_filePixels = w * h;
  m_fileWidth = static_cast<int>(w);
  m_fileHeight = static_cast<int>(h);
  return true;
}

bool CPDFXObjectImage::DecodeInverted() const {
  CPDFNumeric first;
  return m_decode.GetSize() > 0 && first.Parse(m_decode.GetAt(0)) && TruncToInt(first.Value()) != 0;
}

bool CPDFXObjectImage::IsImageMask() const {
  std::string v;
  return GetValue("ImageMask", v) && v == "true";
}

bool CPDFXObjectImage::Load(const std::string& body, int64_t dataPosition) {
  m_kind = kImageRaw;
  m_colorSpace = 0;
  m_bitsPerComponent = 1;
  m_decode.Clear();
  m_blackIs1 = false;
  m_faxCompression = 3;
  m_t4Options = 0;
  if (!CPDFStream::Load(body, dataPosition)) return false;
  CPDFName name;
  std::string value;
  if (GetValue("Type", value) && (!GetName("Type", name) || !name.Equals("XObject"))) return false;
  if (!GetName("Subtype", name) || !name.Equals("Image")) return false;
  CPDFNumeric width, height, bits;
  if (!GetNumeric("Width", width) || !GetNumeric("Height", height)) return false;
  m_width = width.Value();
  m_height = height.Value();
  if (!IsImageMask()) {
    // A calibrated space ([/CalGray <<...>>], [/CalRGB <<...>>], as tiff2pdf
    // writes for images with a white point) is taken as its device space.
    CPDFArray space;
    if (!GetName("ColorSpace", name) &&
        !(GetArray("ColorSpace", space) && space.GetSize() == 2 && name.Parse(space.GetAt(0))))
      return false;
    if (name.Equals("DeviceGray") || (space.GetSize() && name.Equals("CalGray"))) m_colorSpace = 0;
    else if (name.Equals("DeviceRGB") || (space.GetSize() && name.Equals("CalRGB"))) m_colorSpace = 1;
    else return false;
    if (!GetNumeric("BitsPerComponent", bits)) return false;
    m_bitsPerComponent = TruncToInt(bits.Value());
  }
  GetArray("Decode", m_decode);
  // Raw samples of more than one bit are never written (WriteImageFile
  // refuses them): they are not inflated either.
  bool coded = false;
  for (size_t i = 0; i < m_filters.GetSize(); ++i) {
    CPDFName filter;
    const int code = filter.Parse(m_filters.GetAt(i)) ? GetFilterCode(filter.GetText()) : kFilterOther;
    coded = coded || code == kFilterFax || code == kFilterDct;
  }
  if (!coded && m_bitsPerComponent != 1) return true;
  if (!Decode(std::min<uint64_t>(DataLimit(), static_cast<uint64_t>(std::max<int64_t>(m_workLeft, 0) / 8))))
    return false;
  for (size_t i = 0; i < m_filters.GetSize(); ++i) {
    CPDFName filter;
    if (!filter.Parse(m_filters.GetAt(i))) continue;
    const int code = GetFilterCode(filter.GetText());
    if (code == kFilterFax) {
      m_kind = kImageFaxG3;
      // The parameters are an inline dictionary, or an array that gives
      // each filter of the Filter array its own.
      CPDFDictionary parms;
      CPDFArray parmsList;
      CPDFNumeric k;
      const bool haveParms = GetDictionary("DecodeParms", parms) ||
                             (GetArray("DecodeParms", parmsList) && parms.Parse(parmsList.GetAt(i)));
      if (haveParms && parms.GetNumeric("K", k)) {
        if (k.Value() < 0) m_kind = kImageFaxG4;
        else if (k.Value() > 0) m_kind = kImageFaxG32D;
      }
      auto flag = [&](const char* key) {
        std::string v;
        return haveParms && parms.GetValue(key, v) && v == "true";
      };
      m_blackIs1 = flag("BlackIs1");
      // Rows that start on a byte boundary: one-dimensional rows without
      // EOLs are modified Huffman rows; with EOLs it is T.4's fill bits
      // before each EOL; group 4 rows so aligned the image library cannot
      // read, and the page fails rather than showing them wrong.
      const bool aligned = flag("EncodedByteAlign"), endOfLine = flag("EndOfLine");
      m_faxCompression = m_kind == kImageFaxG4 ? 4 : 3;
      m_t4Options = m_kind == kImageFaxG32D ? 1 : 0;
      if (aligned && m_kind == kImageFaxG4) m_unsupported = true;
      else if (aligned && m_kind == kImageFaxG3 && !endOfLine) m_faxCompression = 2;
      else if (aligned) m_t4Options |= 4;
    } else if (code == kFilterDct) {
      m_kind = kImageJpeg;
    }
  }
  return !m_unsupported;
}

// The most data an image's samples need: its rows of packed samples. Data
// still coded (fax or JPEG after Flate) may take a few times that.
uint64_t CPDFXObjectImage::DataLimit() const {
  const int64_t w = TruncToInt64(m_width), h = TruncToInt64(m_height);
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return 0;
  const uint64_t colors = m_colorSpace == 1 ? 3 : 1;
  const uint64_t bits = m_bitsPerComponent >= 1 && m_bitsPerComponent <= 16 ? m_bitsPerComponent : 16;
  const uint64_t samples = static_cast<uint64_t>(h) * ((static_cast<uint64_t>(w) * colors * bits + 7) / 8);
  for (size_t i = 0; i < m_filters.GetSize(); ++i) {
    CPDFName filter;
    const int code = filter.Parse(m_filters.GetAt(i)) ? GetFilterCode(filter.GetText()) : kFilterOther;
    if (code == kFilterFax || code == kFilterDct) return 4 * samples + (1u << 20);
  }
  return samples;
}

bool CPDFXObjectImage::WriteImageFile(const std::string& path) {
  if (m_workFile.empty() || !platform::FileExists(m_workFile)) return false;
  switch (m_kind) {
    case kImageJpeg:
      return WriteJpeg(path);
    case kImageRaw:
      return WriteBmp(path);
    default:
      return WriteTiff(path);
  }
}

bool CPDFXObjectImage::WriteTiff(const std::string& path) {
  File in = OpenRead(m_workFile);
  if (!in) return false;
  std::fseek(in.get(), 0, SEEK_END);
  const long size = std::ftell(in.get());
  std::fseek(in.get(), 0, SEEK_SET);
  const int32_t w = TruncToInt(m_width), h = TruncToInt(m_height);
  if (size <= 0 || size > 0xFFFFFFF0L || !SizeAllowed(w, h)) {
    unlink(path.c_str());
    return false;
  }
  std::vector<unsigned char> head(246, 0);
  head[0] = head[1] = 'I';
  Put16(head, 2, 42);
  Put32(head, 4, 8);
  Put16(head, 8, 18);
  const struct {
    uint16_t tag, type;
    uint32_t value;
  } entries[18] = {{254, 4, 2},
                   {256, 4, static_cast<uint32_t>(w)},
                   {257, 4, static_cast<uint32_t>(h)},
                   {258, 3, 1},
                   {259, 3, static_cast<uint32_t>(m_faxCompression)},
                   {262, 3, m_blackIs1 != DecodeInverted() ? 1u : 0u},
                   {266, 3, 1},
                   {273, 4, 246},
                   {274, 3, 1},
                   {277, 3, 1},
                   {278, 4, static_cast<uint32_t>(h)},
                   {279, 4, static_cast<uint32_t>(size)},
                   {282, 5, 230},
                   {283, 5, 238},
                   {284, 3, 1},
                   {292, 4, m_t4Options},
                   {293, 4, 0},
                   {296, 3, 2}};
  for (int i = 0; i < 18; ++i) {
    const size_t at = 10 + 12 * i;
    Put16(head, at, entries[i].tag);
    Put16(head, at + 2, entries[i].type);
    Put32(head, at + 4, 1);
    Put32(head, at + 8, entries[i].value);
  }
  Put32(head, 226, 0);
  Put32(head, 230, 72);
  Put32(head, 234, 1);
  Put32(head, 238, 72);
  Put32(head, 242, 1);
  WorkFileWriter out;
  bool ok = out.Open(path) && out.Write(head.data(), head.size());
  char buffer[4096];
  while (ok) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, in.get());
    if (got == 0) {
      ok = !std::ferror(in.get());
      break;
    }
    ok = out.Write(buffer, got);
  }
  ok = out.Close() && ok;
  if (!ok) unlink(path.c_str());
  return ok;
}

bool CPDFXObjectImage::WriteBmp(const std::string& path) {
  const int32_t w = TruncToInt(m_width), h = TruncToInt(m_height);
  File in = OpenRead(m_workFile);
  if (!in || m_bitsPerComponent != 1 || !SizeAllowed(w, h)) {
    unlink(path.c_str());
    return false;
  }
  // The rows must all be there before anything is allocated or written.
  std::fseek(in.get(), 0, SEEK_END);
  const long size = std::ftell(in.get());
  std::fseek(in.get(), 0, SEEK_SET);
  const uint32_t rowBytes = static_cast<uint32_t>((w + 7) / 8);
  const uint32_t stride = (rowBytes + 3) / 4 * 4;
  if (size < 0 || static_cast<uint64_t>(size) < static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(h)) {
    unlink(path.c_str());
    return false;
  }
  std::vector<unsigned char> pixels(static_cast<size_t>(stride) * h, 0);
  for (int32_t r = 0; r < h; ++r)
    if (std::fread(&pixels[static_cast<size_t>(h - 1 - r) * stride], 1, rowBytes, in.get()) != rowBytes) {
      unlink(path.c_str());
      return false;
    }
  std::vector<unsigned char> head(62, 0);
  head[0] = 'B';
  head[1] = 'M';
  Put32(head, 10, 62);
  Put32(head, 14, 40);
  Put32(head, 18, static_cast<uint32_t>(w));
  Put32(head, 22, static_cast<uint32_t>(h));
  Put16(head, 26, 1);
  Put16(head, 28, 1);
  Put32(head, 34, stride * static_cast<uint32_t>(h));
  Put32(head, 46, 2);
  const bool whiteFirst = DecodeInverted();
  const unsigned char c0 = whiteFirst ? 255 : 0, c1 = whiteFirst ? 0 : 255;
  for (int i = 0; i < 3; ++i) {
    head[54 + i] = c0;
    head[58 + i] = c1;
  }
  WorkFileWriter out;
  bool ok = out.Open(path) && out.Write(head.data(), head.size()) && out.Write(pixels.data(), pixels.size());
  ok = out.Close() && ok;
  if (!ok) unlink(path.c_str());
  return ok;
}

namespace {
// Walks a JPEG stream's markers up to its first frame header. Tables given
// as a stream of their own before the image's (SOI tables [EOI] SOI frame,
// as tiff2pdf writes TIFF's JPEG tables) are one stream to the reader: the
// inner markers' byte ranges are added to `inner`.
bool ScanJpegHeader(FILE* f, int* width, int* height, std::vector<std::pair<long, long>>* inner) {
  if (std::fgetc(f) != 0xFF || std::fgetc(f) != 0xD8) return false;
  for (;;) {
    int c = std::fgetc(f);
    while (c != 0xFF && c != EOF) c = std::fgetc(f);  // stray bytes, skipped as libjpeg does
    const long at = std::ftell(f) - 1;
    while (c == 0xFF) c = std::fgetc(f);  // fill bytes
    if (c == EOF) return false;
    const int marker = c;
    if (marker == 0xD8 || marker == 0xD9) {
      // An end of the tables must be followed at once by a new start.
      if (marker == 0xD9) {
        const int a = std::fgetc(f), b = std::fgetc(f);
        if (a != 0xFF || b != 0xD8) return false;
      }
      if (inner) inner->emplace_back(at, std::ftell(f));
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xDA) return false;  // no frame before the scan
    const int hi = std::fgetc(f), lo = std::fgetc(f);
    if (hi == EOF || lo == EOF) return false;
    const int length = hi << 8 | lo;
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      unsigned char b[5];
      if (length < 7 || std::fread(b, 1, 5, f) != 5) return false;
      *height = b[1] << 8 | b[2];
      *width = b[3] << 8 | b[4];
      return true;
    }
    if (std::fseek(f, length - 2, SEEK_CUR) != 0) return false;
  }
}

// Copies a JPEG stream leaving out the given byte ranges (in order).
bool CopyJpegWithout(FILE* in, const std::vector<std::pair<long, long>>& ranges, const std::string& path) {
  WorkFileWriter out;
  bool ok = out.Open(path) && std::fseek(in, 0, SEEK_SET) == 0;
  long position = 0;
  size_t next = 0;
  char buffer[1 << 16];
  while (ok) {
    long want = sizeof buffer;
    if (next < ranges.size()) {
      if (position == ranges[next].first) {
        ok = std::fseek(in, ranges[next].second, SEEK_SET) == 0;
        position = ranges[next++].second;
        continue;
      }
      want = std::min(want, ranges[next].first - position);
    }
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(want), in);
    if (got == 0) {
      ok = !std::ferror(in);
      break;
    }
    position += static_cast<long>(got);
    ok = out.Write(buffer, got);
  }
  ok = out.Close() && ok;
  if (!ok) unlink(path.c_str());
  return ok;
}
}  // namespace

bool ReadJpegFrameSize(const std::string& path, int* width, int* height) {
  File in = OpenRead(path);
  return in && ScanJpegHeader(in.get(), width, height, nullptr);
}

bool CPDFXObjectImage::WriteJpeg(const std::string& path) {
  File in = OpenRead(m_workFile);
  int w = 0, h = 0;
  std::vector<std::pair<long, long>> inner;
  if (!in || !ScanJpegHeader(in.get(), &w, &h, &inner) || !SizeAllowed(w, h)) return false;
  if (inner.empty()) return CopyWorkFile(m_workFile, path);
  return CopyJpegWithout(in.get(), inner, path);
}
