// Safe file helpers: private work files, atomic rewrites and a recursive
// delete that never follows symbolic links.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Creates a new file "<folder>/<prefix>XXXXXX<suffix>" with O_EXCL and mode
// 0600; returns its descriptor (or -1) and its path.
int CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                     std::string* path);
// Creates a new private folder "<parent>/<prefix>XXXXXX"; empty on failure.
std::string CreateUniqueFolder(const std::string& parent, const std::string& prefix);
// Writes the whole file through a temporary file in the same folder and a
// rename, so readers see the old or the new file, never half of one. The
// temporary file's name carries the writing process (see stale_files.h).
bool WriteFileAtomic(const std::string& path, std::string_view data);
// Removes the temporary files that rewrites of the file by processes that
// are gone (killed in the middle) left beside it.
void RemoveStaleAtomicWrites(const std::string& path);
// Renames a file onto a name that must still be free: a file that appears
// there in the meantime is never replaced. 0, or the errno of the failure
// (EEXIST when the name was taken). File systems without an atomic
// no-replace rename get a hard link and an unlink, or else an empty
// placeholder made with O_EXCL that the rename then replaces.
int RenameNoReplace(const std::string& from, const std::string& to);
// Grows a file to `size` bytes with its blocks allocated, so that writing
// through a mapping of it cannot run out of space. False (errno set) on a
// full disk or a file-size limit; the file then keeps its old size.
bool ReserveFileSpace(int fd, int64_t size);
// Reads a whole file of at most maxSize bytes; false when missing, not a
// regular file or larger.
bool ReadWholeFile(const std::string& path, std::string* data, size_t maxSize = size_t(1) << 30);
// Deletes a file or a folder tree. Links are removed, never followed; the
// walk stays on the file system it started on. True when nothing is left.
bool DeleteTree(const std::string& path);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

}  // namespace platform
