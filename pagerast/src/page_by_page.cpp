// The files and charges a thread keeps between page-by-page calls.
#include "page_by_page.h"

#include <time.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <unordered_map>

#include "keyed_hash.h"

int64_t g_pagerastKeptBytes = int64_t{64} << 20;
std::atomic<int64_t> g_pagerastDocumentsParsed{0};

namespace {
// Times within this of the moment a file's bytes were found as parsed do
// not tell a later change apart (file times move in clock ticks, and some
// file systems keep whole or even seconds).
constexpr int64_t kRacyNanoseconds = int64_t{2} * 1000000000;

// A document's charge: its work so far, the work of reading its file
// again (bounded on its own), and the pages it has drawn (a bit each).
struct Charge {
  int64_t work = 0, rereading = 0;
  std::vector<uint64_t> drawn;
  std::list<uint64_t>::iterator use;  // its place in the order of use
};
// What a charge takes besides its pages (its entries in the map and list).
constexpr int64_t kChargeOverhead = 128;

struct Kept {
  std::vector<std::shared_ptr<CPDFKeptFile>> files;
  std::unordered_map<uint64_t, Charge> charges;
  std::list<uint64_t> chargeUse;  // least recent first
  int64_t chargeBytes = 0;
  uint64_t clock = 0;
};
thread_local Kept t_kept;

int64_t NowNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * int64_t{1000000000} + now.tv_nsec;
}

// A keyed hash of the file's bytes (its length included), read from the
// start: no one can make two files that share it, so that bytes other
// than the ones parsed never pass for them, nor one document for another
// in the charges.
bool HashFile(CPDFFile& file, uint64_t* hash) {
  if (!file.Seek(0, CPDFFile::kBegin)) return false;
  CKeyedHash keyed;
  unsigned char length[8];
  const uint64_t bytes = static_cast<uint64_t>(file.GetLength());
  for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bytes >> (8 * i));
  keyed.Add(length, sizeof length);
  std::vector<unsigned char> block(size_t{1} << 16);
  for (;;) {
    size_t got = 0;
    if (!file.Read(block.data(), block.size(), &got)) return false;
    if (got == 0) break;
    keyed.Add(block.data(), got);
  }
  *hash = keyed.Value();
  return file.Seek(0, CPDFFile::kBegin);
}

// Whether the file's times cannot tell a change since the bytes were found
// as parsed: its status changed, or its bytes were dated, within the racy
// time of that moment (a status change is dated by the system's clock; a
// file dated ahead of it by its writer shows a change by its date moving).
bool Racy(const CPDFFileIdentity& id, int64_t verifiedAt) {
  return id.changed > verifiedAt - kRacyNanoseconds ||
         (id.modified > verifiedAt - kRacyNanoseconds && id.modified <= verifiedAt + kRacyNanoseconds);
}

// Whether the file just reopened under a kept parse holds the parsed bytes,
// and whether finding out is past the document's bound.
enum class Verdict { kParsed, kChanged, kPastBound };
Verdict StillParsed(CPDFKeptFile& kept) {
  const CPDFFileIdentity& now = kept.doc.m_file.Identity();
  if (now == kept.identity && !Racy(now, kept.verifiedAt)) return Verdict::kParsed;
  if (now.device != kept.identity.device || now.inode != kept.identity.inode || now.size != kept.identity.size)
    return Verdict::kChanged;
  // The bytes are read again: that work is charged to the document, its
  // readings together within a bound of their own, the document's. Past it, a file whose
  // times stand as they were (too recent, or ahead of the clock) is read
  // neither again nor anew for it; one whose times have moved, written
  // since, is parsed anew.
  const int64_t work = kPagerastWorkPerHashedByte * kept.doc.m_file.GetLength();
  if (!ChargeRereading(kept.hash, work, kept.doc.WorkBound()))
    return now == kept.identity ? Verdict::kPastBound : Verdict::kChanged;
  const int64_t at = NowNanoseconds();
  uint64_t hash = 0;
  if (!HashFile(kept.doc.m_file, &hash) || hash != kept.hash) return Verdict::kChanged;
  kept.identity = now;
  kept.verifiedAt = at;
  return Verdict::kParsed;
}

void Evict(size_t keep) {
  auto& files = t_kept.files;
  for (;;) {
    int64_t bytes = 0;
    size_t idle = 0;
    for (const auto& f : files) {
      bytes += f->Bytes();
      idle += f->busy ? 0 : 1;
    }
    if (idle == 0 || (files.size() <= keep && bytes <= g_pagerastKeptBytes)) return;
    auto oldest = files.end();
    for (auto it = files.begin(); it != files.end(); ++it)
      if (!(*it)->busy && (oldest == files.end() || (*it)->lastUse < (*oldest)->lastUse)) oldest = it;
    files.erase(oldest);
  }
}
}  // namespace

int64_t CPDFKeptFile::Bytes() const {
  return 4 * parsedBodies + 96 * static_cast<int64_t>(doc.m_xref.GetSize()) +
         static_cast<int64_t>(sizeof(Slot) * pages.size() + sizeof(CPDFPageTreeNode) * nodes.size());
}

