/*
 * Writes a page as a run of PDF objects: the content stream, its length, then the image and the
 * masks. Open creates the work file, BeginPage makes the page record and opens the stream,
 * PlaceDib or PlaceJpeg and Content add drawing operators, EndPage closes the stream and writes
 * the remaining objects, and Close reports failed writes. The placing steps only record the image;
 * its data is read and written in EndPage. Object numbers come from the document's shared list,
 * which also stores the file and offset of the objects.
 */
#include "pdf_page_writer.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "jpeg_frame.h"
#include "mask_writer.h"
#include "pdf_crypto.h"
#include "pdf_dib.h"
#include "pdf_format.h"
#include "zq/zqpdf.h"

namespace zqpdf {

// For page 0 file_ points at the document's output file and own_ stays unopened, so the destructor
// leaves the output file open.
CPdfPageWriter::CPdfPageWriter(CPdfDocument* doc, int page)
    : doc_(doc), page_(page), file_(page == 0 ? &doc->file : &own_) {
  if (page > 0) {
    path_ = doc->WorkFilePath(page);
    info_ = doc->Page(page);
  }
}

CPdfPageWriter::~CPdfPageWriter() { own_.Close(); }

int CPdfPageWriter::Open() {
  if (page_ == 0) return ZQPDF_OK;
  return own_.Create(path_) ? ZQPDF_OK : ZQPDF_EFILE;
}

int CPdfPageWriter::Close() {
  // The output file belongs to the document, so for page 0 only its failure flag is read.
  bool ok = page_ == 0 ? !file_->Failed() : own_.Close();
  return ok ? ZQPDF_OK : ZQPDF_EWRITE;
}

int32_t CPdfPageWriter::NewObject() {
  XREF_INFO x;
  x.file = page_;
  // The offset is taken before the header line is written, because a cross-reference entry has to
  // point at the object number itself. Numbers are the list index plus 1, as object 0 is reserved
  // in PDF.
  x.offset = file_->Tell();
  int32_t number = doc_->objects.Add(x) + 1;
  Text(Fmt("%ld 0 obj\n", static_cast<long>(number)));
  return number;
}

// Nothing is written here, so a number can be reserved in the middle of another object's
// dictionary. The offset stays 0 until BeginReserved sets it.
int32_t CPdfPageWriter::ReserveObject() { return doc_->objects.Add(XREF_INFO{page_, 0}) + 1; }

void CPdfPageWriter::BeginReserved(int32_t number) {
  doc_->objects.Set(number - 1, XREF_INFO{page_, file_->Tell()});
  Text(Fmt("%ld 0 obj\n", static_cast<long>(number)));
}

void CPdfPageWriter::Text(std::string_view text) { file_->WriteText(text); }

void CPdfPageWriter::Content(std::string_view text) {
  // RC4 runs over a stream as one sequence from its first byte, so encrypted content is collected
  // and goes out in EndPage. Buffered text keeps its bare line feeds, while text written directly
  // gets CR LF.
  if (doc_->crypt.enabled && info_ != nullptr)
    info_->buffer.append(text);
  else
    file_->WriteText(text);
}

int32_t CPdfPageWriter::PointsX(int64_t pixels) const {
  // At 600 dpi, 4960 pixels give 595.2 and so 595 points. The 64-bit product keeps large pixel
  // counts from overflowing.
  return static_cast<int32_t>(pixels * 72 / (info_ && info_->xRes > 0 ? info_->xRes : 400));
}

int32_t CPdfPageWriter::PointsY(int64_t pixels) const {
  return static_cast<int32_t>(pixels * 72 / (info_ && info_->yRes > 0 ? info_->yRes : 400));
}

int CPdfPageWriter::BeginPage(int mode, int xRes, int yRes, int widthPx, int heightPx) {
  info_ = doc_->NewPage(page_);
  info_->mode = doc_->option != 0 ? 1 : mode;
  info_->masksFlag = mode == 2 || mode == 3;
  // The resolutions have to be stored before PointsX and PointsY are called below, since both read
  // them from the record.
  info_->xRes = xRes > 0 ? xRes : 400;
  info_->yRes = yRes > 0 ? yRes : 400;
  // A zero size reads as A4 (210 x 297 mm).
  info_->widthPx = widthPx;
  info_->heightPx = heightPx;
  // A4 comes to 595 by 841 points, cut from 595.27 and 841.88.
  info_->widthPt = widthPx > 0 ? PointsX(widthPx) : static_cast<int32_t>(210 / 10.0 / 2.54 * 72);
  info_->heightPt = heightPx > 0 ? PointsY(heightPx) : static_cast<int32_t>(297 / 10.0 / 2.54 * 72);
  info_->imageTopPt = info_->heightPt;
  info_->contentObject = NewObject();
  Text("<<\n");
  // The length is not known until the stream has ended, so the dictionary refers to an object that
  // EndPage fills in.
  lengthObject_ = ReserveObject();
  Text(Fmt("/Length %ld 0 R\n", static_cast<long>(lengthObject_)));
  Text(">>\n");
  Text("stream\n");
  // Taken right after the stream keyword and its line end, so the length counts only content
  // bytes.
  info_->streamStart = file_->Tell();
  info_->streamOpen = true;
  info_->buffer.clear();
  return file_->Failed() ? ZQPDF_EWRITE : ZQPDF_OK;
}

int CPdfPageWriter::PlaceDib(const BITMAPINFOHEADER* dib) {
  CPdfDIB reader;
  if (int rc = reader.Set(dib); rc != ZQPDF_OK) return rc;
  // Only the pointer is kept: the DIB must stay valid until EndPage has written the image.
  info_->dib = dib;
  info_->hasImage = true;
  double w = reader.Width() * 72.0 / info_->xRes;
  double h = reader.Height() * 72.0 / info_->yRes;
  // The text layer lies over the image as placed (to the tenth of a point
  // the placement is written with).
  if (reader.IsBiLevel()) {
    // The negative height hangs the image down from the top edge of the page and flips it, which
    // matches the bottom-first rows that WriteImageObject stores for bi-level images.
    info_->imageTopPt = info_->heightPt;
    Content(Fmt("q %2.1f 0 0 -%2.1f 0 %ld cm /Im%ld Do Q\n", w, h, static_cast<long>(info_->heightPt),
                static_cast<long>(page_)));
  } else {
    // This image stands on the bottom edge, so its top lies at its own height: 7016 rows at 600
    // dpi give 841.92, kept as 841.9.
    info_->imageTopPt = std::round(h * 10) / 10;
    Content(Fmt("q %2.1f 0 0 %2.1f 0 0 cm /Im%ld Do Q\n", w, h, static_cast<long>(page_)));
  }
  return ZQPDF_OK;
}

int CPdfPageWriter::PlaceJpeg(const std::string& path) {
  // The check also fills in the frame facts that WriteImageObject and WriteJpegData use later.
  int rc = CheckJpegFrame(path, &info_->jpeg);
  if (rc != ZQPDF_OK) return rc;
  info_->jpegPath = path;
  info_->hasImage = true;
  // The JPEG fills the page, whatever its own size.
  double h = info_->heightPx * 72.0 / info_->yRes;
  info_->imageTopPt = std::round(h * 10) / 10;
  Content(Fmt("q %2.1f 0 0 %2.1f 0 0 cm /Im%ld Do Q\n", info_->widthPx * 72.0 / info_->xRes, h,
              static_cast<long>(page_)));
  return ZQPDF_OK;
}

int CPdfPageWriter::EndPage() {
  // A second call finds the stream closed and writes nothing.
  if (info_ == nullptr || !info_->streamOpen) return ZQPDF_OK;
  if (doc_->crypt.enabled && !info_->buffer.empty()) {
    // The key depends on the object number, so the content object's number is used here. RC4 keeps
    // the length, and the binary write keeps bytes equal to a line feed from being expanded.
    EncryptForObject(doc_->crypt, info_->contentObject, reinterpret_cast<uint8_t*>(info_->buffer.data()),
                     info_->buffer.size());
    file_->WriteBinary(info_->buffer.data(), info_->buffer.size());
    info_->buffer.clear();
  }
  // Measured before the endstream line, so that line is not counted.
  int64_t length = file_->Tell() - info_->streamStart;
  Text("endstream\n");
  Text("endobj\n");
  info_->streamOpen = false;
  BeginReserved(lengthObject_);
  Text(Fmt("%ld\n", static_cast<long>(length)));
  Text("endobj\n");
  if (info_->hasImage) {
    int rc = WriteImageObject();
    if (rc != ZQPDF_OK) return rc;
  }
  if (info_->masksFlag) {
    int rc = WriteMaskObjects(*this);
    if (rc != ZQPDF_OK) return rc;
  }
  return file_->Failed() ? ZQPDF_EWRITE : ZQPDF_OK;
}

int CPdfPageWriter::WriteStreamData(int32_t object, std::string& data) {
  if (doc_->crypt.enabled) {
    // With encryption on, empty data counts as a failed write. Otherwise the caller's buffer is
    // encrypted in place and no longer holds the clear data.
    if (data.empty()) return ZQPDF_EWRITE;
    EncryptForObject(doc_->crypt, object, reinterpret_cast<uint8_t*>(data.data()), data.size());
  }
  return file_->WriteBinary(data.data(), data.size()) ? ZQPDF_OK : ZQPDF_EWRITE;
}

int CPdfPageWriter::WriteJpegData(int32_t object) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenRegularFile(info_->jpegPath), std::fclose);
  if (!in) return ZQPDF_EJPEGOPEN;
  std::string data;
  try {
    data.resize(static_cast<size_t>(info_->jpeg.fileSize));
  } catch (const std::bad_alloc&) {
    return ZQPDF_EMEMORY;
  }
  // The image dictionary already states this size as its length, so a file that has become shorter
  // must fail here.
  if (std::fread(data.data(), 1, data.size(), in.get()) != data.size()) return ZQPDF_EWRITE;
  return WriteStreamData(object, data);
}

