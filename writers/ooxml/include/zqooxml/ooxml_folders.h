// Folder operations of the writers' work folders. Paths are UTF-8 with "/"
// as the separator.
#pragma once
#include <string>

#include "zqdocument/afx.h"

// The last character of the string (a whole UTF-8 sequence); empty for an
// empty string.
CString GetLastChar(const char* text);
// True when the path names a folder; the answer is the same with and
// without a trailing "/".
bool FolderExists(const char* path);
// Makes every missing level of the path (mode 0700); the first level that
// cannot be made ends the walk. Returns 1.
int CreateFolderPath(const char* path);
// Deletes the folder with everything in it, following no link. Refuses a
// null path or one shorter than 4 characters (0). 1 when the folder is gone.
int DeleteFolderTree(const char* path);
