// The scanner's replies as the device library reads them: the frame reader
// of the simulator socket cuts the input into frames, and a scanner of this
// process answers every exchange of the device interface with the next
// frame, whatever was asked. The exchanges run through the acknowledgement
// and response checks and the parsers of the status and sensor bytes, the
// device information, the counters, the maintenance records, the shading
// lines (and the tables computed from them) and the end of page, then the
// history is printed.
//
// Input: byte 0 chooses the exchanges (one bit each), byte 1 the scan
// configuration, the rest is the socket's framing (4-byte little-endian
// length, then the bytes). A frame "*T" + 2-byte little-endian length + 1
// byte head length + head + pattern stands for the head followed by the
// pattern repeated up to the length, so that the 3744- and 7488-byte
// shading lines fit into small inputs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "device/error_log.h"
#include "device/qd_cd_commands.h"
#include "device/qd_comm_io.h"
#include "device/qd_dv_interface.h"
#include "device/qd_io_frames.h"
#include "device/qd_io_link.h"
#include "device/qd_log.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {

std::deque<std::string> g_replies;

class ReplayLink : public QdIoLink {
 public:
  QdIoResult Write(const void*, size_t size, uint32_t, size_t* done, int*) override {
    *done = size;
    return QdIoResult::Ok;
  }
  QdIoResult Read(void* buffer, size_t size, uint32_t, size_t* done, int* sysError) override {
    *done = 0;
    if (g_replies.empty()) return QdIoResult::Timeout;  // silence, at once
    std::string frame = std::move(g_replies.front());
    g_replies.pop_front();
    return QdTakeFrame(frame, buffer, size, done, sysError);
  }
  bool Close(int*) override { return true; }
};

class ReplayDevice : public QdIoVirtualDevice {
 public:
  std::unique_ptr<QdIoLink> Connect(int, int*) override { return std::make_unique<ReplayLink>(); }
};

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  static std::string runtime = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "fuzzdev");
  if (runtime.empty()) abort();
  atexit([] { platform::DeleteTree(runtime); });  // the device library's folders in it too
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  QdLog_SetModule(QD_INVALID_MODULE);
  QdIo_AttachVirtualDevice(5, "fuzz", std::make_shared<ReplayDevice>());
}

std::string Expand(const std::string& frame) {
  if (frame.size() < 5 || frame.compare(0, 2, "*T") != 0) return frame;
  const size_t length = static_cast<uint8_t>(frame[2]) | (size_t(static_cast<uint8_t>(frame[3])) << 8);
  const size_t head = static_cast<uint8_t>(frame[4]);
  if (5 + head > frame.size()) return frame;
  std::string out = frame.substr(5, head);
  const std::string pattern = frame.substr(5 + head);
  if (pattern.empty()) return out;
  while (out.size() < length) out.append(pattern, 0, std::min(pattern.size(), length - out.size()));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  SetUpOnce();
  const uint8_t calls = data[0];
  const uint8_t confByte = data[1];

  // The frame reader, fed in small pieces as a socket delivers them.
  QdFrameReader reader;
  g_replies.clear();
  for (size_t pos = 2; pos < size && !reader.Bad();) {
    size_t piece = size - pos < 13 ? size - pos : 13;
    reader.Append(reinterpret_cast<const char*>(data) + pos, piece);
    pos += piece;
    std::string frame;
    while (reader.Next(&frame)) g_replies.push_back(Expand(frame));
  }

  HQDDV dev = nullptr;
  if (QdDv_OpenSingleRetry(&dev) != 0) abort();
  if (calls & 0x01) {
    QD_DV_INFO info;
    QdDv_GetInfo(dev, &info);
  }
  if (calls & 0x02) {
    uint8_t status = 0;
    QdDv_ReqGetStatus(dev, &status);
  }
  if (calls & 0x04) {
    int32_t sensor = 0;
    QdDv_ReqGetSensor(dev, &sensor);
  }
  if (calls & 0x08) {
    uint32_t count = 0;
    QdCd_GetRasFeedCount(dev, &count);
  }
  if (calls & 0x10) {
    QD_CD_MAINTE_INFO records[QD_CD_MAINTE_RECORDS];
    QdCd_GetRasMainteInfo(dev, records);
  }
  if (calls & 0x20) {
    const int side = confByte & 3, light = (confByte >> 2) & 7, dpi = (confByte >> 5) & 7;
    tag_QD_DV_RW31_CONF conf = {side, 0, 0, 0, light, light, dpi, dpi};
    if (QdDv_SetConf(dev, &conf) == 0 && QdDv_ReqSetConf(dev) == 0) {
      QD_DV_SHADE* shade[2] = {};
      QdDv_GetShadePointers(dev, &shade[0], &shade[1]);
      for (QD_DV_SHADE* s : shade) {
        if (static_cast<size_t>(s->nCount) * 7 != s->buffer.size()) abort();
        for (int32_t j = 0; j < s->nCount; ++j)
          if (s->pOffset[j] == 0xFF && s->pGain[0][j] != 0) abort();
      }
    }
  }
  if (calls & 0x40) {
    uint8_t byte = 0;
    char sheet = 0;
    QdCd_ReqScan(dev, &byte);
    QdCd_ReqScan_RecvTerminate(dev, 1728, -1, &sheet);
  }
  if (calls & 0x80) QdDv_DammyRecv(dev);
  char line[256];
  for (int i = 0; QdCd_GetHistoryLine(&dev->channel.history, i, line); ++i) {
  }
  QdDv_Close(dev);
  return 0;
}