int CPdfPageWriter::WriteImageObject() {
  // The number is needed before the data goes out, because it selects the encryption key.
  int32_t object = NewObject();
  info_->imageObject = object;
  std::string data;
  bool deflated = false;
  int bits = 8, width = 0, height = 0;
  const char* space = "/ColorSpace /DeviceRGB\n";
  if (info_->dib != nullptr) {
    CPdfDIB dib;
    if (int rc = dib.Set(info_->dib); rc != ZQPDF_OK) return rc;
    width = dib.Width();
    height = dib.Height();
    std::string raw;
    try {
      if (dib.IsBiLevel()) {
        // Bottom row first, as the flipped placement expects; a bit is set
        // where the palette colour has red.
        bits = 1;
        space = "/ColorSpace /DeviceGray\n";
        // Rows are packed to whole bytes without the DIB's padding: 10 pixels take 2 bytes.
        size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
        raw.resize(rowBytes * height);
        uint8_t r = 0, g, b;
        dib.PaletteEntry(1, &r, &g, &b);
        // In DeviceGray a set bit is white, so the bits are inverted when palette entry 1 is
        // black.
        uint8_t flip = r != 0 ? 0 : 0xFF;  // the palette is black and white
        // Clears the unused bits of the last byte: a width of 10 gives a shift of 6 and the mask
        // 0xC0, a width of 16 gives no shift and 0xFF.
        uint8_t tailMask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
        for (int i = 0; i < height; ++i) {
          int y = dib.BottomUp() ? i : height - 1 - i;
          const uint8_t* src = dib.Row(y);
          uint8_t* dst = reinterpret_cast<uint8_t*>(raw.data()) + rowBytes * i;
          for (size_t k = 0; k < rowBytes; ++k) dst[k] = src[k] ^ flip;
          dst[rowBytes - 1] &= tailMask;
        }
      } else {
        // Rows in page order, top first; R, G, B per pixel.
        raw.resize(static_cast<size_t>(width) * 3 * height);
        uint8_t* dst = reinterpret_cast<uint8_t*>(raw.data());
        for (int i = 0; i < height; ++i) {
          // Row 0 in memory is the bottom row of a bottom-up DIB, so the index is reversed to
          // begin at the top.
          int y = dib.BottomUp() ? height - 1 - i : i;
          for (int x = 0; x < width; ++x) {
            // Fails when a pixel's index lies past the end of the palette.
            if (!dib.PixelColor(x, y, dst, dst + 1, dst + 2)) return ZQPDF_EPIXEL;
            dst += 3;
          }
        }
      }
      data.resize(raw.size());
    } catch (const std::bad_alloc&) {
      return ZQPDF_EMEMORY;
    }
    // The target is only as large as the raw data, so compress fails when the result would be
    // bigger; the raw bytes are then stored without a filter.
    uLongf packed = static_cast<uLongf>(data.size());
    if (compress(reinterpret_cast<Bytef*>(data.data()), &packed, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) == Z_OK) {
      data.resize(packed);
      deflated = true;
    } else {
      data.swap(raw);
    }
  } else {
    // The JPEG file is embedded as it is, so size and colour space come from its frame.
    width = info_->jpeg.width;
    height = info_->jpeg.height;
    if (info_->jpeg.components == 1) space = "/ColorSpace /DeviceGray\n";
    if (info_->jpeg.components == 4) space = "/ColorSpace /DeviceCMYK\n";
  }
  // Inverted CMYK (the Adobe form most writers produce) reads back through
  // a decode array; without it the page would render as a negative.
  bool invertedCmyk = info_->dib == nullptr && info_->jpeg.components == 4 && info_->jpeg.adobe;
  Text("<<\n");
  Text("/Type /XObject\n");
  Text("/Subtype /Image\n");
  // RC4 does not change the length, so the size before encryption is also the size written.
  long length = info_->dib != nullptr ? static_cast<long>(data.size()) : static_cast<long>(info_->jpeg.fileSize);
  Text(Fmt("/Length %ld\n", length));
  Text(Fmt("/Width %ld\n", static_cast<long>(width)));
  Text(Fmt("/Height %ld\n", static_cast<long>(height)));
  Text(Fmt("/BitsPerComponent %ld\n", static_cast<long>(bits)));
  Text(space);
  if (invertedCmyk) Text("/Decode [1 0 1 0 1 0 1 0]\n");
  if (info_->dib == nullptr)
    Text("/Filter /DCTDecode\n");
  else if (deflated)
    Text("/Filter /FlateDecode\n");
  Text(">>\n");
  Text("stream\n");
  int rc = info_->dib != nullptr ? WriteStreamData(object, data) : WriteJpegData(object);
  if (rc != ZQPDF_OK) return rc;
  // The leading line end separates the data from the keyword and is not part of the stated length.
  Text("\nendstream\n");
  Text("endobj\n");
  return file_->Failed() ? ZQPDF_EWRITE : ZQPDF_OK;
}

}  // namespace zqpdf
