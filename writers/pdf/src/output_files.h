// File-system steps of a job: the temporary file, missing folders and the
// final copy of the finished document to the output path.
#pragma once
#include <string>

namespace zqpdf {

// Creates every missing folder above `path` (its folder part). False when
// one cannot be made or a component is not a folder.
bool MakeParentFolders(const std::string& path);
// A new empty temporary file "pdf-<process id>-…" in the private temporary
// folder, or in its sub-folder `subFolder` (made when missing), after the
// files there of processes that are gone were removed. Empty on failure.
std::string MakeTempFile(const std::string& subFolder);
// A sub-folder name the caller may give: no separator, no "..".
bool IsSafeSubFolder(const std::string& name);
// Copies `from` to a new file beside `to` (".zqpdf<process tag>….tmp"; those
// of writers that are gone are removed first) and renames it over `to`, so
// the output path holds either its old file or the whole new one. On
// failure the new file is deleted and an existing file at `to` is left
// alone; a new file published whose folder could not be synced stays, and
// the result is a failure all the same. An output path that is a symbolic
// link stays one: the file it names is written, the copy beside that file;
// a loop of links is refused (errno ELOOP).
bool PublishFile(const std::string& from, const std::string& to);

}  // namespace zqpdf
