// The work folders of scan runs in the program's private temporary folder.
// Each run writes its pages into a folder of its own, named by its state:
//   "run-XXXXXX"   a run's pages while it runs. The process that runs it
//                  holds a lock on the folder (flock) for the run's whole
//                  life, so a start-up never takes a running run's folder;
//                  one without its lock is what a killed or crashed run left.
//   "kept-XXXXXX"  pages that were not saved, after the user was told where.
//   "app-XXXXXX"   pages handed to a built-in application (removed at the
//                  resident program's next start, as the temporary folder's
//                  other contents are).
// A run's folder is the process's current run folder from BeginRunFolder to
// EndRunFolder; one run at a time.
#pragma once
#include <string>
#include <vector>

struct PageOutputHost;

// Makes and locks a new folder for the run and makes it the current one;
// its path (with a trailing "/"), or empty when it cannot be made.
std::string BeginRunFolder();
// The current run's folder (with a trailing "/"); empty between runs.
std::string CurrentRunFolder();
// Hands the current run's pages to a built-in application (the folder
// becomes "app-..."); its new path (with a trailing "/"), or the old one
// when it could not be renamed.
std::string HandOverRunFolder();
// Ends the run: an empty folder is removed; one that still holds pages
// becomes "kept-..." (unless it was handed over). The kept folder's path
// (with a trailing "/"), else empty.
std::string EndRunFolder();

// Finds the run folders that runs which are gone left behind: those
// holding pages become "kept-..." and are returned (with a trailing "/"),
// empty ones are removed.
// Folders of running runs are not touched.
std::vector<std::string> RescueDeadRuns(const std::string& tempFolder);
// The resident program's start-up clean-up of its temporary folder:
// RescueDeadRuns, then everything is removed but the folders of running
// runs and kept folders that still hold pages. Returns what RescueDeadRuns
// found.
std::vector<std::string> ClearTempFolder(const std::string& tempFolder);
// Tells the user (message and error log) where the pages of runs that were
// cut off are kept; nothing when there are none.
void ReportDeadRuns(const std::vector<std::string>& kept, PageOutputHost& host);
