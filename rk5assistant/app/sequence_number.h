// The sequence numbers of numbered jobs (PrefixType 1), shared by every run
// and program of the user: the resident program, a run without windows and
// a second run of the same job all name their files from one stored number.
// A number is taken from the settings file at the moment a file is named,
// under the settings file's lock that all of them take for every write of
// the file (settings_guard.h), and the number after it is stored at once;
// so no number names two files. Where the lock cannot be had, no number is
// taken. A number is given back (a page that was not saved) only while
// nobody has taken a later one: the stored number never goes back below a
// number another run has taken.
#pragma once

class CLaunchJobInfo;
class CLaunchJobManager;

// The number a name takes and the start stored after it: a start of 0
// counts as 1; past the digit count the next start is 0 (used as 1).
struct SequenceNumber {
  int number = 0;
  int next = 0;
};
SequenceNumber NextSequenceNumber(int start, int digits);

// Takes the next number of the slot's job from the settings file and stores
// the one after it; the job in memory gets the stored start. Without a store
// the job's own start is used. False when the lock could not be had (its
// error in `lockError`, else 0 there) or the settings file could not be
// written: then no number was taken.
bool TakeSequenceNumber(CLaunchJobManager* jobs, int slot, CLaunchJobInfo* job, SequenceNumber* taken,
                        int* lockError = nullptr);
// Gives a taken number back: the stored start becomes that number again
// only while it still is the start stored after it. The job in memory gets
// the stored start.
void GiveSequenceNumberBack(CLaunchJobManager* jobs, int slot, CLaunchJobInfo* job, const SequenceNumber& taken);
