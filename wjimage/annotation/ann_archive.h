// The stored form of annotation lists (files, blocks and the clipboard
// format): the class library's archive of a list of objects, little-endian.
// Only the six annotation classes are read, every length and count is
// checked against the bytes present, and a stamp is at most
// kMaxStampBytes. A bitmap stamp is written with its length ahead of it,
// so that objects after it survive; a stamp written without one (its
// block running to the end of the archive) is still read when it is the
// last object.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

class CAnnDrawObj;

namespace wjimage {
inline constexpr size_t kMaxStampBytes = size_t{64} << 20;

std::string WriteAnnArchive(const std::list<CAnnDrawObj*>& objects);

// Reads a whole archive into new objects (the caller owns them); false,
// with nothing made, for an archive that ends early, names a class that
// is not an annotation class, gives another schema than 0, holds counts
// or lengths the bytes cannot hold, has bytes left over, or gives a zoom,
// coordinates, frame, pen width, shape, text field (size, tab width, line
// spacing, limits, pitch) or item extent outside what a page has. The
// writer holds text fields within those bounds.
bool ReadAnnArchive(const uint8_t* data, size_t size, std::vector<CAnnDrawObj*>& objects);

// The bytes an object's own fields take in an archive (its class tag, base
// fields, and its text, face name, points or stamp; not the layout state a
// text object keeps from its last drawing): what justifies drawing it.
size_t AnnStoredBytes(const CAnnDrawObj& object);
}  // namespace wjimage
