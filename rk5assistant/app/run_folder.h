// The work folders of scan runs. They lie in the runs folder in the user's
// state folder (GetRunsFolder), not in the temporary folder, so that pages
// a run keeps outlive a restart of the machine. Each run writes its pages
// into a folder of its own, named by its state:
//   "run-XXXXXX"   a run's pages while it runs. The process that runs it
//                  holds a lock (flock) on the folder's file ".lock" for the
//                  run's whole life, so a start-up never takes a running
//                  run's folder; one without its lock is what a killed or
//                  crashed run left. (A lock file opened for writing, not
//                  the folder itself: network file systems lock only that.)
//   "kept-XXXXXX"  pages that were not saved, after the user was told where.
//   "app-XXXXXX"   pages handed to a built-in application (removed at the
//                  resident program's next start); when the application
//                  could not be started they are kept as "kept-XXXXXX".
// Earlier versions made "run-XXXXXX" folders in the temporary folder
// (GetTempFolder), locked on the folder itself: the start-ups find those
// too and move their pages into the runs folder.
// A run's folder is the process's current run folder from BeginRunFolder to
// EndRunFolder; one run at a time.
#pragma once
#include <string>
#include <vector>

struct PageOutputHost;

// Why a run's folder could not be made: the folder it was to be made in
// (the runs folder, or where it should be) and the errno.
struct RunFolderFailure {
  std::string folder;
  int error = 0;
};
// Makes and locks a new folder for the run and makes it the current one;
// its path (with a trailing "/"), or empty when it cannot be made (then
// why, in `failure`).
std::string BeginRunFolder(RunFolderFailure* failure = nullptr);
// The current run's folder (with a trailing "/"); empty between runs.
std::string CurrentRunFolder();
// Hands the current run's pages to a built-in application (the folder
// becomes "app-..."); its new path (with a trailing "/"), or the old one
// when it could not be renamed.
std::string HandOverRunFolder();
// Ends the run: an empty folder is removed; one that still holds pages
// becomes "kept-..." (unless it was handed over). The kept folder's path
// (with a trailing "/"), else empty. Never throws: when memory runs short
// the folder stays as it is, for the next start to keep and name.
std::string EndRunFolder() noexcept;
// Keeps the pages of a run handed to a built-in application that could not
// be started, as the pages of a run that were not saved are kept: the
// handed-over folder that holds the file becomes "kept-...". The kept
// folder's path (with a trailing "/"); empty when the file lies in no
// handed-over folder of the runs folder or the folder holds nothing.
std::string KeepHandedOverPages(const std::string& file);

// Finds the run folders that runs which are gone left behind, in the runs
// folder and in the temporary folder: those holding pages become
// "kept-..." folders in the runs folder and are returned (with a trailing
// "/"; a folder whose pages could not all be moved is returned too), empty
// ones are removed. Folders of running runs are not touched.
std::vector<std::string> RescueDeadRuns();
// The resident program's start-up clean-up: RescueDeadRuns, then the
// temporary folder and the runs folder are emptied but for the folders of
// running runs and kept folders that still hold pages. Returns what
// RescueDeadRuns found.
std::vector<std::string> ClearWorkFolders();
// Tells the user (message and error log) where the pages of runs that were
// cut off are kept; nothing when there are none.
void ReportDeadRuns(const std::vector<std::string>& kept, PageOutputHost& host);

// Where the current run's pages will be found should the program end now:
// the "kept-..." name its folder takes at the next start (with a trailing
// "/"); empty between runs.
std::string CurrentRunKeptFolder();
// For a message that names a folder of kept pages: the lines that say that
// it lies in the temporary folder, because the state folder cannot be
// written, and may be emptied by a restart (starting with a line break);
// empty for a folder in the state folder.
std::string KeptFolderWarning(const std::string& folder);
