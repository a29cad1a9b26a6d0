// The model file reader over arbitrary bytes: no read or write outside the
// buffers, no allocation beyond what the file can describe, and a loaded
// model saves to a file that loads and saves again to the same bytes. Each
// figure is measured and recorded as a metafile too.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "zqdocument/document.h"
#include "zqdocument/figure.h"
#include "zqdocument/image.h"
#include "zqdocument/page.h"

namespace {
std::string WorkPath(const char* name) {
  static const std::string folder = platform::GetPrivateTempFolder();
  return folder + "/zqdoc_fuzz_" + std::to_string(getpid()) + "_" + name;
}

// Visits every region; removes the image files Load made and replays the
// figures.
void Walk(CZqDocDocument& doc, bool figures) {
  for (int p = 0; p < doc.GetPageCount(); ++p) {
    CZqDocPage* page = doc.GetPage(p);
    for (int r = 0; page && r < page->GetRegionCount(); ++r) {
      CZqDocRegion* region = page->GetRegion(r);
      if (region->IsImage()) {
        std::string path = static_cast<CZqDocRegionImage*>(region)->GetFilePath().str();
        if (!path.empty()) unlink(path.c_str());
      } else if (figures && region->IsFigure()) {
        auto* figure = static_cast<CZqDocRegionFigure*>(region);
        double l, t, rr, b;
        figure->GetRect(l, t, rr, b);
        std::string emf = WorkPath("fig.emf");
        if (!figure->Save(emf.c_str())) abort();
        unlink(emf.c_str());
      }
    }
  }
}

std::string SaveAndRead(CZqDocDocument& doc, const std::string& path) {
  if (!doc.Save(path.c_str())) abort();
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes)) abort();
  return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = WorkPath("in.zqd"), once = WorkPath("once.zqd"), twice = WorkPath("twice.zqd");
  FILE* f = std::fopen(in.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  CZqDocDocument first;
  first.Load(in.c_str());
  std::string a = SaveAndRead(first, once);
  Walk(first, true);

  // What was read is written in a form that reads back completely.
  CZqDocDocument second;
  second.Load(once.c_str());
  std::string b = SaveAndRead(second, twice);
  Walk(second, false);
  if (a != b) abort();

  unlink(in.c_str());
  unlink(once.c_str());
  unlink(twice.c_str());
  return 0;
}
