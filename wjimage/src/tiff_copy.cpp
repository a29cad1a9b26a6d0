// TIFF page copying: the page's strips and the tags that describe them.
#include "tiff_copy.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#include "tiff_ifd.h"
#include "tiff_ifd_writer.h"
#include "last_error.h"

namespace wjimage {
namespace {
// Carries an error code out of the nested helpers to the catch blocks. In CopyTIFFPage a code of 0
// still fails the copy but leaves the last error untouched.
struct Failure {
  unsigned long code;
};

// Reads count values of an entry (SHORT or LONG) as numbers.
std::vector<uint32_t> Values(WjFile& f, TiffStructure& t, const TiffEntry& e) {
  size_t unit = e.type == 3 ? 2 : 4;
  // Never more values than the file holds bytes.
  if (uint64_t{e.count} * unit > 4 && uint64_t{e.count} * unit > f.GetLength()) throw Failure{kErrShortRead};
  std::vector<uint32_t> v(e.count);
  // Up to 4 bytes of values sit in the entry itself. For SHORTs each pair of raw bytes is moved to
  // the front of a copy, so that Value() reads it in the file's byte order: the second of two
  // comes from raw[2] and raw[3]. A count of 0 gives an empty list.
  if (e.count * unit <= 4) {
    for (uint32_t i = 0; i < e.count; ++i) {
      TiffEntry one = e;
      if (unit == 2) {
        one.raw[0] = e.raw[2 * i];
        one.raw[1] = e.raw[2 * i + 1];
      }
      v[i] = one.Value();
    }
    return v;
  }
  std::vector<uint8_t> buf(e.count * unit);
  f.Seek(e.Long());
  if (f.Read(buf.data(), buf.size()) < buf.size()) throw Failure{kErrShortRead};
  for (uint32_t i = 0; i < e.count; ++i) {
    if (unit == 2) {
      // Values stored outside the entry are still in the source's byte order, so each is copied
      // out and swapped as the structure's setting requires.
      uint16_t s;
      std::memcpy(&s, &buf[2 * i], 2);
      v[i] = t.Swap16(s);
    } else {
      uint32_t l;
      std::memcpy(&l, &buf[4 * i], 4);
      v[i] = t.Swap32(l);
    }
  }
  return v;
}

std::vector<uint8_t> Shorts(const std::vector<uint32_t>& v) {
  std::vector<uint8_t> out;
  for (uint32_t x : v) PutLE16(out, static_cast<uint16_t>(x));
  return out;
}
}  // namespace

// Both file positions are inputs: source must stand at the page's IFD, and dest just behind the
// 4-byte link field that is to point to the new page. On success dest is left at its end, behind
// the new IFD's own link field, ready for the next call. Returns 0, or -1 on failure.
int CopyTIFFPage(WjFile* source, WjFile* dest, int byteOrder) {
  try {
    // The byte order decides the swapping; the header is not read again.
    TiffStructure tiff(*source);
    std::vector<TiffEntry> entries;
    // Taken before any other read, since reading the tag values moves the source.
    uint64_t at = source->GetPosition();
    tiff.SetBig(byteOrder == 0x4D4D);
    if (!tiff.ReadIFD(static_cast<uint32_t>(at), &entries, nullptr)) throw Failure{kErrShortRead};
    auto tag = [&](uint16_t t) { return FindTag(entries, t); };
    // A missing compression tag means 1, uncompressed. Codes above 5 are refused before anything
    // is written.
    uint32_t compression = tag(259) ? tag(259)->Value() : 1;
    if (compression > 5) throw Failure{kErrCompression};
    uint32_t photometric = tag(262) ? tag(262)->Value() : 0;
    const TiffEntry* offsetsTag = tag(273);
    const TiffEntry* countsTag = tag(279);
    if (!offsetsTag || !countsTag) throw Failure{kErrShortRead};

    std::vector<uint32_t> bits = tag(258) ? Values(*source, tiff, *tag(258)) : std::vector<uint32_t>{};
    if (bits.empty()) bits.push_back(1);  // missing, or an entry without values
    std::vector<uint8_t> description;
    if (const TiffEntry* d = tag(270)) {
      // The count comes from the file, so it is held against the file's length before memory is
      // taken for it.
      if (d->count > source->GetLength()) throw Failure{kErrShortRead};
      description.resize(d->count);
      if (d->count <= 4) {
        std::memcpy(description.data(), d->raw, d->count);
      } else {
        source->Seek(d->Long());
        if (source->Read(description.data(), d->count) < d->count) throw Failure{kErrShortRead};
      }
    }
    // A missing resolution becomes 0/1. The two halves are read in the source's byte order and put
    // out again as little-endian, the order used for everything written to dest.
    auto rational = [&](uint16_t t) {
      std::vector<uint8_t> out;
      uint32_t num = 0, den = 1;
      if (const TiffEntry* e = tag(t)) {
        source->Seek(e->Long());
        if (!tiff.Read32(&num) || !tiff.Read32(&den)) throw Failure{kErrShortRead};
      }
      PutLE32(out, num);
      PutLE32(out, den);
      return out;
    };
    std::vector<uint8_t> xres = rational(282), yres = rational(283);
    std::vector<uint32_t> colormap;
    if (const TiffEntry* c = tag(320)) colormap = Values(*source, tiff, *c);
    std::vector<uint32_t> offsets = Values(*source, tiff, *offsetsTag);
    std::vector<uint32_t> counts = Values(*source, tiff, *countsTag);
    if (offsets.size() != counts.size() || offsets.empty()) throw Failure{kErrShortRead};
    // A page whose single strip is empty is refused without setting an error code.
    if (offsets.size() == 1 && counts[0] == 0) throw Failure{0};
    // Every strip is checked against the source before dest is touched. The sum is made in 64
    // bits, so a large offset plus a count cannot wrap round to a small number.
    uint64_t sourceLength = source->GetLength();
    for (size_t i = 0; i < offsets.size(); ++i)
      if (uint64_t{offsets[i]} + counts[i] > sourceLength) throw Failure{kErrShortRead};

    // Write the values and strips at dest's end, then the IFD.
    uint64_t linkPos = dest->GetPosition() - 4;
    uint64_t pos = dest->SeekToEnd();
    // Appends the data and returns the offset it went to. pos follows dest's write position, so
    // nothing else may write to dest or move it until the IFD is written.
    auto emit = [&](const std::vector<uint8_t>& data) {
      uint32_t where = static_cast<uint32_t>(pos);
      dest->Write(data.data(), data.size());
      pos += data.size();
      return where;
    };
    IfdBuilder ifd;
    ifd.Long(254, 0);
    ifd.Long(256, tag(256) ? tag(256)->Value() & 0xFFFF : 0);
    ifd.Long(257, tag(257) ? tag(257)->Value() & 0xFFFF : 0);
    if (bits.size() > 1) {
      ifd.AtOffset(258, kTiffShort, static_cast<uint32_t>(bits.size()), emit(Shorts(bits)));
    } else {
      ifd.Short(258, static_cast<uint16_t>(bits[0]));
    }
    ifd.Short(259, static_cast<uint16_t>(compression));
    ifd.Short(262, static_cast<uint16_t>(photometric));
    if (photometric <= 1) ifd.Short(266, static_cast<uint16_t>(tag(266) ? tag(266)->Value() : 1));
    if (!description.empty()) {
      if (description.size() <= 4)
        ifd.Inline(270, kTiffAscii, static_cast<uint32_t>(description.size()), description.data(), description.size());
      else
        ifd.AtOffset(270, kTiffAscii, static_cast<uint32_t>(description.size()), emit(description));
    }
    // The strips are copied as they are, still compressed; only their offsets change, and the old
    // byte counts stay valid.
    std::vector<uint32_t> newOffsets;
    std::vector<uint8_t> chunk;
    for (size_t i = 0; i < offsets.size(); ++i) {
      chunk.resize(counts[i]);
      source->Seek(offsets[i]);
      if (source->Read(chunk.data(), chunk.size()) < chunk.size()) throw Failure{kErrShortRead};
      newOffsets.push_back(emit(chunk));
    }
    // One offset fits in the entry itself; several go into an array of their own, to which the
    // entry points. The byte counts below follow the same rule.
    if (offsets.size() == 1) {
      ifd.Long(273, newOffsets[0]);
    } else {
      std::vector<uint8_t> arr;
      for (uint32_t o : newOffsets) PutLE32(arr, o);
      ifd.AtOffset(273, kTiffLong, static_cast<uint32_t>(newOffsets.size()), emit(arr));
    }
    ifd.Short(277, static_cast<uint16_t>(tag(277) ? tag(277)->Value() : 1));
    // A missing RowsPerStrip means that one strip holds the whole page. The minimum turns that
    // into the height, say 2200, and keeps the value within 16 bits because the height is masked
    // to 16.
    uint32_t rows = tag(278) ? tag(278)->Value() : 0xFFFFFFFF;
    uint32_t height = tag(257) ? tag(257)->Value() & 0xFFFF : 0;
    ifd.Short(278, static_cast<uint16_t>(std::min(rows, height)));
    if (counts.size() == 1) {
      ifd.Long(279, counts[0]);
    } else {
      std::vector<uint8_t> arr;
      for (uint32_t c : counts) PutLE32(arr, c);
      ifd.AtOffset(279, kTiffLong, static_cast<uint32_t>(counts.size()), emit(arr));
    }
    // Both resolutions are written as one 16-byte block: the horizontal one at resAt, the vertical
    // one 8 bytes on.
    std::vector<uint8_t> both = xres;
    both.insert(both.end(), yres.begin(), yres.end());
    uint32_t resAt = emit(both);
    ifd.AtOffset(282, kTiffRational, 1, resAt);
    ifd.AtOffset(283, kTiffRational, 1, resAt + 8);
    // Two-dimensional T.4 pages cannot be decoded without their options.
    if (const TiffEntry* t4 = tag(292)) ifd.Long(292, t4->Value());
    ifd.Short(296, static_cast<uint16_t>(tag(296) ? tag(296)->Value() : 2));
    if (compression == 5) ifd.Short(317, static_cast<uint16_t>(tag(317) ? tag(317)->Value() : 1));
    if (!colormap.empty())
      ifd.AtOffset(320, kTiffShort, static_cast<uint32_t>(colormap.size()), emit(Shorts(colormap)));

    // All values and strips are out by now, so pos is the end of dest and the IFD goes there.
    uint32_t ifdAt = static_cast<uint32_t>(pos);
    std::vector<uint8_t> bytes = ifd.Serialize(0);
    dest->Seek(ifdAt);
    dest->Write(bytes.data(), bytes.size());
    // Linked in last (a failed write leaves dest's pages as they were), then
    // back at the end, after the new IFD.
    std::vector<uint8_t> link;
    PutLE32(link, ifdAt);
    dest->Seek(linkPos);
    dest->Write(link.data(), 4);
    dest->SeekToEnd();
    return 0;
  } catch (const Failure& f) {
    if (f.code) SetLastError(f.code);
    return -1;
  } catch (const FileError& e) {
    SetLastError(e.Code());
    return -1;
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
    return -1;
  }
}

// Copies up to n pages, starting with the one whose IFD source stands at. Returns 1 when the
// source's chain has ended, 0 when n pages were copied and more follow, with source then at the
// next IFD, and -1 on failure. Pages copied before a failure stay linked in dest.
int CopyTIFFPages(int n, WjFile* source, WjFile* dest, int byteOrder) {
  TiffStructure tiff(*source);
  tiff.SetBig(byteOrder == 0x4D4D);
  try {
    for (int i = 0; i < n; ++i) {
      // Copying a page moves source among its strips, so the IFD's place is kept for finding the
      // next link afterwards.
      uint64_t at = source->GetPosition();
      if (CopyTIFFPage(source, dest, byteOrder) != 0) return -1;
      source->Seek(at);
      uint16_t count;
      uint32_t next;
      if (!tiff.Read16(&count)) throw Failure{kErrShortRead};
      // The next-IFD offset lies behind the 2-byte count and the entries: for an IFD at 8 with 17
      // entries, at 8 + 2 + 204 = 214.
      source->Seek(at + 2 + uint64_t{count} * 12);
      if (!tiff.Read32(&next)) throw Failure{kErrShortRead};
      if (next == 0) return 1;
      source->Seek(next);
    }
    return 0;
  } catch (const Failure& f) {
    SetLastError(f.code);
    return -1;
  } catch (const FileError& e) {
    SetLastError(e.Code());
    return -1;
  }
}

}  // namespace wjimage
