// Test builds only: file systems that tests cannot mount. A folder can be
// made to answer as a FAT volume of another device answers (USB sticks, SD
// cards): files in it take no permission bits (fchmod: EPERM) and no links
// (EPERM), renames in it have no no-replace form (EINVAL), and a rename or
// link between it and any other folder fails with EXDEV. The file helpers'
// renames and folder syncs can be recorded in their order, and folder syncs
// made to fail as a disk with an I/O error fails them. The renames of a
// folder's entries can be refused as in a folder the user may not change.
#pragma once
#include <cerrno>
#include <string>
#include <vector>

namespace platform::testing {

// The folder (an absolute path) that acts as a FAT volume; empty ends it.
void ActAsFatVolume(const std::string& folder);
// The folder (an absolute path) that acts as a second disk with the file
// system of the system's own: renames and links between it and any other
// folder fail with EXDEV, its files keep their permission bits and links;
// empty ends it (and a FAT volume as well).
void ActAsOtherDevice(const std::string& folder);
// Starts (or, with nullptr, stops) recording what the file helpers do to
// publish a file: "rename <to>" for each rename or link that made a name,
// "sync <folder>" for each folder synced.
void RecordPublishing(std::vector<std::string>* record);
// Makes the folder syncs of the file helpers after the first `after` fail
// with `error` (EIO), after the rename each follows took effect; 0 ends it.
void FailFolderSyncs(int error, int after = 0);
// Makes the file helpers' renames and links into or out of the folder (an
// absolute path; its own entries, not those of its sub-folders) fail with
// `error` (EACCES), as in a folder that may not be changed, for root too;
// an empty folder ends it.
void FailRenamesIn(const std::string& folder, int error = EACCES);
// Makes the reads of the file (an absolute path, as the file helpers read
// it whole) fail with `error` (EIO, a failing disk or network home) from
// its open after the first `after` on; an error of 0 ends it.
void FailReadsOf(const std::string& file, int error, int after = 0);
// Makes the process's status unreadable to the file helpers, as where no
// /proc is mounted (some chroots and containers); false ends it.
void HideProcessStatus(bool hidden);

}  // namespace platform::testing
