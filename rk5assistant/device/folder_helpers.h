// Folder and path helpers shared by start-up, the job store, the main window
// and the page output. Paths are UTF-8 with "/" as separator.
#pragma once
#include <string>

// Kinds that GetPathKind answers.
inline constexpr int PATH_KIND_FOLDER = 0;        // a path on a usable file system
inline constexpr int PATH_KIND_UNUSABLE = 3;      // a read-only or optical file system
inline constexpr int PATH_KIND_UNKNOWN = 4;       // no file system can be told (relative or empty path)
inline constexpr int PATH_KIND_ROOT = 6;          // the root folder alone
inline constexpr int PATH_KIND_SHARE = 7;         // a network share named by a UNC path (never on Linux)

// The program's private temporary folder "<private temp>/Tavrel/Lumidesk W
// RD-K47/" (with a trailing "/"); both levels are made private (mode 0700)
// when missing or open to others. 0, or -1.
int GetTempFolder(std::string* path);
// The folder that holds the scan runs' own folders and the pages they keep:
// "<state folder>/scans/" (platform::GetStateFolder, with a trailing "/"),
// private like the temporary folder. It lies in the user's own area, so
// that kept pages outlive a restart of the machine, which may empty the
// temporary folder. 0, or -1.
// A state folder that cannot be written (read-only, or its place taken)
// gives "<private temp>/scans/" instead, which a restart may empty
// (RunsFolderIsTemporary). 0, or -1.
int GetRunsFolder(std::string* path);
// True when the runs folder (or a folder in it) lies in the private
// temporary folder because the state folder cannot be written.
bool RunsFolderIsTemporary(const std::string& path);
// True when the disk (or the user's quota) that holds the folder has no
// room for a page: a file of 1 MB cannot be made there.
bool FolderDiskFull(const std::string& folder);
// The first of the folders a run writes its work in (the runs folder, the
// temporary folder) whose disk is full; empty when neither's is.
std::string FullWorkFolder();
// Creates every missing folder of an absolute path from the top down. 0 or -1.
int CreateFolderPath(const std::string& path);
// Classifies a path by the file system it lies on (see the kinds above).
int GetPathKind(const std::string& path);
// The text before the last "/" (the whole text when there is none or it is
// the first character).
std::string GetFolderOfPath(const std::string& path);
// The position of the last ".", -1 when there is none.
int FindLastDot(const std::string& name);
// The icon of a folder as a name of the desktop's icon theme, for the job
// buttons and the check dialog (the view loads it with QIcon::fromTheme):
// "user-home" for the home folder, "folder-documents" for the documents
// folder, "drive-harddisk" for the root and other mount points, "folder"
// for any other folder. Without useGivenPath the documents folder is taken.
// 0, or -1 for an empty given path or a path that is not an existing folder.
int GetFolderIcon(const std::string& path, bool useGivenPath, std::string* icon);
// Deletes a folder with everything in it, depth first, never following a
// symbolic link. Returns 1 when the folder was removed, 0 otherwise (and for
// an empty path, or a path that is not a folder).
int DeleteFolderTree(const std::string& folder);
