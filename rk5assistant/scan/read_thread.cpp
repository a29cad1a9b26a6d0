// The read thread: configures the scanner once per run, sends the scan
// requests and reads each sheet with ReadPage, in single, continuous or
// one-sheet feeding.
#include "device/error_log.h"
#include "device/qd_cd_commands.h"
#include "device/qd_dv_interface.h"
#include "device/qd_im_tone.h"
#include "device/status_level.h"
#include "scan/read_page.h"

namespace {

constexpr int32_t kJobSheetLimit = 500;
constexpr int32_t kBatchSheetLimit = 61;

const Rk5DeviceMode kModes[30] = {
    {0, 0, 0, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 1, 1},  // 600 dpi
    {0, 0, 0, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 1, 1},
    {1, 1, 0, 1, 1, 1, 1, 1}, {1, 1, 0, 1, 1, 1, 1, 1}, {1, 1, 0, 1, 1, 1, 1, 1},  // 300 dpi
    {1, 1, 0, 1, 1, 1, 1, 1}, {0, 0, 5, 1, 2, 1, 2, 1}, {0, 0, 5, 1, 2, 1, 2, 1},
    {2, 2, 0, 1, 1, 1, 1, 1}, {2, 5, 5, 1, 1, 1, 2, 1}, {1, 1, 5, 2, 3, 2, 3, 2},  // 200 dpi
    {1, 1, 5, 2, 3, 2, 3, 2}, {0, 0, 5, 1, 3, 1, 3, 1}, {0, 0, 5, 1, 3, 1, 3, 1},
    {3, 3, 0, 1, 1, 1, 1, 1}, {3, 1, 5, 1, 1, 1, 2, 1}, {1, 1, 5, 1, 2, 1, 2, 1},  // 150 dpi
    {1, 1, 5, 1, 2, 1, 2, 1}, {0, 0, 5, 1, 4, 1, 4, 1}, {0, 0, 5, 1, 4, 1, 4, 1},
    {4, 4, 0, 1, 1, 1, 1, 1}, {4, 2, 5, 1, 1, 1, 2, 1}, {1, 1, 5, 1, 3, 1, 3, 1},  // 100 dpi
    {1, 0, 5, 1, 3, 1, 6, 1}, {0, 0, 5, 1, 6, 1, 6, 1}, {0, 0, 5, 1, 6, 1, 6, 1},
};

int32_t Hold(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The per-run state of the read thread.
struct Reader {
  RK5_SCAN_CONTEXT* c;
  double baseGammas[3] = {1.43, 1.43, 1.43};
  uint8_t table[QDIM_TONE_TABLE_SIZE] = {};
  int32_t tableStatus = 0;
  QdIoLink* link = nullptr;
  QD_DV_SHADE* front = nullptr;
  QD_DV_SHADE* back = nullptr;
  Rk5ReadBuffers buffers;

  Rk5ReadHandOver& R() { return c->read; }
  // The end flag of the group being read. After the read thread has set
  // RK5_EV_SHEET_READ the control thread may point it at the next group.
  std::atomic<int32_t>& EndFlag() { return *R().endFlag.load(); }
  void Set(int event) { platform::SetEvent(c->events[event]); }
  void Report(int32_t status) { Rk5_SetError(status, c); }

  // A device step of the set-up: a warning is cleared first; levels 1 to 3
  // are logged and reported. False for any status but 0.
  bool Step(int32_t status, const char* name) {
    if (status == 0) return true;
    const int level = GetStatusLevel(status);
    if (level == STATUS_LEVEL_WARNING) QdDv_ReqClearError(c->device);
    if (level >= STATUS_LEVEL_WARNING) {
      WriteErrorLog(c->logModule, "ReadThread - %s:0x%08x", name, status);
      Report(status);
    }
    return false;
  }

  bool SetUpRun() {
    const RK5_SCAN_PARAM& p = *R().param;
    if (tableStatus == 0) {
      const double gammas[3] = {p.dGammaRed, p.dGammaGreen, p.dGammaBlue};
      tableStatus = QdIm_MakeTableWithParam(baseGammas, gammas, p.nBrightness, p.nContrast, table);
    }
    if (tableStatus != 0) {
      // Kept: every later run fails the same way.
      WriteErrorLog(c->logModule, "ReadThread - QdImMakeTableWithParam:0x%08x", tableStatus);
      Report(tableStatus);
      return false;
    }
    link = QdDv_GetRecvHandle(c->device);
    if (!link) {
      WriteErrorLog(c->logModule, "ReadThread - QdDv_GetRecvHandle: Error");
      Report(QDDV_STS_HANDLE_ERR);
      return false;
    }
    const int32_t shade = QdDv_GetShadePointers(c->device, &front, &back);
    if (shade != 0) {
      WriteErrorLog(c->logModule, "ReadThread - QdDv_GetShadePointers:0x%08x", shade);
      Report(shade);
      return false;
    }
    tag_QD_DV_RW31_CONF conf;
    MakeDeviceConf(&conf, &p);
    if (!Step(QdDv_SetConf(c->device, &conf), "QdDv_SetConf")) return false;
    if (!Step(QdDv_ReqSetConf(c->device), "QdDv_ReqSetConf")) return false;
    if (!Step(QdDv_ReqCalcShade(c->device), "QdDv_ReqCalcShade")) return false;
    return ReadPage_Alloc(c, &buffers) == 0;
  }

  bool AtLimit() const {
    const int32_t sheet = c->read.sheetNumber;
    return sheet >= kJobSheetLimit || sheet - c->batchStart + 1 >= kBatchSheetLimit;
  }
  void EndReading() {
    ReadPage_Free(&buffers);
    c->readingFlag = 0;
  }
  void AddPages(int32_t pages) {
    R().sheetPages = pages;
    R().sheetRead = R().sheetNumber;
    if (pages > 0) __atomic_fetch_add(R().pendingPages, pages, __ATOMIC_SEQ_CST);
  }
  // The scan request and the sheet. A refused request (no paper, cover
  // open) is reported and fails the sheet as a failed read does.
  bool ScanSheet(int32_t* pages) {
    *pages = -1;
    const int32_t status = QdCd_ReqScan(c->device, nullptr);
    if (status != 0) {
      if (GetStatusLevel(status) == STATUS_LEVEL_WARNING) QdDv_ReqClearError(c->device);
      Report(status);
      return false;
    }
    if (c->cancelRequest) QdCd_ReqScan_Cancel(c->device);
    return ReadSheet(pages);
  }
  bool ReadSheet(int32_t* pages) {
    R().moreSheets = 0;
    return ReadPage(link, R().sheetNumber, c, front, back, table, &buffers, pages) == 0;
  }
  // Waits for the control thread's next read; false when the thread stops.
  bool WaitNextRead() {
    while (!R().stop) {
      if (platform::WaitForSingleObject(R().event, 100) == platform::WAIT_OBJECT_0) return true;
    }
    return false;
  }

  void ReadFailed() {
    EndReading();
    Set(RK5_EV_READ_FAILED);
  }
  // The scan request and first sheet of a round, refused at the sheet
  // limits when limited. False once the failure went to the control thread.
  bool FirstSheet(bool limited, int32_t* pages) {
    R().moreSheets = 0;
    if (limited && AtLimit()) {
      Report(RK5_STS_SHEET_LIMIT);
      EndFlag() = 1;
      ReadPage_Free(&buffers);
      Set(RK5_EV_READ_FAILED);
      return false;
    }
    c->readingFlag = 1;
    if (!ScanSheet(pages)) {
      ReadFailed();
      return false;
    }
    AddPages(*pages);
    return true;
  }

  void SingleSheets() {
    int32_t pages = -1;
    if (!FirstSheet(true, &pages)) return;
    if (EndFlag()) EndReading();
    else ++R().sheetNumber;
    Set(RK5_EV_SHEET_READ);
  }

  void ContinuousSheets() {
    int32_t pages = -1;
    // Whether the scanner said that sheet was the last, taken before the
    // control thread hears of it and may hand over the next group. A
    // first sheet that failed whole, with more to follow, is passed on as
    // the loop below passes on a failed sheet.
    bool ended = false;
    if (FirstSheet(true, &pages)) {
      ended = EndFlag() != 0;
      Set(RK5_EV_SHEET_READ);
    } else if (R().moreSheets == 0) {
      return;
    }
    while (!ended) {
      ++R().sheetNumber;
      if (AtLimit()) {
        // The scanner keeps feeding: cancel it and read what it still sends.
        platform::Sleep(1000);
        QdCd_ReqScan_Cancel(c->device);
        EndFlag() = 0;
        bool failed = false;
        pages = -1;
        while (WaitNextRead()) {
          if (!ReadSheet(&pages)) {
            failed = true;
            break;
          }
          if (pages == 0) break;
        }
        if (!failed && pages == 0) Report(RK5_STS_SHEET_LIMIT);
        EndFlag() = 1;
        R().moreSheets = 0;
        ReadFailed();
        return;
      }
      if (!WaitNextRead()) return;
      if (R().newRun) {
        // The run ended without taking the scanner's next sheet, and a new
        // one began: its read belongs to the main loop.
        platform::SetEvent(R().event);
        return;
      }
      Rk5_PostReadProgress(c, 0xC00000 + R().sheetNumber, 0);
      c->readingFlag = 1;
      if (!ReadSheet(&pages)) {
        // A sheet that failed whole, with more to follow: the scanner goes
        // on feeding, and the run's end takes (or sees ejected) what it
        // still sends, without a new scan request.
        const bool goesOn = R().moreSheets != 0;
        ReadFailed();
        if (!goesOn) return;
        continue;
      }
      AddPages(pages);
      ended = EndFlag() != 0;
      Set(RK5_EV_SHEET_READ);
    }
    EndReading();
  }

  void OneSheet() {
    int32_t pages = -1;
    if (!FirstSheet(false, &pages)) return;
    EndFlag() = 1;
    EndReading();
    Set(RK5_EV_SHEET_READ);
  }
};

}  // namespace

const Rk5DeviceMode& Rk5_DeviceMode(const RK5_SCAN_PARAM& p) {
  const int32_t row = Hold(p.nResolution, 0, 4) * 6 + Hold(p.nRemoveMoire, 0, 2) * 2 + Hold(p.bColorShiftCorrect, 0, 1);
  return kModes[row];
}

int32_t Rk5_DevicePixels(int32_t codeX) {
  static const int32_t kPixels[] = {7488, 3744, 2496, 1872, 1248};
  return kPixels[Hold(codeX, 0, 4)];
}

void MakeDeviceConf(tag_QD_DV_RW31_CONF* conf, const RK5_SCAN_PARAM* p) {
  const Rk5DeviceMode& mode = Rk5_DeviceMode(*p);
  conf->nScanningSide = p->nDuplex == 0 ? 1 : 0;
  conf->nScanCtrl = p->nTransferMode == 1 ? 1 : 0;
  conf->nMinLength = 0;
  conf->nMaxLength = p->bSlipCheck == 1 ? static_cast<int32_t>(p->dPaperHeight * 10) : 0;
  const int32_t light = (p->nColorMode == 0 || p->nColorMode == 1) ? p->nDropOutColor + 1 : 0;
  conf->nFrontLight = conf->nBackLight = light;
  conf->nResolutionX = mode.codeX;
  conf->nResolutionY = mode.codeY;
}

int32_t ReadThread(RK5_SCAN_CONTEXT* context) {
  Reader reader{context};
  Rk5ReadHandOver& r = context->read;
  r.sheetNumber = 1;
  r.newRun = 1;
  if (r.stop) return 1;
  while (!r.stop) {
    if (platform::WaitForSingleObject(r.event, 100) != platform::WAIT_OBJECT_0 || !context->device) continue;
    if (r.newRun) {
      r.sheetNumber = r.pageRequest == 1 ? 1 : r.sheetNumber + 1;
      r.newRun = 0;
      if (!reader.SetUpRun()) {
        platform::SetEvent(context->events[RK5_EV_READ_FAILED]);
        continue;
      }
    }
    Rk5_PostReadProgress(context, 0xC00000 + r.sheetNumber, 0);
    switch (r.param->nTransferMode) {
      case 1: reader.ContinuousSheets(); break;
      case 2: reader.OneSheet(); break;
      default: reader.SingleSheets(); break;
    }
  }
  ReadPage_Free(&reader.buffers);
  return reader.tableStatus != 0 ? 0 : 1;
}
