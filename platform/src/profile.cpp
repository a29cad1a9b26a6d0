// Private-profile files.
#include "platform/profile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "platform/codepage.h"
#include "platform/files.h"

namespace platform {
namespace {

std::mutex g_profileMutex;

// Longer lines are junk to the reader: kept on a rewrite, never parsed.
constexpr size_t kMaxLineBytes = 65536;

struct Entry {
  std::string key;    // empty for a comment or a blank line
  std::string value;
  std::string raw;    // the line as read, kept for comments and blank lines
  bool hasEquals = true;  // false for a bare word: looked up, never listed
};
struct Section {
  std::string name;
  std::vector<Entry> entries;
};
struct Profile {
  std::vector<Entry> preamble;  // lines before the first section
  std::vector<Section> sections;
};

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// ASCII case-insensitive comparison that never folds a trail byte of a
// double-byte character. A lead byte that ends the name has no trail and
// is compared as it is.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (IsCp932LeadByte(x)) {
      if (x != y) return false;
      if (i + 1 < a.size() && a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

Profile Parse(const std::string& text) {
  Profile p;
  std::vector<Entry>* target = &p.preamble;
  size_t pos = 0;
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF)
    pos = 3;
  // Lines end in CR LF, LF or a lone CR.
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    if (end != std::string::npos && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    if (line.size() > kMaxLineBytes) {
      // Kept as it is on a rewrite, but neither a section nor a key.
      target->push_back(Entry{{}, {}, std::move(line), true});
      continue;
    }
    std::string t = Trim(line);
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      p.sections.push_back({Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)), {}});
      target = &p.sections.back().entries;
      continue;
    }
    Entry e;
    e.raw = line;
    if (!t.empty() && t[0] != ';') {
      size_t eq = t.find('=');
      if (eq != std::string::npos) {
        e.key = Trim(std::string_view(t).substr(0, eq));
        e.value = Trim(std::string_view(t).substr(eq + 1));
      } else {
        e.key = t;  // a key without '=' reads as an empty value
        e.hasEquals = false;
      }
    }
    target->push_back(std::move(e));
  }
  return p;
}

std::string Render(const Profile& p) {
  std::string out;
  auto lines = [&out](const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      out += e.raw;
      out += "\r\n";
    }
  };
  lines(p.preamble);
  for (const Section& s : p.sections) {
    out += "[" + s.name + "]\r\n";
    lines(s.entries);
  }
  return out;
}

// The parsed files, each with the identity of the file it came from: a
// file is read and parsed again only when its size, modification time or
// inode changed (every rewrite here goes through a new inode).
struct FileStamp {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0;  // nanoseconds
  bool operator==(const FileStamp& o) const {
    return present == o.present && device == o.device && inode == o.inode && size == o.size &&
           modified == o.modified;
  }
};
struct CachedProfile {
  std::string path;
  FileStamp stamp;
  std::shared_ptr<const Profile> profile;
};
constexpr size_t kCachedFiles = 8;
constexpr int64_t kSettledNanoseconds = 100000000;
std::list<CachedProfile> g_cache;  // most recently used first; under g_profileMutex

