// Work files tagged with the process that made them, so that the next
// process can remove what a killed one left behind.
#pragma once
#include <string>

namespace platform {

// "<prefix><process id>-<process-id space>-<machine>-<boot>-": the start
// of the name of a work file or folder that belongs to the calling
// process; the machine is the machine id ("0" when none can be read), the
// boot the running system's boot id.
std::string ProcessTag(const std::string& prefix);
// Removes the entries of the folder whose writer is gone (files, and
// folders with their trees; links are removed, never followed): those of
// this boot tagged with a process of the calling process's process-id
// space that no longer runs, and those of another boot of this machine
// once they are older than a day. Entries of running processes, of other
// process-id spaces (containers sharing the folder) and of other machines
// (sharing a home folder over the network) stay. Entries whose machine
// cannot be told go once they are older than a day: those that earlier
// versions tagged with the host name in place of the machine id, or
// without it ("<prefix><pid>-<space>-<system>-..."), or not at all
// ("<prefix>XXXXXX.tmp"), and all of another boot where this machine has
// no machine id.
void RemoveStaleTagged(const std::string& folder, const std::string& prefix);
// Removes the files of the folder that earlier versions left there under
// a unique name without a tag ("<prefix>" followed by its random letters,
// perhaps a suffix) once they are older than a day: a file that a process
// is still writing is newer. Folders and links stay.
void RemoveDayOldUntagged(const std::string& folder, const std::string& prefix);
// A folder of the private temporary folder that is the calling process's
// own ("<tag>work" of ProcessTag(prefix)): made at the first call in each
// process, when the folders of the prefix whose processes are gone are
// removed (what a killed process left in its folder goes with them), made
// again (the private temporary folder too) at a later call that finds it
// gone, and removed with what it holds when the process ends normally.
// Empty when it cannot be made.
std::string ProcessTempFolder(const std::string& prefix);

}  // namespace platform
