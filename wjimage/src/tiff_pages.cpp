// Multi-page TIFF files built page by page from existing ones: insert,
// divide, delete, eject, replace. Pages are copied without decoding.
#include <unordered_set>
#include <vector>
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

// Creates an output file; with header, it gets "II", 42, 8.
bool CreateOutput(WjFile& f, const char* path, bool header) {
  int cause = 0;
  if (!path || !f.Open(path, WjFile::kCreate, &cause)) {
    SetLastError(1000ul + static_cast<unsigned long>(cause));
    return false;
  }
  if (header) {
    static const uint8_t kHeader[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    f.Write(kHeader, 8);
  }
  return true;
}
}  // namespace

int CDIB::TIFFInsertFile(char* src, unsigned long page, char* insert, char* dest) {
  return Guarded([&] {
    SourcePages source, inserted;
    WjFile out;
    if (!source.Open(src) || !CreateOutput(out, dest, true)) return 0;
    int before = page > 1 ? static_cast<int>(page - 1) : 0;
    int r = before ? source.Copy(before, out) : 0;
    if (r < 0) return 0;
    if (!inserted.Open(insert) || inserted.Copy(kAllPages, out) < 0) return 0;
    if (r == 0 && source.Copy(kAllPages, out) < 0) return 0;
    return 1;
  });
}

int CDIB::TIFFInsertDIBObject(char* src, unsigned long page, char* dest) {
  return Guarded([&] {
    SourcePages source;
    WjFile out;
    if (!source.Open(src)) {
      if (LastError() == kErrFormat) ErrorMessage(kErrFormat);
      return 0;
    }
    if (!CreateOutput(out, dest, page >= 2)) return 0;
    int before = page > 1 ? static_cast<int>(page - 1) : 0;
    int r = before ? source.Copy(before, out) : 0;
    if (r < 0) return 0;
    if (!WriteTIFF(out)) return 0;
    if (r == 0 && source.Copy(kAllPages, out) < 0) return 0;
    return 1;
  });
}

int CDIB::TIFFDivideFile(char* src, unsigned long page, char* first, char* second) {
  return Guarded([&] {
    SourcePages source;
    WjFile a, b;
    if (!source.Open(src) || !CreateOutput(a, first, true) || !CreateOutput(b, second, false)) return 0;
    int before = page > 1 ? static_cast<int>(page - 1) : 0;
    int r = before ? source.Copy(before, a) : 0;
    if (r < 0) return 0;
    if (r == 0 && !source.Ended()) {
      static const uint8_t kHeader[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
      b.Write(kHeader, 8);
      if (source.Copy(kAllPages, b) < 0) return 0;
    }
    return 1;
  });
}

int CDIB::TIFFDeletePage(char* src, unsigned long* pages, char* dest) {
  return Guarded([&] {
    SourcePages source;
    WjFile out;
    if (!pages || !source.Open(src) || !CreateOutput(out, dest, true)) return 0;
    for (unsigned long i = 1; !source.Ended(); ++i) {
      if (*pages == 0) return source.Copy(kAllPages, out) < 0 ? 0 : 1;
      int r;
      if (*pages == i) {
        r = source.Skip();
        ++pages;
      } else {
        r = source.Copy(1, out);
      }
      if (r < 0) return 0;
    }
    return 1;
  });
}

int CDIB::TIFFEjectPage(char* src, unsigned long* pages, char* ejected, char* rest) {
  return Guarded([&] {
    SourcePages source;
    if (!pages || !source.Open(src)) return 0;
    // The ejected pages are linked after the last page of an existing
    // little-endian TIFF file; any other file is made anew.
    WjFile out;
    int cause = 0;
    if (!ejected || !out.Open(ejected, WjFile::kCreateAppend, &cause)) {
      SetLastError(1000ul + static_cast<unsigned long>(cause));
      return 0;
    }
    TiffLink link;
    unsigned long before = LastError();
    int found = FindTiffLink(out, &link);
    if (found == 1 && !link.newFile) {
      out.Seek(link.linkPos + 4);
    } else {
      // Not a file to link into: its code is no failure of this operation.
      SetLastError(before);
      out.Close();
      if (!CreateOutput(out, ejected, true)) return 0;
    }
    WjFile others;
    if (rest && !CreateOutput(others, rest, true)) return 0;
    for (unsigned long i = 1; !source.Ended(); ++i) {
      int r;
      if (*pages == 0) {
        if (!rest) break;
        r = source.Copy(kAllPages, others);
      } else if (*pages == i) {
        r = source.Copy(1, out);
        ++pages;
      } else {
        r = rest ? source.Copy(1, others) : source.Skip();
      }
      if (r < 0) return 0;
    }
    return 1;
  });
}

int CDIB::TIFFChangePage(char* src, unsigned long* pages, char* replacement, char* dest) {
  return Guarded([&] {
    SourcePages source, repl;
    WjFile out;
    if (!pages || !source.Open(src) || !repl.Open(replacement) || !CreateOutput(out, dest, true)) return 0;
    for (unsigned long i = 1; !source.Ended(); ++i) {
      int r;
      if (*pages == 0) {
        r = source.Copy(kAllPages, out);
      } else if (*pages == i) {
        ++pages;
        int rr = repl.Copy(1, out);
        if (rr < 0) return 0;
        r = source.Skip();
        if (rr == 1 && r == 0) {
          // The replacement has no more pages: the rest of the source follows.
          return source.Copy(kAllPages, out) < 0 ? 0 : 1;
        }
      } else {
        r = source.Copy(1, out);
      }
      if (r < 0) return 0;
    }
    return 1;
  });
}
