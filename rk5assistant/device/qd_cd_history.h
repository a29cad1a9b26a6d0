// The communication history: a ring of the last frames sent and received
// and of notes, written into the error log when a failure is reported. One
// per command channel; lives as long as the channel. The functions below
// may be called from several threads at once (a cancel is sent while a
// sheet is received).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int QD_CD_HISTORY_SLOTS = 15;  // one slot always stays empty
inline constexpr size_t QD_CD_HISTORY_DATA = 128;

struct QD_CD_HISTORY_ENTRY {
  uint32_t tick;      // millisecond tick count when added
  char kind;          // '<' sent, '>' received, ';' note
  int32_t count;      // the full byte count
  uint8_t data[QD_CD_HISTORY_DATA];
};

struct QD_CD_HISTORY {
  QD_CD_HISTORY_ENTRY entries[QD_CD_HISTORY_SLOTS];
  int32_t newest;
  int32_t oldest;
};

void QdCd_ClearHistory(QD_CD_HISTORY* history);
void QdCd_AddHistory(QD_CD_HISTORY* history, char kind, int32_t count, const void* bytes);
// Formats a note of at most 128 bytes and adds it.
void QdCd_PrintHistory(QD_CD_HISTORY* history, char kind, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The number of entries in the ring (at most 14).
int QdCd_HistoryCount(const QD_CD_HISTORY* history);
// Line i (0 the oldest) into a buffer of 256 bytes; false when there is no entry i.
bool QdCd_GetHistoryLine(const QD_CD_HISTORY* history, int index, char line[256]);
// Every line, oldest first, and the ring emptied, in one step: nothing
// added meanwhile is lost.
std::vector<std::string> QdCd_TakeHistoryLines(QD_CD_HISTORY* history);
// The printable form of bytes: control names, "[<]" and "[>]" for brackets,
// katakana as they are (but 0xA5), other bytes as "[xx]".
std::string QdCd_MakePrintable(const void* bytes, size_t count);
