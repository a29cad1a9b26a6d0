/*
 * Places the masks of a page in its content stream and later writes them as image objects.
 * PlaceMasks must run first: it reserves the object numbers and fills page.masks and
 * page.maskEntries, which WriteMaskObjects walks in step. The entries are kept as pointers into
 * the caller's data, so that data must stay alive until WriteMaskObjects is done.
 */
#include "mask_writer.h"

#include <mutex>
#include <vector>

#include "g4_encoder.h"
#include "pdf_crypto.h"
#include "pdf_format.h"
#include "pdf_job.h"
#include "zq/zqpdf.h"

namespace zqpdf {

namespace {

bool EntryUsable(const _TYR_MONO_IMAGE_ENTRY& e) {
  // The stride limit of 0x2000000 bytes keeps the width in bits at or below 0x10000000, within 32
  // bits.
  return e.stride > 0 && e.rows > 0 && e.bits != nullptr && e.stride <= 0x10000000u / 8 && e.rows <= 0x1000000u;
}

}  // namespace

int PlaceMasks(CPdfPageWriter& w, const _TYR_MONO_IMAGE_DATA* masks) {
  CPageInfo& page = *w.Info();
  page.maskEntries.clear();
  int records = masks->count;
  if (records < 0) return ZQPDF_EARGUMENT;
  // Every entry is checked before the first object is reserved, so bad input leaves the content
  // stream untouched.
  for (int r = 0; r < records; ++r) {
    if (masks[r].entryCount < 0 || masks[r].entryCount > TYR_MONO_MAX_ENTRIES) return ZQPDF_EARGUMENT;
    for (int i = 0; i < masks[r].entryCount; ++i)
      if (!EntryUsable(masks[r].entries[i])) return ZQPDF_EARGUMENT;
  }
  double xr = page.xRes, yr = page.yRes;
  for (int r = 0; r < records; ++r) {
    for (int i = 0; i < masks[r].entryCount; ++i) {
      const _TYR_MONO_IMAGE_ENTRY& e = masks[r].entries[i];
      int32_t object = w.ReserveObject();
      page.masks.Add(object);
      page.lastMask = object;
      page.maskEntries.push_back(&e);
      // The matrix stretches the unit square of an image to its size in points: a stride of 100
      // bytes at 200 dpi is 800 * 72 / 200 = 288 wide. PDF measures y upward from the bottom,
      // hence heightPx - y - cy.
      w.Content(Fmt("q %.3f %.3f %.3f rg %.2f 0 0 %.2f %.2f %.2f cm /Obj%ld Do Q\n", (e.red & 0xFF) / 255.0,
                    (e.green & 0xFF) / 255.0, (e.blue & 0xFF) / 255.0, e.stride * 8 * 72.0 / xr, e.cy * 72.0 / yr,
                    e.x * 72.0 / xr, (page.heightPx - e.y - e.cy) * 72.0 / yr, static_cast<long>(object)));
    }
  }
  page.maskRecords = records;
  return ZQPDF_OK;
}

int WriteMaskObjects(CPdfPageWriter& w) {
  CPageInfo& page = *w.Info();
  std::vector<uint8_t> code;
  for (int k = 0; k < page.masks.Size(); ++k) {
    if (static_cast<size_t>(k) >= page.maskEntries.size()) return ZQPDF_EARGUMENT;
    const _TYR_MONO_IMAGE_ENTRY& e = *page.maskEntries[k];
    int32_t object = page.masks.GetOr(k, 0);
    long width = static_cast<long>(e.stride) * 8;
    long length;
    {
      // The lock covers the encoding and bit reversal only; encryption and file output run after
      // it is released.
      std::lock_guard<std::recursive_mutex> lock(JobLock());
      length = EncodeG4(e.bits, width, 0, 0, width, static_cast<long>(e.rows), &code);
      if (length >= 0) ReverseBits(code.data(), code.size());
    }
    if (length < 0) return ZQPDF_EMEMORY;
    // Encryption follows compression because a reader decrypts before it applies the filter. RC4
    // keeps the length, so /Length still holds, and the key depends on the same object number that
    // BeginReserved gets.
    if (w.Doc()->crypt.enabled) EncryptForObject(w.Doc()->crypt, object, code.data(), code.size());
    w.BeginReserved(object);
    w.Text("<<\n/Type /XObject\n/Subtype /Image\n");
    w.Text(Fmt("/Name /Obj%ld\n", static_cast<long>(object)));
    w.Text(Fmt("/Width %ld\n", width));
    w.Text(Fmt("/Height %ld\n", static_cast<long>(e.rows)));
    w.Text("/BitsPerComponent 1\n/ImageMask true\n/Filter /CCITTFaxDecode\n");
    w.Text(Fmt("/DecodeParms << /K -1 /Columns %ld >>\n", width));
    w.Text(Fmt("/Length %ld\n", length));
    w.Text(">>\nstream\n");
    if (!w.File().WriteBinary(code.data(), code.size())) return ZQPDF_EWRITE;
    w.Text("\nendstream\nendobj\n");
  }
  page.maskEntries.clear();
  return w.File().Failed() ? ZQPDF_EWRITE : ZQPDF_OK;
}

}  // namespace zqpdf
