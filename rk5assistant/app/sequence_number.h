// The sequence numbers of numbered jobs (PrefixType 1), shared by every run
// and program of the user: the resident program, a run without windows and
// a second run of the same job all name their files from one stored number.
// A number is taken from the settings file at the moment a file is named,
// under a lock that all of them take (the lock file "Rk5SequenceNumber" in
// the private runtime folder, flock), and the number after it is stored at
// once; so no number names two files. A number is given back (a page that
// was not saved) only while nobody has taken a later one: the stored number
// never goes back below a number another run has taken.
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

// Holds the lock while it lives. It waits for another holder, ten seconds
// at most (Held() false after that); where no lock file can be had (no
// private runtime folder to lock in), it holds nothing and says Held()
// true: the numbers then work as without it.
class SequenceNumberLock {
 public:
  SequenceNumberLock();
  ~SequenceNumberLock();
  SequenceNumberLock(const SequenceNumberLock&) = delete;
  SequenceNumberLock& operator=(const SequenceNumberLock&) = delete;
  bool Held() const { return held_; }

 private:
  bool turn_ = false;    // this thread's turn in the process
  bool locked_ = false;  // the lock file is locked
  bool held_ = false;
};

// Takes the next number of the slot's job from the settings file and stores
// the one after it; the job in memory gets the stored start. Without a store
// the job's own start is used. False when the lock could not be had or the
// settings file could not be written: then no number was taken.
bool TakeSequenceNumber(CLaunchJobManager* jobs, int slot, CLaunchJobInfo* job, SequenceNumber* taken);
// Gives a taken number back: the stored start becomes that number again
// only while it still is the start stored after it. The job in memory gets
// the stored start.
void GiveSequenceNumberBack(CLaunchJobManager* jobs, int slot, CLaunchJobInfo* job, const SequenceNumber& taken);
