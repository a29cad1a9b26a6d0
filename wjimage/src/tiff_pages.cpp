// Multi-page TIFF files built page by page from existing ones: insert,
// divide, delete, eject, replace. Pages are copied without decoding. Each
// output is written beside the file it replaces and takes its place when
// the whole operation has succeeded: a failed operation changes no file
// (an output that names a source included).
#include <initializer_list>
#include <unordered_set>
#include <vector>
#include "file_update.h"
#include "tiff_copy.h"
#include "tiff_ifd.h"
#include "tiff_ifd_writer.h"
#include "wj_file.h"
#include "wjimage/cdib.h"
#include "last_error.h"

using namespace wjimage;

namespace {
constexpr int kAllPages = 10000;

// The pages of a source file, walked once from its first IFD. A chain that
// loops back counts as ended.
class SourcePages {
 public:
  // False with 2001 (bad byte order) or the file failure set.
  bool Open(const char* path) {
    int cause = 0;
    if (!path || !file_.Open(path, WjFile::kRead, &cause)) {
      SetLastError(1000ul + static_cast<unsigned long>(cause));
      return false;
    }
    TiffStructure tiff(file_);
    bool shortRead = false;
    if (!tiff.ReadHeader(&shortRead)) {
      SetLastError(kErrFormat);
      return false;
    }
    order_ = tiff.BigEndian() ? 0x4D4D : 0x4949;
    ended_ = tiff.FirstIFD() == 0;
    if (!ended_) file_.Seek(tiff.FirstIFD());
    return true;
  }
  bool Ended() const { return ended_; }

  // Copies up to n pages to dest: 1 the source ended, 0 n pages copied,
  // -1 failure.
  int Copy(int n, WjFile& dest) {
    for (int i = 0; i < n; ++i) {
      if (ended_ || !Visit()) return ended_ = true, 1;
      int r = CopyTIFFPages(1, &file_, &dest, order_);
      if (r < 0) return -1;
      if (r == 1) return ended_ = true, 1;
    }
    return 0;
  }
  // Passes over one page: 1 ended after it, 0 more follow, -1 short read.
  int Skip() {
    if (ended_ || !Visit()) return ended_ = true, 1;
    TiffStructure tiff(file_);
    tiff.SetBig(order_ == 0x4D4D);
    uint64_t at = file_.GetPosition();
    uint16_t count;
    uint32_t next;
    if (!tiff.Read16(&count)) return -1;
    file_.Seek(at + 2 + uint64_t{count} * 12);
    if (!tiff.Read32(&next)) return -1;
    if (next == 0) return ended_ = true, 1;
    file_.Seek(next);
    return 0;
  }

 private:
  bool Visit() { return seen_.insert(file_.GetPosition()).second && seen_.size() <= kMaxTiffPages; }
  WjFile file_;
  int order_ = 0x4949;
  bool ended_ = true;
  std::unordered_set<uint64_t> seen_;
};

// Runs a page operation; a file failure ends it with 0 and 1000 + cause.
template <typename Body>
int Guarded(Body body) {
  try {
    return body();
  } catch (const FileError& e) {
    SetLastError(e.Code());
    return 0;
  }
}

constexpr uint8_t kHeader[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};

// Creates an output's work file; with header, it gets "II", 42, 8.
bool CreateOutput(ReplacingFile& f, const char* path, bool header) {
  unsigned long code = 0;
  if (!f.Open(path, &code)) {
    SetLastError(code);
    return false;
  }
  if (header) f.File().Write(kHeader, 8);
  return true;
}

// Puts the finished outputs (null: none) in place of their files: all of
// them written through first, so that what can fail fails before any
// file is replaced. 1, or 0 with the failure's code.
int Publish(std::initializer_list<ReplacingFile*> outputs) {
  unsigned long code = 0;
  for (ReplacingFile* f : outputs)
    if (f && !code) code = f->Finish();
  for (ReplacingFile* f : outputs)
    if (f && !code) code = f->Publish();
  if (code) SetLastError(code);
  return code ? 0 : 1;
}

// Starts an output with the bytes of the little-endian TIFF file at path,
// so that the pages copied next are linked after its last page; any other
// file (or none) is not kept, and the output starts with the header. The
// output is left just after the offset field the next page links into.
void StartWithExisting(const char* path, WjFile& out) {
  WjFile in;
  TiffLink link;
  const unsigned long before = LastError();
  if (!in.Open(path, WjFile::kRead, nullptr) || FindTiffLink(in, &link) != 1 || link.newFile) {
    SetLastError(before);  // not a file to link into: no failure of this operation
    out.Write(kHeader, 8);
    return;
  }
  in.Seek(0);
  std::vector<uint8_t> block(size_t{1} << 20);
  for (size_t n; (n = in.Read(block.data(), block.size())) > 0;) out.Write(block.data(), n);
  out.Seek(link.linkPos + 4);
}
}  // namespace

