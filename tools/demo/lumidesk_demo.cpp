// lumidesk-demo <output folder> <page image>
//
// Runs the suite's main job as far as it goes today: starts the simulated
// scanner program beside this one, opens the scanner through the device
// library and reads its information, status and sensors; then loads a page
// image through the image library, stores it as a class F fax TIFF and
// writes it as a PDF page through the PDF writer.
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/qd_dv_interface.h"
#include "device/qd_io_settings.h"
#include "platform/folders.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "wjimage/cdib.h"
#include "zq/zqpdf.h"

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

int PageStep(const std::string& outDir, const std::string& pagePath) {
  CDIB image;
  std::string in = pagePath;
  if (!image.LoadDIBObject(in.data(), 1)) {
    std::fprintf(stderr, "image: cannot load %s (error %lu)\n", pagePath.c_str(), image.GetErrorInformation());
    return 1;
  }
  BITMAPINFOHEADER* dib = image.GetSrcDIBPointer();
  std::printf("image: %s, %d x %d pixels, %u bits\n", pagePath.c_str(), dib->biWidth, std::abs(dib->biHeight),
              dib->biBitCount);

  std::string tiff = platform::JoinPath(outDir, "page.tif");
  if (!image.StoreFile(tiff.data(), 6)) {
    std::fprintf(stderr, "image: cannot store %s (error %lu)\n", tiff.c_str(), image.GetErrorInformation());
    return 1;
  }
  std::printf("image: wrote %s\n", tiff.c_str());

  std::string pdf = platform::JoinPath(outDir, "page.pdf");
  _APL_REGN region{};
  region.attr.kind = APL_KIND_PICTURE;  // the whole page as one picture region
  region.xRes = region.yRes = 150;
  region.rect.width = static_cast<int16_t>(dib->biWidth);
  region.rect.height = static_cast<int16_t>(std::abs(dib->biHeight));
  int rc = TyrSavePdfInit(0, pdf.c_str(), 0, nullptr);
  if (rc == 0) rc = TyrSavePdfFile4(0, nullptr, pagePath.c_str(), &region, 1, dib->biWidth, std::abs(dib->biHeight), 1, nullptr);
  if (rc == 0) {
    _PROPERTYINFO props{};
    const char* empty = "";
    props.Title = "Lumidesk demo page";
    props.Subject = props.Description = props.Keywords = props.Category = props.Manager = empty;
    props.Author = props.LastModifiedBy = props.Company = empty;
    props.Producer = "Lumidesk";
    rc = TyrSavePdfTerminate(0, &props);
  } else {
    TyrSavePdfTerminate(0, nullptr);
  }
  if (rc != 0) {
    std::fprintf(stderr, "pdf: writing %s failed with %d\n", pdf.c_str(), rc);
    return 1;
  }
  std::printf("pdf: wrote %s\n", pdf.c_str());
  return 0;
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
