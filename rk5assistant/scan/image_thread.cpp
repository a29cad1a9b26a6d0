// The image thread: the page processing's thread routine run over the scan
// context. Each group the read thread filled is processed when the control
// thread sets event 11; the answer goes back through events 14 and 7.
#include <string>

#include "device/error_log.h"
#include "pageproc/image_group.h"
#include "scan/rk5_scan_context.h"

namespace {

std::atomic<Rk5GroupProcessing> g_processing{nullptr};

// The context as the image thread sees it: its event, stop flag and
// hand-over fields, the run's requests, the progress window and the log.
class ContextImagePort : public Rk5ImageThreadPort {
 public:
  explicit ContextImagePort(RK5_SCAN_CONTEXT* context) : c_(context) {}

  // The sheet's number goes in the low 12 bits, as in the read thread's
  // posts.
  void PostImageProgress(uint32_t wParam, int32_t lParam) override {
    Rk5_PostImageProgress(c_, static_cast<int32_t>(wParam | (c_->image.sheet & 0xFFF)), lParam);
  }
  void Log(const std::string& line) override { WriteErrorLog(c_->logModule, "%s", line.c_str()); }
  void ProgressLog(const std::string& line) override { Rk5_PrintProgressLog(c_, "%s", line.c_str()); }
  void ReportError(int32_t status) override { Rk5_SetError(status, c_); }
  // Only a cancel stops the processing: after a failure the run ends, but
  // the sheets already read are still processed and handed out.
  bool StopRequested() override { return c_->cancelRequest != 0; }

  bool ThreadStopRequested() override { return c_->image.stop != 0; }
  bool WaitForGroup(int32_t milliseconds) override {
    return platform::WaitForSingleObject(c_->image.event, static_cast<DWORD>(milliseconds)) ==
           platform::WAIT_OBJECT_0;
  }
  // The control thread filled these before it set event 11.
  RK5_IMAGE_GROUP HandedOverGroup() override {
    const Rk5ImageHandOver& h = c_->image;
    const bool both = h.param->nDuplex == 1;
    return RK5_IMAGE_GROUP{h.param,
                           {h.images[0], both ? h.images[1] : nullptr},
                           h.work,
                           h.pendingPages,
                           h.imageCounter,
                           h.blankFlags};
  }
  int32_t ProcessGroup(RK5_IMAGE_GROUP* group) override {
    const Rk5GroupProcessing processing = g_processing.load();
    return processing ? processing(this, group) : ExecImageGroup(this, group);
  }
  void SetProcessingFailed() override { platform::SetEvent(c_->events[RK5_EV_PROCESS_FAILED]); }
  void SetGroupProcessed() override { platform::SetEvent(c_->events[RK5_EV_GROUP_DONE]); }

 private:
  RK5_SCAN_CONTEXT* c_;
};

}  // namespace

void Rk5_SetGroupProcessing(Rk5GroupProcessing processing) { g_processing = processing; }

void ImageThread(RK5_SCAN_CONTEXT* context) {
  ContextImagePort port(context);
  ImageThreadLoop(&port);
}
