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
// rename, so readers see the old or the new file, never half of one; the
// folder is synced after the rename, so that the new file outlives a power
// cut. False when the file was not written (the old one stays), and also
// when the new file took the name but its folder could not be synced (errno
// then holds the sync's error): the new file stays, not surely on the disk.
// The temporary file's name carries the writing process (see stale_files.h).
// A path that is a symbolic link stays one: the file it names is written
// (FileLinkTarget), through a temporary file beside that file.
bool WriteFileAtomic(const std::string& path, std::string_view data);
// The file a path names once its symbolic links are followed (the last
// one may name a file not made yet); the path itself when it is no link.
// For a loop of links (or a chain too long to follow) a path on which
// every call fails with ELOOP: a file reached through it is never written.
std::string FileLinkTarget(const std::string& path);
// The file to write when a new version of `path` is published: the file
// its symbolic links name (the last one may name a file not made yet), so
// that a link stays a link and the file it names takes the new content,
// its work file beside it. 0, or the errno that refuses the path: ELOOP for
// a loop of links (or more than 40 of them in a chain), ENOMEM where the
// name cannot be made; a link that cannot be read is taken as the file.
int PublishTarget(const std::string& path, std::string* target);
// Removes the temporary files that rewrites of the file by processes that
// are gone (killed in the middle) left beside it (beside the file a link
// names, where it is one).
void RemoveStaleAtomicWrites(const std::string& path);
// The result of a rename that published the file under its new name but
// could not sync the name into its folder (an I/O error): the file stays
// there, and may not outlive a power cut. Callers report the save as
// failed, delete nothing (neither the published file nor a copy's source)
// and count the name as taken.
inline constexpr int kPublishedUnsynced = -1;
// Renames a file onto a name that must still be free: a file that appears
// there in the meantime is never replaced. 0, the errno of the failure
// (nothing renamed; EEXIST when the name was taken, EXDEV across file
// systems), or kPublishedUnsynced. File systems
// without an atomic no-replace rename get a hard link and an unlink, or
// else (FAT, shares and FUSE mounts without links) an empty placeholder made
// with O_EXCL that the rename then replaces; a folder there is renamed
// once its new name was found free. The new name is synced into its folder.
int RenameNoReplace(const std::string& from, const std::string& to);
// Renames a file over `to`, replacing what is there, and syncs the new name
// into its folder. 0, the errno of the failed rename (nothing renamed), or
// kPublishedUnsynced.
int RenameReplace(const std::string& from, const std::string& to);
// Syncs a folder's entries (names made, renamed or removed in it) to the
// disk. True when done, or when the file system keeps no such state to
// sync (it refuses the call as unsupported).
bool SyncFolder(const std::string& folder);
// Gives a file made for publishing its permission bits where the file
// system keeps them. File systems without them (FAT, some shares and FUSE
// mounts) refuse the call, and the file keeps the mode they give it.
void SetModeWherePossible(int fd, unsigned mode);
// The permission bits for a file written to take the place of `path`: those
// of the file there now (the file a link names), so that a private document
// stays private; else 0666 less the process's umask, as a new file gets.
// Set-user, set-group and sticky bits are never carried over. The umask is
// read without changing it (another thread may be making a file).
unsigned ModeForReplacement(const std::string& path);
// Grows a file to `size` bytes with its blocks allocated, so that writing
// through a mapping of it cannot run out of space. False (errno set) on a
// full disk or a file-size limit; the file then keeps its old size.
bool ReserveFileSpace(int fd, int64_t size);
// Reads a whole file of at most maxSize bytes; false (errno set) when it
// is missing (ENOENT), cannot be opened, is not a regular file (EISDIR,
// EINVAL), is larger (EFBIG), or a read fails (EIO): a read error never
// passes for the end of the file.
bool ReadWholeFile(const std::string& path, std::string* data, size_t maxSize = size_t(1) << 30);
// Deletes a file or a folder tree. Links are removed, never followed; the
// walk stays on the file system it started on. True when nothing is left.
bool DeleteTree(const std::string& path);
// True when the path (not followed where it is a link) still names the
// open file: it was neither removed nor renamed away nor replaced. Network
// shares keep a file removed while it is open under another name, so its
// link count does not tell.
bool NamesOpenFile(const std::string& path, int fd);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

}  // namespace platform
