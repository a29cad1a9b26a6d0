// Work files tagged with the process that made them, so that the next
// process can remove what a killed one left behind.
#pragma once
#include <string>

namespace platform {

// "<prefix><process id>-<process-id space>-<host>-<boot>-": the start of
// the name of a work file or folder that belongs to the calling process;
// the host is the host name's letters and digits, the boot the running
// system's boot id.
std::string ProcessTag(const std::string& prefix);
// Removes the entries of the folder whose writer is gone (files, and
// folders with their trees; links are removed, never followed): those
// tagged with this host and an earlier boot, and those of this boot tagged
// with a process of the calling process's process-id space that no longer
// runs. Entries of running processes, of other process-id spaces
// (containers sharing the folder) and of other hosts (machines sharing a
// home folder over the network) stay. Work files that earlier versions
// named without the host ("<prefix><pid>-<space>-<system>-...") or without
// a tag ("<prefix>XXXXXX.tmp") go once they are older than a day.
void RemoveStaleTagged(const std::string& folder, const std::string& prefix);

}  // namespace platform
