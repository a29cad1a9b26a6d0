// Saving a run's files: after the last page every temporary file is moved
// into the job's save folder under its generated name. Collisions and
// read-only files are resolved with the user through the message service.
// A file is moved by a rename (a copy into the folder and a rename across
// file systems), so an existing file of that name is replaced only once the
// new one is complete, and never deleted beforehand; a name that was free
// when it was checked is taken only while it is still free. A name never
// takes two pages of one run. Save folders on FAT volumes (USB sticks, SD
// cards), which keep no permission bits and no links, work the same way;
// each saved name is synced into its folder, so that it outlives a power
// cut.
#pragma once
#include <functional>
#include <string>

#include "app/page_output.h"

class CLaunchJobInfo;
struct ProfileInfo;

// Answers of ConfirmDestinationName.
inline constexpr int CONFIRM_USE = 0;
inline constexpr int CONFIRM_STOP = 2;
inline constexpr int CONFIRM_SKIP = 7;

// Removes the work file of a copy into a save folder on another file
// system that is under way, for a program that ends at once (a second
// termination request): the page stays in the run's folder, and no part
// of it is left beside the user's files.
void RemoveCopyInProgress();
// Moves all temporary files of the run (0..FileCounter-1) to their
// destinations and lists those that arrived in host.SavedFiles. 0 done, 1
// stopped by the user, -1 failure (shown, or left to the caller's "ファイル
// の保存に失敗しました。" when a move failed), 2 without job or profile.
// Pages that were not saved stay in the run's work folder (only a page the
// user chose not to save is deleted); a numbered job takes each number
// from its store when the file is named (sequence_number.h) and gives back
// those of pages not saved: when none can be taken nothing more is saved
// (-1). A file that took its name but whose folder could not be synced is
// kept and listed, its name counts as taken, and the save fails (-1) after
// a message naming it (and the page kept in the run's folder, when it was
// copied) as not surely on the disk.
int SaveScannedFiles(std::string* lastPath, CLaunchJobInfo* job, PageOutputHost& host, const ProfileInfo* profile,
                     int button);
// Lets the user change a destination when the job asks for it, when the
// name exists and may not be overwritten, or when `clash` says why the name
// may not be used at all (the text is shown first): CONFIRM_USE with the
// path, CONFIRM_SKIP, CONFIRM_STOP, or -1 for bad arguments.
int ConfirmDestinationName(const CLaunchJobInfo* job, const std::string& destination, PageOutputHost& host,
                           std::string* path, const char* clash = nullptr);
// 0 when the save folder exists or was made (and for a job without
// scanning); -1 after the messages otherwise.
int CheckSaveFolder(const CLaunchJobInfo* job, PageOutputHost& host);
// Deletes the temporary files from..to-1. 0; -1 when their paths cannot be
// made; 2 without a job.
int RemoveTempFiles(int from, int to, const CLaunchJobInfo* job);
// Moves a file: rename, or across file systems a complete copy beside the
// target renamed onto it and the source removed. An existing target is
// replaced only with mayReplace (the caller checked it); otherwise a file
// that appeared there is never touched and the move is refused with
// EEXIST. 0, the errno of the failure (the source then stays), or
// platform::kPublishedUnsynced when the file took the name but its folder
// could not be synced: the file stays there, and a copied source stays too.
// A target that is a symbolic link stays one: the file it names is written
// (a loop of links is refused with ELOOP). The moved file gets the
// permission bits of the file it replaces, or those of a new file.
int MoveSavedFile(const std::string& from, const std::string& to, bool mayReplace);
// Runs before every move with its target (tests widen the time between
// the name check and the move with it); null removes it.
void SetBeforeMoveHook(std::function<void(const std::string&)> hook);
// A file that exists and carries no write permission for anybody.
bool IsReadOnlyFile(const std::string& path);
