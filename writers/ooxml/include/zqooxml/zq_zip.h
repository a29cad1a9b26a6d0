// The packager of the Office writers: the files of a work folder (and of
// its sub-folders, named relative to it with "/") become the entries of a
// zip file, each deflated. "[Content_Types].xml" comes first, then the
// parts the caller names in its order, then the other files by name.
// Links and other non-regular files are skipped, no folder entries are
// made. The zip file is written beside its final path and renamed over it
// only when complete, so a failure leaves whatever was there before.
#pragma once
#include <string>
#include <vector>

// Results of ZqZip.
inline constexpr int ZQZIP_OK = 0;
inline constexpr int ZQZIP_EARGUMENT = 1;  // null path, or a folder without files
inline constexpr int ZQZIP_EWRITE = 2;     // the zip file cannot be made or written

int ZqZip(const char* zipPath, const char* folder);
int ZqZip(const char* zipPath, const char* folder, const std::vector<std::string>& partOrder);
