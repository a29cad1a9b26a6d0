// Work files tagged with the process that made them, so that the next
// process can remove what a killed one left behind.
#pragma once
#include <string>

namespace platform {

// "<prefix><process id>-<process-id space>-<system>-": the start of the
// name of a work file or folder that belongs to the calling process; the
// system is the running system's boot id (its host name where there is
// none).
std::string ProcessTag(const std::string& prefix);
// Removes the entries of the folder tagged with a process of this system
// and of the calling process's process-id space that no longer runs
// (files, and folders with their trees; links are removed, never
// followed). Entries of running processes, of other process-id spaces
// (containers sharing the folder) and of other systems (machines sharing
// a home folder over the network, an earlier boot) stay.
void RemoveStaleTagged(const std::string& folder, const std::string& prefix);

}  // namespace platform
