// The system calls with which the file helpers publish files: where a file
// takes its permission bits, links and renames. Test builds can make a
// folder answer them as a FAT volume on another device does (see
// platform/file_faults.h); otherwise they are the plain calls.
#pragma once
#include <sys/types.h>

namespace platform::calls {

int ChangeMode(int fd, mode_t mode);
int Link(const char* from, const char* to);
int Rename(const char* from, const char* to);
// A rename that fails with EEXIST where `to` exists.
int RenameExclusive(const char* from, const char* to);
// fsync of a folder's descriptor; `folder` names it for the record.
int SyncFolder(int fd, const char* folder);
// Called once for each open of a whole file to read: 0, or the error its
// reads fail with (test builds only).
int ReadFault(const char* path);
// The file in which the kernel tells the process's state (its umask);
// test builds can make it one that is not there, as without /proc.
const char* ProcessStatusFile();

}  // namespace platform::calls
