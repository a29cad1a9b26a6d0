// The packager of the Office writers: the files of a work folder (and of
// its sub-folders, named relative to it with "/") become the entries of a
// zip file, each deflated. "[Content_Types].xml" comes first, then the
// parts the caller names in its order, then the other files by name.
// Links and other non-regular files are skipped, no folder entries are
// made. The zip file is written into a work file beside its final path,
// tagged with the writing process ("<folder>/.zqzip<tag>XXXXXX.tmp", which
// the next package written into the folder removes once its writer is
// gone), synced, and renamed over the final path only when complete, the
// new name synced into its folder: a failure leaves whatever was there
// before. A final path that is a symbolic link stays one: the file it names
// (through any further links) is written, its work file beside it; a loop
// of links is refused (ZQZIP_EWRITE, errno ELOOP).
#pragma once
#include <string>
#include <vector>

// Results of ZqZip.
inline constexpr int ZQZIP_OK = 0;
inline constexpr int ZQZIP_EARGUMENT = 1;  // null path, or a folder without files
inline constexpr int ZQZIP_EWRITE = 2;     // the zip file cannot be made or written
// The whole zip file took the final path, but the name could not be synced
// into its folder (an I/O error): it may not outlive a power cut. A
// failure of the save, as any other code but ZQZIP_OK.
inline constexpr int ZQZIP_ESYNC = 3;

int ZqZip(const char* zipPath, const char* folder);
int ZqZip(const char* zipPath, const char* folder, const std::vector<std::string>& partOrder);