CPDFKeptDocument::CPDFKeptDocument(const std::string& path) {
  auto& files = t_kept.files;
  for (auto it = files.begin(); it != files.end(); ++it) {
    if ((*it)->path != path || (*it)->busy) continue;
    m_file = *it;
    m_context = std::make_unique<CPDF>(m_file->doc);
    const Verdict verdict = m_file->doc.Reattach(path) ? StillParsed(*m_file) : Verdict::kChanged;
    if (verdict != Verdict::kChanged) {
      // (A document cannot be opened without a work folder.) A file that
      // cannot be told from the parse within the document's bound stays
      // kept, unread, and the call fails.
      m_ok = verdict == Verdict::kParsed && !m_file->doc.WorkFolder().empty();
      m_keep = verdict == Verdict::kPastBound;
    } else {
      // Another file now, or other bytes: parsed anew below.
      m_context.reset();
      m_file.reset();
      files.erase(it);
    }
    break;
  }
  if (!m_file) {
    m_file = std::make_shared<CPDFKeptFile>();
    m_file->path = path;
    m_context = std::make_unique<CPDF>(m_file->doc);
    ++g_pagerastDocumentsParsed;
    const int64_t at = NowNanoseconds();
    m_ok = m_file->Parsing([&] { return m_file->doc.Open(path); }) && HashFile(m_file->doc.m_file, &m_file->hash);
    if (m_ok) {
      // The file was read through once for its hash, and its cross-reference
      // table and trailer on the way.
      m_file->parseWork += kPagerastWorkPerContentByte * m_file->doc.m_file.GetLength();
      m_file->identity = m_file->doc.m_file.Identity();
      m_file->verifiedAt = at;
      // A file being drawn is not shared with a receiver that asks for it.
      const bool inUse = std::any_of(files.begin(), files.end(), [&](const auto& f) { return f->path == path; });
      if (!inUse) files.push_back(m_file);
    }
  }
  m_file->busy = true;
  m_file->lastUse = ++t_kept.clock;
  Evict(kKeptFiles);
}

CPDFKeptDocument::~CPDFKeptDocument() {
  if (m_ok) ChargeParsing(*m_file);
  m_context.reset();
  m_file->busy = false;
  // A failed open keeps nothing; a parse grown too large is let go.
  if (!m_ok && !m_keep) {
    auto& files = t_kept.files;
    files.erase(std::remove(files.begin(), files.end(), m_file), files.end());
  }
  Evict(kKeptFiles);
}

namespace {
int64_t ChargeBytes(const Charge& c) { return kChargeOverhead + 8 * static_cast<int64_t>(c.drawn.capacity()); }

// Lets the least recent charges go while too many are kept or they take
// too many bytes (the most recent stays).
void TrimCharges() {
  Kept& k = t_kept;
  while (k.chargeUse.size() > 1 && (k.charges.size() > kKeptCharges || k.chargeBytes > kKeptChargeBytes)) {
    auto oldest = k.charges.find(k.chargeUse.front());
    k.chargeBytes -= ChargeBytes(oldest->second);
    k.charges.erase(oldest);
    k.chargeUse.pop_front();
  }
}

// The document's charge, made (with nothing charged) when there is none,
// as the most recent; the least recent go while too many are kept.
Charge& ChargeOf(uint64_t hash) {
  Kept& k = t_kept;
  auto found = k.charges.find(hash);
  if (found != k.charges.end()) {
    k.chargeUse.splice(k.chargeUse.end(), k.chargeUse, found->second.use);
    return found->second;
  }
  Charge& c = k.charges[hash];
  c.use = k.chargeUse.insert(k.chargeUse.end(), hash);
  k.chargeBytes += ChargeBytes(c);
  TrimCharges();
  return c;
}
}  // namespace

int64_t PageByPageCharge(uint64_t hash) {
  auto found = t_kept.charges.find(hash);
  return found == t_kept.charges.end() ? 0 : found->second.work;
}

void AddPageByPageCharge(uint64_t hash, int64_t work) { ChargeOf(hash).work += work; }

bool ChargeRereading(uint64_t hash, int64_t work, int64_t bound) {
  Charge& c = ChargeOf(hash);
  if (c.rereading > bound - work) return false;
  c.rereading += work;
  return true;
}

bool PageDrawnUnderCharge(uint64_t hash, int page) {
  Kept& k = t_kept;
  auto found = k.charges.find(hash);
  if (page < 0 || found == k.charges.end()) return false;
  k.chargeUse.splice(k.chargeUse.end(), k.chargeUse, found->second.use);
  const std::vector<uint64_t>& drawn = found->second.drawn;
  const size_t word = static_cast<size_t>(page) / 64;
  return word < drawn.size() && (drawn[word] >> (page % 64) & 1) != 0;
}

void MarkPageDrawn(uint64_t hash, int page) {
  if (page < 0) return;
  Charge& c = ChargeOf(hash);
  const size_t word = static_cast<size_t>(page) / 64;
  if (word >= c.drawn.size()) {
    t_kept.chargeBytes -= ChargeBytes(c);
    c.drawn.resize(word + 1, 0);
    t_kept.chargeBytes += ChargeBytes(c);
    TrimCharges();
  }
  c.drawn[word] |= uint64_t{1} << (page % 64);
}

void ChargeParsing(CPDFKeptFile& file) {
  if (file.parseWork == 0) return;
  AddPageByPageCharge(file.hash, file.parseWork);
  file.parseWork = 0;
}

void ForgetKeptFiles() {
  auto& files = t_kept.files;
  files.erase(std::remove_if(files.begin(), files.end(), [](const auto& f) { return !f->busy; }), files.end());
  t_kept.charges.clear();
  t_kept.chargeUse.clear();
  t_kept.chargeBytes = 0;
}
