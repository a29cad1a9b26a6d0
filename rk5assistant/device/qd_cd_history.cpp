// Communication history and the printable form of frames.
#include "device/qd_cd_history.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/sync.h"

namespace {
// Keeps the latest frames and notes of a channel in a ring and turns them into text lines. The
// public calls take the shared lock and then use Count, Add and GetLine, which take none, because
// one thread must not lock a std::mutex twice. Live entries run from the slot after oldest up to
// newest, so equal indexes mean an empty ring and a zeroed record is ready for use. GetLine passes
// frame data through QdCd_MakePrintable, which touches no shared state.
const char* const kControlNames[32] = {"[NUL]", "[SOH]", "[STX]", "[ETX]", "[EOT]", "[ENQ]", "[ACK]", "[BEL]",
                                       "[BS]",  "[HT]",  "[LF]",  "[VT]",  "[FF*]", "[CR]",  "[SO]",  "[SI]",
                                       "[DLE]", "[DC1]", "[DC2]", "[DC3]", "[DC4]", "[NAK]", "[SYN]", "[ETB]",
                                       "[CAN]", "[EM]",  "[SUB]", "[ESC]", "[FS]",  "[GS]",  "[RS]",  "[US]"};
constexpr size_t kLineMax = 255;

// The scan engine cancels a sheet on the channel while its read thread
// still receives on it: both add to the ring. One process has one device,
// so one lock serves every ring.
std::mutex g_historyMutex;

int Count(const QD_CD_HISTORY* history) {
  return (history->newest - history->oldest + QD_CD_HISTORY_SLOTS) % QD_CD_HISTORY_SLOTS;
}

void Add(QD_CD_HISTORY* history, char kind, int32_t count, const void* bytes) {
  int32_t index = (history->newest + 1) % QD_CD_HISTORY_SLOTS;
  history->newest = index;
  // A full ring drops its oldest entry here. After a clear, 14 adds fill slots 1 to 14; the 15th
  // goes to slot 0, meets oldest and moves it to 1, so Count gives (0 - 1 + 15) % 15 = 14.
  if (index == history->oldest) history->oldest = (history->oldest + 1) % QD_CD_HISTORY_SLOTS;
  QD_CD_HISTORY_ENTRY& e = history->entries[index];
  e.tick = platform::GetTickCount();
  e.kind = kind;
  e.count = count;
  std::memset(e.data, 0, sizeof e.data);
  size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  // Only the stored copy is cut: a frame of 300 bytes keeps its count of 300 but just its first
  // 128 bytes.
  if (n > QD_CD_HISTORY_DATA) n = QD_CD_HISTORY_DATA;
  if (bytes && n) std::memcpy(e.data, bytes, n);
}

bool GetLine(const QD_CD_HISTORY* history, int index, char line[256]);

}  // namespace

void QdCd_ClearHistory(QD_CD_HISTORY* history) {
  std::lock_guard<std::mutex> lock(g_historyMutex);
  std::memset(history, 0, sizeof *history);
}

void QdCd_AddHistory(QD_CD_HISTORY* history, char kind, int32_t count, const void* bytes) {
  std::lock_guard<std::mutex> lock(g_historyMutex);
  Add(history, kind, count, bytes);
}

void QdCd_PrintHistory(QD_CD_HISTORY* history, char kind, const char* format, ...) {
  char text[QD_CD_HISTORY_DATA];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) n = 0;
  // On a cut, vsnprintf returns the length the full text would have had, so 200 becomes the 127
  // characters that text really holds.
  if (static_cast<size_t>(n) >= sizeof text) n = sizeof text - 1;
  QdCd_AddHistory(history, kind, n, text);
}

int QdCd_HistoryCount(const QD_CD_HISTORY* history) {
  std::lock_guard<std::mutex> lock(g_historyMutex);
  return Count(history);
}

bool QdCd_GetHistoryLine(const QD_CD_HISTORY* history, int index, char line[256]) {
  std::lock_guard<std::mutex> lock(g_historyMutex);
  return GetLine(history, index, line);
}

std::vector<std::string> QdCd_TakeHistoryLines(QD_CD_HISTORY* history) {
  std::lock_guard<std::mutex> lock(g_historyMutex);
  std::vector<std::string> lines;
  char line[256];
  for (int i = 0; GetLine(history, i, line); ++i) lines.emplace_back(line);
  std::memset(history, 0, sizeof *history);
  return lines;
}

namespace {

bool GetLine(const QD_CD_HISTORY* history, int index, char line[256]) {
  if (index < 0 || index >= Count(history)) return false;
  const QD_CD_HISTORY_ENTRY& e = history->entries[(history->oldest + index + 1) % QD_CD_HISTORY_SLOTS];
  // Times are relative to the newest entry, hence zero or negative: 1000 against 1250 prints as
  // -000000250. The unsigned subtraction stays right when the tick count wraps.
  const int32_t time = static_cast<int32_t>(e.tick - history->entries[history->newest].tick);
  if (e.kind == ';') {
    // Data that fills all 128 bytes has no terminator, so the search for the end must be bounded.
    size_t len = strnlen(reinterpret_cast<const char*>(e.data), QD_CD_HISTORY_DATA);
    std::snprintf(line, kLineMax + 1, "[%010d]%1c(         )%.*s", time, e.kind, static_cast<int>(len),
                  reinterpret_cast<const char*>(e.data));
    return true;
  }
  size_t n = e.count > 0 ? static_cast<size_t>(e.count) : 0;
  if (n > QD_CD_HISTORY_DATA) n = QD_CD_HISTORY_DATA;
  int head = std::snprintf(line, kLineMax + 1, "[%010d]%1c(%04dbytes)", time, e.kind, e.count);
  std::string printable = QdCd_MakePrintable(e.data, n);
  // The escaped form can outgrow the line: 128 control bytes at five characters make 640. The
  // usual head of 24 characters leaves 231, and the cut may fall inside a bracketed name.
  size_t room = kLineMax - static_cast<size_t>(head);
  if (printable.size() > room) printable.resize(room);
  std::memcpy(line + head, printable.c_str(), printable.size() + 1);
  return true;
}

}  // namespace

std::string QdCd_MakePrintable(const void* bytes, size_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = p[i];
    if (b < 0x20) {
      out += kControlNames[b];
    } else if (b == '[') {
      // Brackets enclose the names and hex codes, so literal ones are escaped to keep the text
      // unambiguous: 1B 5B 41 becomes [ESC][<]A.
      out += "[<]";
    } else if (b == ']') {
      out += "[>]";
    } else if (b <= 0x7E || (b >= 0xA1 && b <= 0xDF && b != 0xA5)) {
      out += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "[%02x]", b);
      out += hex;
    }
  }
  return out;
}
