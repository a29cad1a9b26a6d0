// Names of a run's saved files: the save folder, the job's file name, a
// suffix (sequence number, or date prefix and a counter that follows the
// highest existing one) and the format's extension. Paths are UTF-8.
// MakeNameSuffix sets host.NameCounterFull when the date counter ran out.
#pragma once
#include <string>

#include "app/page_output.h"

class CLaunchJobInfo;
struct ProfileInfo;

// Save paths of this many characters or more are not written.
inline constexpr size_t kMaxSavePathChars = 256;

// The table of the date patterns: the prefix's length and the counter's
// digits; false for a pattern outside 0..7.
bool GetDatePatternSizes(int pattern, int* prefixLength, int* counterDigits);
// Save folder + "/" + file name + extension. 0; 2 without job or profile,
// or with an empty folder; -1 when the format has no extension.
int MakeDestinationBase(const CLaunchJobInfo* job, const ProfileInfo* profile, std::string* path);
// The text put before the extension for file number n (see the file
// header); "err" for a date pattern outside 0..7. A sequence number is
// taken from the job's store at once (sequence_number.h); "err" with
// host.SequenceUnavailable (and host.SequenceLockError) when none could be
// taken.
std::string MakeNameSuffix(CLaunchJobInfo* job, PageOutputHost& host, int button, int fileNumber);
// The destination of file number n. 0, or -1.
int MakeDestinationPath(PageOutputHost& host, CLaunchJobInfo* job, int fileNumber, int button, std::string* path);
// The date prefix followed by the next free counter in the base's folder:
// one more than the highest counter of the files named like the base with
// this prefix (letter case aside), or the nines when such a file exists
// (*counterFull is then set: no free counter is left). 0, -1 for bad
// arguments, 2 without job or profile.
int FindNextCounterSuffix(const CLaunchJobInfo* job, const ProfileInfo* profile, const std::string& prefix,
                          int prefixLength, int counterDigits, const std::string& base, std::string* suffix,
                          bool* counterFull = nullptr);
// The chosen path with the job's extension appended unless it already ends
// with exactly that extension.
std::string ForceJobExtension(const std::string& chosen, const CLaunchJobInfo* job);
// The example name of the job panel (code page 932).
std::string MakeFileNameExample(const CLaunchJobInfo* job, time_t when = std::time(nullptr));
// The number of characters of a UTF-8 path.
size_t PathChars(const std::string& path);
