// Names of the saved files.
#include "app/file_naming.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "app/app_utils.h"
#include "app/launch_job_info.h"
#include "app/launch_job_manager.h"
#include "app/sequence_number.h"
#include "platform/codepage.h"
#include "settings/profile_manager.h"

namespace {
// Builds the path of each saved file from folder, job name, suffix and extension.
// MakeDestinationPath first makes the base path, then asks MakeNameSuffix for a sequence number or
// a date prefix with counter, and puts the result before the extension. The host object carries
// the date prefixes in and the outcome flags and used numbers out. Date counters come from listing
// the folder, sequence numbers from the job's store, so asking for a suffix can have a lasting
// effect.
struct DatePatternSize {
  int prefixLength;
  int counterDigits;
};
// Each length is that of the formatted strftime pattern with the same index, closing hyphen
// included: "%Y%m%d-" gives 8 + 1 = 9. Change both tables together.
constexpr DatePatternSize kDatePatternSizes[] = {{20, 2}, {18, 2}, {16, 2}, {14, 2}, {11, 4}, {9, 4}, {9, 4}, {7, 4}};

// Zero-padded decimal; the digit count is bounded by the longest path that
// is ever written, so a count read from the file cannot run away.
std::string ZeroPadded(long long number, int digits) {
  // The extra 32 bytes of the buffer hold a sign, the terminator and any number longer than its
  // padding. 7 with 3 digits gives "007"; 1234 with 3 digits stays "1234".
  if (digits > static_cast<int>(kMaxSavePathChars)) digits = static_cast<int>(kMaxSavePathChars);
  char buffer[kMaxSavePathChars + 32];
  std::snprintf(buffer, sizeof(buffer), "%.*lld", digits < 0 ? 0 : digits, number);
  return buffer;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Equal without regard to ASCII letter case (the case rule of the folders
// the names were made for).
bool SameText(const std::string& a, size_t at, const std::string& b) {
  if (at + b.size() > a.size()) return false;
  for (size_t i = 0; i < b.size(); ++i)
    if (Lower(a[at + i]) != Lower(b[i])) return false;
  return true;
}

// The position of the extension's "." in the file-name part of a path.
size_t ExtensionDot(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name, as in "/a.b/scan", and is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}
}  // namespace

size_t PathChars(const std::string& path) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped, so a three-byte kana counts as one
  // character.
  for (char c : path)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

bool GetDatePatternSizes(int pattern, int* prefixLength, int* counterDigits) {
  if (pattern < 0 || pattern > 7) return false;
  if (prefixLength) *prefixLength = kDatePatternSizes[pattern].prefixLength;
  if (counterDigits) *counterDigits = kDatePatternSizes[pattern].counterDigits;
  return true;
}

int MakeDestinationBase(const CLaunchJobInfo* job, const ProfileInfo* profile, std::string* path) {
  if (!job || !profile || !path) return 2;
  std::string folder = job->GetSaveFolder();
  if (folder.empty()) return 2;
  std::string extension;
  // The extension is settled before the output is assigned, so a failure leaves *path untouched.
  if (GetJobFileExtension(job, &extension) != 0) return -1;
  if (folder.back() != '/') folder += '/';
  *path = folder + platform::Cp932ToUtf8(job->SaveFileName) + extension;
  return 0;
}

std::string MakeNameSuffix(CLaunchJobInfo* job, PageOutputHost& host, int button, int fileNumber) {
  // Cleared before any return, so the flags describe this call and not an earlier file.
  host.NameCounterFull = false;
  host.SequenceUnavailable = false;
  host.SequenceLockError = 0;
  if (!job) return "err";
  if (job->PrefixType == 1) {
    // Taken from the stored settings now, so that no other run or program
    // of the job names a file with it.
    SequenceNumber taken;
    if (!TakeSequenceNumber(host.Jobs, button, job, &taken, &host.SequenceLockError)) {
      host.SequenceUnavailable = true;
      return "err";
    }
    host.UsedSequenceNumber = taken.number;
    host.UsedSequenceNext = taken.next;
    // A digit count below 1 falls back to 3, so number 7 becomes "007".
    return ZeroPadded(taken.number, job->PrefixNumberDigit < 1 ? 3 : job->PrefixNumberDigit);
  }
  if (job->PrefixType != 0) return {};
  std::string prefix;
  if (fileNumber >= 0 && fileNumber < static_cast<int>(host.DatePrefixes.size())) {
    // The swap empties the host's slot, so each prefix serves once. A second call with the same
    // file number gets an empty prefix, fails the length check in FindNextCounterSuffix and
    // returns an empty suffix.
    prefix.swap(host.DatePrefixes[fileNumber]);
  }
  int prefixLength = 0;
  int digits = 0;
  if (!GetDatePatternSizes(job->PrefixDateTimePattern, &prefixLength, &digits)) return "err";
  const ProfileInfo* profile = host.Profiles ? host.Profiles->GetCurrentInfo(button) : nullptr;
  std::string base;
  std::string suffix;
  if (MakeDestinationBase(job, profile, &base) != 0 ||
      FindNextCounterSuffix(job, profile, prefix, prefixLength, digits, base, &suffix, &host.NameCounterFull) != 0)
    return {};
  return suffix;
}

int MakeDestinationPath(PageOutputHost& host, CLaunchJobInfo* job, int fileNumber, int button, std::string* path) {
  if (!job || !path) return -1;
  const ProfileInfo* profile = host.Profiles ? host.Profiles->GetCurrentInfo(button) : nullptr;
  std::string base;
  // Checked before the suffix is made, so no sequence number is used up for a destination that
  // cannot be formed.
  if (MakeDestinationBase(job, profile, &base) != 0 || base.empty()) return -1;
  std::string suffix = MakeNameSuffix(job, host, button, fileNumber);
  if (suffix == "err") return -1;
  // "/scans/doc.pdf" with suffix "007" becomes "/scans/doc007.pdf".
  size_t dot = ExtensionDot(base);
  *path = dot == std::string::npos ? base + suffix : base.substr(0, dot) + suffix + base.substr(dot);
  return 0;
}

int FindNextCounterSuffix(const CLaunchJobInfo* job, const ProfileInfo* profile, const std::string& prefix,
                          int prefixLength, int counterDigits, const std::string& base, std::string* suffix,
                          bool* counterFull) {
  if (!job || !profile) return 2;
  // Eighteen digits always fit a long long, so neither std::stoll nor the increment below can
  // overflow. The prefix must have exactly the table's length, since the matching relies on fixed
  // positions.
  if (!suffix || counterDigits < 1 || counterDigits > 18 || prefixLength < 0 ||
      prefix.size() != static_cast<size_t>(prefixLength))
    return -1;
  size_t slash = base.rfind('/');
  size_t dot = ExtensionDot(base);
  if (slash == std::string::npos || dot == std::string::npos) return -1;
  // For a file directly below the root the part before the slash is empty, and opendir needs "/".
  const std::string folder = slash == 0 ? "/" : base.substr(0, slash);
  const std::string head = base.substr(slash + 1, dot - slash - 1) + prefix;
  const std::string extension = base.substr(dot);
  const std::string nines(static_cast<size_t>(counterDigits), '9');

  // The listing's order is arbitrary: the counter follows the highest one.
  long long highest = 0;
  bool full = false;
  // Closed however the listing ends (memory that runs short included).
  if (const std::unique_ptr<DIR, int (*)(DIR*)> dir{opendir(folder.c_str()), closedir}) {
    while (struct dirent* entry = readdir(dir.get())) {
      const std::string name = entry->d_name;
      // The exact length makes the counter's position certain and rules out names with a wider or
      // narrower counter.
      if (name.size() != head.size() + counterDigits + extension.size()) continue;
      if (!SameText(name, 0, head) || !SameText(name, head.size() + counterDigits, extension)) continue;
      const std::string counter = name.substr(head.size(), counterDigits);
      // std::stoll would throw on a counter without digits and would stop early at a stray letter.
      if (counter.find_first_not_of("0123456789") != std::string::npos) continue;
      if (counter == nines) full = true;
      highest = std::max(highest, std::stoll(counter));
    }
  }
  *suffix = prefix + (full ? nines : ZeroPadded(highest + 1, counterDigits));
  if (counterFull) *counterFull = full;
  return 0;
}

std::string ForceJobExtension(const std::string& chosen, const CLaunchJobInfo* job) {
  std::string extension;
  if (GetJobFileExtension(job, &extension) != 0) return chosen;
  // The comparison is case-sensitive, unlike the folder search: for a PDF job "a.PDF" becomes
  // "a.PDF.pdf".
  if (chosen.size() >= extension.size() &&
      chosen.compare(chosen.size() - extension.size(), extension.size(), extension) == 0)
    return chosen;
  return chosen + extension;
}

// Works from the job alone: it neither takes a sequence number nor lists the folder, so the date
// form always shows the first counter.
std::string MakeFileNameExample(const CLaunchJobInfo* job, time_t when) {
  if (!job) return {};
  if (job->PrefixType == 0) return job->SaveFileName + GetDateTimePatternSample(job->PrefixDateTimePattern, when);
  if (job->PrefixType == 1) return job->SaveFileName + ZeroPadded(job->PrefixNumberStart, job->PrefixNumberDigit);
  return job->SaveFileName;
}
