// Loads one file through one of the image readers and says what came of
// it, for timing a file from outside:
//   reader_probe engine FILE   the engine's loader, page 0, three times
//   reader_probe image FILE    CDIB::Load of page 1 (with the hosted control)
//   reader_probe pages FILE    every page of a PDF through PDFGetDIB
//   reader_probe convert FILE  every page of a PDF in one conversion
//   reader_probe engine-pages FILE  every page through the engine's loader
#include <cstdio>
#include <cstring>
#include <string>

#include "pagerast/pagerast.h"
#include "platform/folders.h"
#include "platform/global_memory.h"
#include "velko/core/IMem.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/image/TYRDib.h"
#include "velko/imagelib/TYRImageFile.h"
#include "wjimage/cdib.h"

namespace {
int g_pages = 0;
long long g_pixels = 0;
int OnPage(int, void* handle, int, int) {
  auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(handle));
  if (dib) g_pixels += static_cast<long long>(dib->biWidth) * (dib->biHeight < 0 ? -dib->biHeight : dib->biHeight);
  GlobalUnlock(handle);
  GlobalFree(handle);
  ++g_pages;
  return 1;
}

std::u16string Wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }

int Engine(const char* path) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  IMem* mem = IMem::Create();
  for (int k = 0; k < 3; ++k) {
    try {
      int pages = 0;
      BITMAPINFOHEADER* dib = TYRLoadImage(mem, path, 0, &pages);
      if (dib) std::printf("engine: %d x %d\n", static_cast<int>(dib->biWidth), static_cast<int>(dib->biHeight));
      else std::printf("engine: no page\n");
      TYR2MemFree(dib);
    } catch (const TYR::ITYRException& e) {
      std::printf("engine: refused %d\n", e.No());
    }
  }
  TYRTermVelko();
  return 0;
}

// Every page of the file through the engine's loader, one call a page.
int EnginePages(const char* path) {
  TYRInitVelko(nullptr, nullptr, 0, 0);
  IMem* mem = IMem::Create();
  int total = 1, loaded = 0;
  for (int page = 0; page < total; ++page) {
    try {
      BITMAPINFOHEADER* dib = TYRLoadImage(mem, path, page, &total);
      loaded += dib ? 1 : 0;
      TYR2MemFree(dib);
    } catch (const TYR::ITYRException& e) {
      std::printf("engine: page %d refused %d\n", page, e.No());
    }
  }
  std::printf("engine: %d of %d pages\n", loaded, total);
  TYRTermVelko();
  return 0;
}

int Image(const char* path) {
  CDIB dib;
  std::string p(path);
  const int loaded = dib.Load(p.data(), 1, 0);
  BITMAPINFOHEADER* img = dib.GetOrgDIBPtr();
  if (loaded && img)
    std::printf("image: %d x %d, %d bits\n", static_cast<int>(img->biWidth), static_cast<int>(img->biHeight),
                img->biBitCount);
  else
    std::printf("image: refused %lu\n", dib.GetErrorInformation());
  return 0;
}

int Pages(const char* path, bool convert) {
  CPagerast pagerast;
  pagerast.SetCallbackhDIB(&OnPage);
  const std::u16string wide = Wide(path);
  if (convert) {
    const std::u16string folder = Wide(platform::GetPrivateTempFolder().c_str());
    const int ok = pagerast.ConvertToImage(wide.c_str(), nullptr, folder.c_str());
    std::printf("convert: %d, %d pages, %lld pixels\n", ok, g_pages, g_pixels);
    return 0;
  }
  const int total = pagerast.GetTotalPage(wide.c_str());
  int drawn = 0;
  for (int page = 1; page <= total; ++page) drawn += pagerast.PDFGetDIB(wide.c_str(), page);
  std::printf("pages: %d of %d drawn, %lld pixels\n", drawn, total, g_pixels);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: reader_probe engine|engine-pages|image|pages|convert FILE\n");
    return 2;
  }
  const std::string kind = argv[1];
  if (kind == "engine") return Engine(argv[2]);
  if (kind == "engine-pages") return EnginePages(argv[2]);
  if (kind == "image") return Image(argv[2]);
  if (kind == "pages" || kind == "convert") return Pages(argv[2], kind == "convert");
  return 2;
}