FileStamp StampOf(const char* file) {
  FileStamp stamp;
  struct stat st {};
  if (!file || ::stat(file, &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.present = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

void Remember(const std::string& path, const FileStamp& stamp, std::shared_ptr<const Profile> profile) {
  for (auto it = g_cache.begin(); it != g_cache.end(); ++it)
    if (it->path == path) {
      g_cache.erase(it);
      break;
    }
  if (!stamp.present) return;  // a missing file is read again next time
  g_cache.push_front(CachedProfile{path, stamp, std::move(profile)});
  if (g_cache.size() > kCachedFiles) g_cache.pop_back();
}

// The files whose read failed in this process, each with the error of its
// last failed read. Under g_profileMutex. A file stays here, whatever file
// takes its name meanwhile, until the program says that it has read it
// again and rebuilt from it what it keeps in memory (ProfileTakenUp): until
// then its records in memory may be the built-in defaults that a failed
// read left, and no batch (a record written whole) writes the file.
std::map<std::string, int> g_readFailures;

// The error of the file's last failed read not yet taken up; 0 when none.
int KnownReadError(const char* file) {
  const auto it = g_readFailures.find(file);
  return it == g_readFailures.end() ? 0 : it->second;
}

void NoteReadError(const char* file, int error) { g_readFailures[file] = error; }

// Text this program does not read as its own: UTF-16 or UTF-32 (with or
// without a byte-order mark), whose NUL bytes no code page 932 file has.
// Parsed byte by byte it reads as nothing, and a rewrite would break it.
bool ForeignText(const std::string& text) {
  if (text.size() >= 2) {
    const unsigned char a = static_cast<unsigned char>(text[0]), b = static_cast<unsigned char>(text[1]);
    if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) return true;
  }
  return text.find('\0') < 4;
}

// The parsed file, from the cache while the file is unchanged; empty, with
// the error in *readError, when it is there but cannot be read whole.
// Called with g_profileMutex held.
std::shared_ptr<const Profile> Load(const char* file, int* readError = nullptr) {
  if (readError) *readError = 0;
  if (!file) return std::make_shared<Profile>();
  const FileStamp before = StampOf(file);
  for (auto it = g_cache.begin(); it != g_cache.end(); ++it)
    if (it->path == file && it->stamp == before) {
      g_cache.splice(g_cache.begin(), g_cache, it);
      return it->profile;
    }
  // Read again at each look while it is not cached, also after a failed
  // read: a file made readable again (a permission restored) is read.
  int error = 0;
  std::string text;
  if (!ReadWholeFile(file, &text, 64u << 20)) {
    // Missing is empty; anything else is an error.
    if (errno != ENOENT && errno != ENOTDIR) error = errno;
    text.clear();
  } else if (ForeignText(text)) {
    error = EILSEQ;
  }
  if (error != 0) NoteReadError(file, error);
  if (error != 0) {
    if (readError) *readError = error;
    return std::make_shared<Profile>();
  }
  std::shared_ptr<const Profile> profile = std::make_shared<Profile>(Parse(text));
  // A file that changed while it was read is not kept, nor one changed
  // moments ago: a change within the same clock tick would not show.
  const FileStamp after = StampOf(file);
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t age = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec - after.modified;
  if (after == before && after.size == static_cast<off_t>(text.size()) && age > kSettledNanoseconds)
    Remember(file, after, profile);
  return profile;
}

// The calling thread's open batch: the file's text with its gathered
// writes, or the error that keeps it from writing.
struct BatchState {
  std::string path;
  Profile profile;
  std::string original;  // the text of the file as read: not written again unchanged
  bool dirty = false;
  int error = 0;
};
thread_local BatchState* t_batch = nullptr;

// The batch's profile when the thread has one open for the file.
Profile* BatchFor(const char* file) {
  return t_batch && file && t_batch->path == file ? &t_batch->profile : nullptr;
}

// The parsed file as the calling thread sees it. Called with
// g_profileMutex held.
std::shared_ptr<const Profile> View(const char* file) {
  if (Profile* batch = BatchFor(file)) return std::shared_ptr<const Profile>(std::shared_ptr<void>(), batch);
  return Load(file);
}

// The parsed file to change and write back: the cached parse itself, taken
// out of the cache (under g_profileMutex nobody else holds it), or a copy.
// Should the write fail, the next lookup reads the file again. Null (errno
// set) for a file that cannot be read.
std::shared_ptr<Profile> LoadForChange(const char* file) {
  int readError = 0;
  std::shared_ptr<const Profile> current = Load(file, &readError);
  if (readError != 0) {
    errno = readError;
    return nullptr;
  }
  for (auto it = g_cache.begin(); it != g_cache.end(); ++it)
    if (it->path == file) {
      g_cache.erase(it);
      break;
    }
  // Every parse is made as a changeable Profile and only handed out as const.
  if (current.use_count() == 1) return std::const_pointer_cast<Profile>(current);
  return std::make_shared<Profile>(*current);
}

bool HasEdgeBlank(std::string_view s) {
  return !s.empty() && (s.front() == ' ' || s.front() == '\t' || s.back() == ' ' || s.back() == '\t');
}
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Whether the line "key=value" that a write makes reads back as this key
// and value, in a section of that name: then the changed parse is what a
// parse of the written file gives, and it need not be parsed again.
bool ReadsBack(std::string_view section, std::string_view key, std::string_view value) {
  return !HasEdgeBlank(section) && !HasLineBreak(section) && section.find(']') == std::string_view::npos &&
         !key.empty() && !HasEdgeBlank(key) && !HasLineBreak(key) && key.find('=') == std::string_view::npos &&
         key.front() != '[' && key.front() != ';' && !HasEdgeBlank(value) && !HasLineBreak(value) &&
         key.size() + 1 + value.size() <= kMaxLineBytes;
}

template <class P>
auto FindSection(P& p, std::string_view name) -> decltype(&p.sections[0]) {
  for (auto& s : p.sections)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

template <class S>
auto FindKey(S& s, std::string_view key) -> decltype(&s.entries[0]) {
  for (auto& e : s.entries)
    if (!e.key.empty() && SameName(e.key, key)) return &e;
  return nullptr;
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(0, e));
}

std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
    return v.substr(1, v.size() - 2);
  return v;
}

// Copies a null-separated list, cut so that it always ends in two nulls.
// As on Windows, a list that fills the buffer exactly counts as cut off
// (size - 2 comes back).
DWORD CopyList(const std::vector<std::string>& names, LPSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  if (size == 1) {
    out[0] = '\0';
    return 0;
  }
  DWORD used = 0;
  for (const std::string& n : names) {
    if (used + n.size() + 1 >= size - 1) {
      DWORD room = size - 1 - used;
      if (room > 0) {
        std::memcpy(out + used, n.data(), room - 1 > 0 ? room - 1 : 0);
        used += room - 1;
        out[used++] = '\0';
      }
      out[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(out + used, n.data(), n.size());
    used += static_cast<DWORD>(n.size());
    out[used++] = '\0';
  }
  out[used] = '\0';
  if (used == 0 && size >= 2) out[1] = '\0';
  return used;
}

std::optional<std::string> Lookup(const char* section, const char* key, const char* file) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  const std::shared_ptr<const Profile> p = View(file);
  const Section* s = FindSection(*p, section);
  if (!s) return std::nullopt;
  const Entry* e = FindKey(*s, key);
  if (!e) return std::nullopt;
  return Unquote(e->value);
}

// The guarded files and their guards.
std::mutex g_guardMutex;
std::map<std::string, ProfileGuard> g_guards;  // under g_guardMutex

bool GuardOf(const std::string& file, ProfileGuard* guard) {
  std::lock_guard<std::mutex> lock(g_guardMutex);
  const auto it = g_guards.find(file);
  if (it == g_guards.end()) return false;
  *guard = it->second;
  return true;
}

}  // namespace

void GuardProfileFile(const std::string& file, const ProfileGuard& guard) {
  std::lock_guard<std::mutex> lock(g_guardMutex);
  g_guards[file] = guard;
}

ProfileLock::ProfileLock(const std::string& file) {
  // Inside the thread's batch of the file that could not have it: no
  // second wait.
  if (t_batch && t_batch->path == file && t_batch->error != 0) {
    error_ = t_batch->error;
    return;
  }
  ProfileGuard guard;
  if (!GuardOf(file, &guard)) return;
  if (guard.waiting && guard.waitMs > 0) {
    // Taken at once, or else waited for with the waiting told.
    lock_ = std::make_unique<SettingsLock>(guard.lockFile, 0);
    if (lock_->Error() == ETIMEDOUT) {
      lock_.reset();
      guard.waiting(true);
      lock_ = std::make_unique<SettingsLock>(guard.lockFile, guard.waitMs);
      guard.waiting(false);
    }
  } else {
    lock_ = std::make_unique<SettingsLock>(guard.lockFile, guard.waitMs);
  }
  error_ = lock_->Error();
  if (error_ == 0) return;
  lock_.reset();
  if (guard.refused) guard.refused(file, error_);
}

ProfileLock::~ProfileLock() = default;

int ProfileReadError(const std::string& file) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  int error = 0;
  if (t_batch && t_batch->path == file) return KnownReadError(file.c_str());
  Load(file.c_str(), &error);
  return error;
}