int CDIB::TIFFInsertFile(char* src, unsigned long page, char* insert, char* dest) {
  return Guarded([&] {
    SourcePages source, inserted;
    ReplacingFile out;
    if (!source.Open(src) || !CreateOutput(out, dest, true)) return 0;
    int before = page > 1 ? static_cast<int>(page - 1) : 0;
    int r = before ? source.Copy(before, out.File()) : 0;
    if (r < 0) return 0;
    if (!inserted.Open(insert) || inserted.Copy(kAllPages, out.File()) < 0) return 0;
    if (r == 0 && source.Copy(kAllPages, out.File()) < 0) return 0;
    return Publish({&out});
  });
}

int CDIB::TIFFInsertDIBObject(char* src, unsigned long page, char* dest) {
  return Guarded([&] {
    SourcePages source;
    ReplacingFile out;
    if (!source.Open(src)) {
      if (LastError() == kErrFormat) ErrorMessage(kErrFormat);
      return 0;
    }
    if (!CreateOutput(out, dest, page >= 2)) return 0;
    int before = page > 1 ? static_cast<int>(page - 1) : 0;
    int r = before ? source.Copy(before, out.File()) : 0;
    if (r < 0) return 0;
    if (!WriteTIFF(out.File())) return 0;
    if (r == 0 && source.Copy(kAllPages, out.File()) < 0) return 0;
    return Publish({&out});
  });
}

int CDIB::TIFFDivideFile(char* src, unsigned long page, char* first, char* second) {
  return Guarded([&] {
    SourcePages source;
    ReplacingFile a, b;
    if (!source.Open(src) || !CreateOutput(a, first, true) || !CreateOutput(b, second, false)) return 0;
    int before = page > 1 ? static_cast<int>(page - 1) : 0;
    int r = before ? source.Copy(before, a.File()) : 0;
    if (r < 0) return 0;
    if (r == 0 && !source.Ended()) {
      b.File().Write(kHeader, 8);
      if (source.Copy(kAllPages, b.File()) < 0) return 0;
    }
    return Publish({&a, &b});
  });
}

int CDIB::TIFFDeletePage(char* src, unsigned long* pages, char* dest) {
  return Guarded([&] {
    SourcePages source;
    ReplacingFile out;
    if (!pages || !source.Open(src) || !CreateOutput(out, dest, true)) return 0;
    for (unsigned long i = 1; !source.Ended(); ++i) {
      if (*pages == 0) return source.Copy(kAllPages, out.File()) < 0 ? 0 : Publish({&out});
      int r;
      if (*pages == i) {
        r = source.Skip();
        ++pages;
      } else {
        r = source.Copy(1, out.File());
      }
      if (r < 0) return 0;
    }
    return Publish({&out});
  });
}

int CDIB::TIFFEjectPage(char* src, unsigned long* pages, char* ejected, char* rest) {
  return Guarded([&] {
    SourcePages source;
    if (!pages || !source.Open(src)) return 0;
    // The ejected pages are linked after the last page of an existing
    // little-endian TIFF file; any other file is made anew.
    ReplacingFile out, others;
    if (!CreateOutput(out, ejected, false)) return 0;
    StartWithExisting(ejected, out.File());
    if (rest && !CreateOutput(others, rest, true)) return 0;
    for (unsigned long i = 1; !source.Ended(); ++i) {
      int r;
      if (*pages == 0) {
        if (!rest) break;
        r = source.Copy(kAllPages, others.File());
      } else if (*pages == i) {
        r = source.Copy(1, out.File());
        ++pages;
      } else {
        r = rest ? source.Copy(1, others.File()) : source.Skip();
      }
      if (r < 0) return 0;
    }
    return Publish({&out, rest ? &others : nullptr});
  });
}

int CDIB::TIFFChangePage(char* src, unsigned long* pages, char* replacement, char* dest) {
  return Guarded([&] {
    SourcePages source, repl;
    ReplacingFile out;
    if (!pages || !source.Open(src) || !repl.Open(replacement) || !CreateOutput(out, dest, true)) return 0;
    for (unsigned long i = 1; !source.Ended(); ++i) {
      int r;
      if (*pages == 0) {
        r = source.Copy(kAllPages, out.File());
      } else if (*pages == i) {
        ++pages;
        int rr = repl.Copy(1, out.File());
        if (rr < 0) return 0;
        r = source.Skip();
        if (rr == 1 && r == 0) {
          // The replacement has no more pages: the rest of the source follows.
          return source.Copy(kAllPages, out.File()) < 0 ? 0 : Publish({&out});
        }
      } else {
        r = source.Copy(1, out.File());
      }
      if (r < 0) return 0;
    }
    return Publish({&out});
  });
}
