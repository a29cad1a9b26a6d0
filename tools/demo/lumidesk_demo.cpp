// lumidesk-demo <output folder> <page image>
//
// Runs the suite's main job as far as it goes today: starts the simulated
// scanner program beside this one, opens the scanner through the device
// library and reads its information, status and sensors; then loads a page
// image through the image library, stores it as a TIFF (a bi-level page as
// an ordinary G4 TIFF, any other as a class F fax TIFF) and converts it
// through the conversion driver into a searchable PDF (the scanner
// utility's format 10): the engine recognises the page and the driver
// puts its text under the page image. While the engine's layout analysis
// is not served, the page goes without a text layer. The output folder is
// made when missing.
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "device/qd_dv_interface.h"
#include "device/qd_io_settings.h"
#include "engine/TYREngine.h"
#include "engine/TYRFlat.h"
#include "velko/core/TYRException.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/global_memory.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "wjimage/cdib.h"
#include "zqcnvfn/zqcnvfn.h"

namespace {

int ScannerStep() {
  std::string socketName = "demo-" + std::to_string(getpid()) + ".sock";
  std::string simulator = platform::JoinPath(platform::GetProgramFolder(), "rk5scannersim");
  int pid = platform::SpawnProcess({simulator, "--socket", socketName, "--keep-parent"});
  if (pid <= 0) {
    std::fprintf(stderr, "cannot start %s\n", simulator.c_str());
    return 1;
  }
  QdIoSettings settings;
  settings.simulatorSocket = socketName;
  QdCommIo_SetSettings(settings);
  std::string socketPath = QdCommIo_SimulatorSocketPath();
  struct stat st;
  for (int i = 0; i < 100 && stat(socketPath.c_str(), &st) != 0; ++i) platform::Sleep(50);

  int rc = 1;
  HQDDV device = nullptr;
  int32_t status = QdDv_OpenSingle(&device);
  if (status != 0 || !device) {
    std::fprintf(stderr, "scanner: open failed, status 0x%08X\n", static_cast<unsigned>(status));
  } else {
    QD_DV_INFO info{};
    uint8_t statusByte = 0;
    int32_t sensor = 0;
    status = QdDv_GetInfo(device, &info);
    if (status == 0) status = QdDv_ReqGetStatus(device, &statusByte);
    if (status == 0) status = QdDv_ReqGetSensor(device, &sensor);
    if (status == 0) {
      std::printf("scanner: model %.16s, serial %.9s, firmware %.4s.%.4s, FPGA %.4s.%.4s\n", info.szModelName,
                  info.szSerialNo, info.szFirmVersion, info.szFirmSub, info.szFpgaVersion, info.szFpgaSub);
      std::printf("scanner: status byte 0x%02X, paper in the feeder: %s\n", statusByte,
                  (sensor & QD_DV_SENSOR_DOCUMENT) ? "yes" : "no");
      rc = 0;
    } else {
      std::fprintf(stderr, "scanner: request failed, status 0x%08X\n", static_cast<unsigned>(status));
    }
    QdDv_Close(device);
  }
  kill(pid, SIGTERM);
  platform::WaitProcess(pid);
  return rc;
}

// The TIFF copy of the page: class F fax TIFF has no width above 2432 for
// bi-level pages, so those are stored as ordinary G4 TIFF. The TIFF
// writers append pages, so the page goes into a new file in a folder of
// its own beside the output and replaces page.tif only once it is whole.
int StoreTiff(CDIB& image, const std::string& outDir) {
  const std::string tiff = platform::JoinPath(outDir, "page.tif");
  const std::string staging = platform::CreateUniqueFolder(outDir, ".page-");
  if (staging.empty()) {
    std::fprintf(stderr, "image: cannot make a work folder in %s\n", outDir.c_str());
    return 1;
  }
  std::string file = platform::JoinPath(staging, "page.tif");
  const bool bilevel = image.GetDIBitCount() == 1;
  const bool stored = image.StoreFile(file.data(), bilevel ? 1 : 6) != 0;
  const unsigned long cause = stored ? 0 : image.GetErrorInformation();
  const bool placed = stored && std::rename(file.c_str(), tiff.c_str()) == 0;
  platform::DeleteTree(staging);
  if (!placed) {
    std::fprintf(stderr, "image: cannot store %s (error %lu)\n", tiff.c_str(), cause);
    return 1;
  }
  std::printf("image: wrote %s (%s)\n", tiff.c_str(), bilevel ? "G4 TIFF" : "class F TIFF");
  return 0;
}

// The scanner utility's conversion settings: Latin letters, katakana,
// symbols and digits keep the width the engine recognised.
void SetUtilitySettings(int handle, int* rc) {
  _TYRCONVINF info{};
  info.option2 = 2;
  for (int i = 3; i < 7; ++i) info.charSettings[i] = ZQCNV_WIDTH_AS_FLAGGED;
  if (*rc == 0) *rc = TYRSetConvInfo(handle, &info);
}

// The page through the conversion driver as a format-10 job of one page.
// The driver writes page.pdf beside the old one and replaces it only when
// the new file is whole, so a failed run leaves the old file.
int ConvertStep(BITMAPINFOHEADER* dib, const std::string& outDir) {
  void* engine = nullptr;
  if (TYRGetEngine(&engine, TYR_LANG_JAPANESE, 0, nullptr, nullptr) != 0 || engine == nullptr) {
    std::fprintf(stderr, "ocr: the engine cannot start\n");
    return 1;
  }
  auto* ocr = static_cast<TYR::TYREngine*>(engine);
  std::string pdf = platform::JoinPath(outDir, "page.pdf");
  int handle = -1;
  int rc = TYRInitConvert(&handle, platform::Utf8ToUtf16(pdf).c_str(), ZQCNV_FORMAT_PDF, nullptr);
  SetUtilitySettings(handle, &rc);
  if (rc == 0) rc = TYRSetPDFQuality(handle, 80);
  if (rc == 0) {
    bool held = false;
    try {
      ocr->SetBmp(dib, nullptr);
      held = true;
    } catch (const TYR::ITYRException& e) {
      std::printf("ocr: the engine cannot take the page (code 0x%X)\n", static_cast<unsigned>(e.No()));
    } catch (...) {
      std::printf("ocr: the engine cannot take the page\n");
    }
    _TYR_RECT area{0, 0, static_cast<int16_t>(dib->biWidth), static_cast<int16_t>(std::abs(dib->biHeight))};
    const int recognised = held ? TYRDoConvertCS(handle, ocr, &area, 0, true, 0, dib) : -1;
    if (recognised == 0) {
      std::printf("ocr: page recognised, text layer written\n");
    } else {
      // Either the recognition or the conversion of the recognised page
      // failed; the page alone tells which.
      rc = TYRExecConvert(handle, engine, dib, nullptr, 0);
      if (rc == 0 && held)
        std::printf("ocr: the page could not be recognised (code 0x%X); it goes without a text layer\n",
                    static_cast<unsigned>(recognised));
      else if (held)
        std::fprintf(stderr, "pdf: the recognised page could not be converted (code 0x%X)\n",
                     static_cast<unsigned>(recognised));
    }
    if (held) {
      try {
        ocr->SetBmp(nullptr, nullptr);
      } catch (...) {
      }
    }
    _TYRPROPINFO props{};
    const std::u16string title = u"Lumidesk demo page";
    std::copy(title.begin(), title.end(), props.title);
    const int finished = TYRTerminateConvert(handle, &props);
    if (rc == 0) rc = finished;
  }
  TYRReleaseEngine(engine);
  if (rc != 0) {
    std::fprintf(stderr, "pdf: converting to %s failed with 0x%X\n", pdf.c_str(), static_cast<unsigned>(rc));
    return 1;
  }
  std::printf("pdf: wrote %s\n", pdf.c_str());
  return 0;
}

int PageStep(const std::string& outDir, const std::string& pagePath) {
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (!std::filesystem::is_directory(outDir)) {
    std::fprintf(stderr, "cannot make the output folder %s\n", outDir.c_str());
    return 1;
  }
  CDIB image;
  std::string in = pagePath;
  if (!image.LoadDIBObject(in.data(), 1)) {
    std::fprintf(stderr, "image: cannot load %s (error %lu)\n", pagePath.c_str(), image.GetErrorInformation());
    return 1;
  }
  BITMAPINFOHEADER* src = image.GetSrcDIBPointer();
  std::printf("image: %s, %d x %d pixels, %u bits\n", pagePath.c_str(), src->biWidth, std::abs(src->biHeight),
              src->biBitCount);
  if (StoreTiff(image, outDir) != 0) return 1;

  // The driver reads the page's resolution from the image's header.
  void* copy = image.GetDIB();
  auto* dib = copy != nullptr ? static_cast<BITMAPINFOHEADER*>(GlobalLock(copy)) : nullptr;
  if (dib == nullptr) {
    std::fprintf(stderr, "image: out of memory\n");
    return 1;
  }
  const _RESOLUTION res = image.GetDIBResolution();
  auto perMetre = [&](int v) { return res.unit == 3 ? v * 100 : (v * 10000 + 127) / 254; };
  if (dib->biXPelsPerMeter <= 0 && res.x > 0) dib->biXPelsPerMeter = perMetre(res.x);
  if (dib->biYPelsPerMeter <= 0 && res.y > 0) dib->biYPelsPerMeter = perMetre(res.y);
  const int rc = ConvertStep(dib, outDir);
  GlobalUnlock(copy);
  GlobalFree(copy);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lumidesk-demo <output folder> <page image>\n");
    return 2;
  }
  int rc = ScannerStep();
  return PageStep(argv[1], argv[2]) | rc;
}