int ProfileReadFailure(const std::string& file) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  return KnownReadError(file.c_str());
}

void ProfileTakenUp(const std::string& file) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  g_readFailures.erase(file);
}

std::vector<std::string> GetProfileSectionNames(const std::string& file) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  const std::shared_ptr<const Profile> p = View(file.c_str());
  std::vector<std::string> names;
  for (const Section& s : p->sections) names.push_back(s.name);
  return names;
}

std::vector<std::string> GetProfileKeys(const std::string& file, const std::string& section) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  const std::shared_ptr<const Profile> p = View(file.c_str());
  std::vector<std::string> keys;
  if (const Section* s = FindSection(*p, section))
    for (const Entry& e : s->entries)
      if (!e.key.empty() && e.hasEquals) keys.push_back(e.key);
  return keys;
}

std::string GetProfileString(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& defaultValue) {
  auto v = Lookup(section.c_str(), key.c_str(), file.c_str());
  return v ? *v : TrimRight(defaultValue);
}

int GetProfileInt(const std::string& file, const std::string& section, const std::string& key, int defaultValue) {
  return static_cast<int>(GetPrivateProfileIntA(section.c_str(), key.c_str(), defaultValue, file.c_str()));
}

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

}  // namespace platform

using namespace platform;

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned, DWORD size,
                               LPCSTR fileName) {
  if (!returned || size == 0) return 0;
  if (!section) return CopyList(GetProfileSectionNames(fileName ? fileName : ""), returned, size);
  if (!key) return CopyList(GetProfileKeys(fileName ? fileName : "", section), returned, size);
  auto v = Lookup(section, key, fileName);
  std::string value = v ? *v : TrimRight(defaultValue ? defaultValue : "");
  DWORD n = static_cast<DWORD>(value.size() < size - 1 ? value.size() : size - 1);
  std::memcpy(returned, value.data(), n);
  returned[n] = '\0';
  return n;
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  auto v = Lookup(section, key, fileName);
  if (!v || v->empty()) return static_cast<UINT>(defaultValue);
  const char* s = v->c_str();
  bool negative = false;
  if (*s == '-' || *s == '+') negative = (*s++ == '-');
  uint32_t base = 10;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16, s += 2;
  uint32_t value = 0;
  for (; *s; ++s) {
    int d;
    if (*s >= '0' && *s <= '9') d = *s - '0';
    else if (base == 16 && *s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
    else if (base == 16 && *s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
    else break;
    value = value * base + static_cast<uint32_t>(d);
  }
  return negative ? static_cast<UINT>(0u - value) : value;
}

namespace platform {
namespace {
// Applies one write to a parsed file; false when it changed nothing.
bool Apply(Profile& p, LPCSTR section, LPCSTR key, LPCSTR value) {
  Section* s = FindSection(p, section);
  if (!key) {
    for (size_t i = 0; i < p.sections.size(); ++i)
      if (SameName(p.sections[i].name, section)) {
        p.sections.erase(p.sections.begin() + static_cast<long>(i));
        return true;
      }
    return false;
  } else if (!value) {
    if (s)
      for (size_t i = 0; i < s->entries.size(); ++i)
        if (!s->entries[i].key.empty() && SameName(s->entries[i].key, key)) {
          s->entries.erase(s->entries.begin() + static_cast<long>(i));
          return true;
        }
    return false;
  } else {
    if (!s) {
      p.sections.push_back({section, {}});
      s = &p.sections.back();
    }
    Entry* e = FindKey(*s, key);
    if (e) {
      std::string raw = e->key + "=" + value;
      if (e->hasEquals && e->raw == raw) return false;
      e->value = value;
      e->raw = std::move(raw);
      e->hasEquals = true;
    } else {
      // New keys go after the section's last key, before trailing blank lines.
      size_t at = s->entries.size();
      while (at > 0 && Trim(s->entries[at - 1].raw).empty()) --at;
      s->entries.insert(s->entries.begin() + static_cast<long>(at), Entry{key, value, std::string(key) + "=" + value});
    }
  }
  return true;
}

// Writes the parsed file. When the change reads back as made, the changed
// parse becomes the cached one; otherwise the written text is parsed again.
// Called with g_profileMutex held.
bool Store(const std::string& fileName, std::shared_ptr<Profile> p, bool readsBack) {
  const std::string text = Render(*p);
  if (!WriteFileAtomic(fileName, text)) return false;
  // What was written is what the next lookup reads, unless the file changed since.
  const FileStamp stamp = StampOf(fileName.c_str());
  if (stamp.size == static_cast<off_t>(text.size()))
    Remember(fileName, stamp, readsBack ? std::move(p) : std::make_shared<Profile>(Parse(text)));
  return true;
}
}  // namespace

ProfileBatch::ProfileBatch(const std::string& file) : ProfileBatch(file, false) {}

ProfileBatch::ProfileBatch(const std::string& file, bool recordsReadWhole) {
  if (t_batch || file.empty()) {
    // Joins the open batch of the file (or writes on its own).
    if (t_batch && t_batch->path == file) error_ = t_batch->error;
    return;
  }
  // The file is read under its lock: what the batch writes back is what
  // nobody changed meanwhile.
  lock_ = std::make_unique<ProfileLock>(file);
  error_ = lock_->Error();
  std::lock_guard<std::mutex> lock(g_profileMutex);
  int readError = 0;
  const std::shared_ptr<const Profile> read = Load(file.c_str(), &readError);
  // Nor one whose earlier read failed, until the program took it up again.
  if (readError == 0 && !recordsReadWhole) readError = KnownReadError(file.c_str());
  // A file that cannot be read is not written: its writes fail.
  if (error_ == 0) error_ = readError;
  t_batch = new BatchState{file, *read, Render(*read), false, error_};
  owner_ = true;
}

ProfileBatch::~ProfileBatch() { Commit(); }

// Never throws (the destructor commits): a write that cannot have its
// memory fails with ENOMEM, and the file keeps what it held.
bool ProfileBatch::Commit() noexcept {
  if (!owner_ || committed_) {
    if (error_ != 0) errno = error_;
    return error_ == 0;
  }
  committed_ = true;
  std::unique_ptr<BatchState> batch(t_batch);
  t_batch = nullptr;
  bool ok = true;
  int error = 0;
  if (error_ != 0) {
    ok = false;
  } else {
    try {
      if (batch->dirty && Render(batch->profile) != batch->original) {
        std::lock_guard<std::mutex> lock(g_profileMutex);
        ok = Store(batch->path, std::make_shared<Profile>(std::move(batch->profile)), false);
      }
      error = errno;
    } catch (const std::bad_alloc&) {
      ok = false;
      error = ENOMEM;
    }
  }
  lock_.reset();
  errno = error_ != 0 ? error_ : error;
  return ok;
}
}  // namespace platform

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section || !fileName || !*fileName) return FALSE;
  if (Profile* batch = BatchFor(fileName)) {
    if (t_batch->error != 0) {
      errno = t_batch->error;
      return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_profileMutex);
    if (Apply(*batch, section, key, value)) t_batch->dirty = true;
    return TRUE;
  }
  // A shared file is read, changed and written back under its lock.
  const ProfileLock shared(fileName);
  if (shared.Error() != 0) {
    errno = shared.Error();
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_profileMutex);
  const std::shared_ptr<Profile> changed = LoadForChange(fileName);
  if (!changed) return FALSE;
  // Removing lines leaves the others as they read; a new line must read back.
  const bool readsBack = !key || !value || ReadsBack(section, key, value);
  if (!Apply(*changed, section, key, value)) return TRUE;  // the file holds it already
  return Store(fileName, changed, readsBack) ? TRUE : FALSE;
}
