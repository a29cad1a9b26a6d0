// Work files tagged with the process that made them, so that the next
// process can remove what a killed one left behind.
#pragma once
#include <string>

namespace platform {

// "<prefix><process id>-<process-id space>-": the start of the name of a
// work file or folder that belongs to the calling process.
std::string ProcessTag(const std::string& prefix);
// Removes the entries of the folder tagged with a process of the calling
// process's process-id space that no longer runs (files, and folders with
// their trees; links are removed, never followed). Entries of running
// processes, and of other process-id spaces (containers sharing the
// folder), stay.
void RemoveStaleTagged(const std::string& folder, const std::string& prefix);

}  // namespace platform
