// The command channel: one command exchange with the scanner at a time. A
// command is ASCII text whose first two letters the response echoes; the
// scanner first answers with a frame of ACK (0x06) or NAK (another byte and
// a reason), then with the response: echo, a two-character result field
// ("00" success) and the command's data. Every frame and note goes into the
// channel's history. The channel is the first member of the device object
// and lives as long as it; it closes its port when destroyed.
#pragma once
#include <cstdint>

#include "device/qd_cd_history.h"
#include "device/qd_comm_io.h"

inline constexpr size_t QD_CD_COMMAND_MAX = 512;
inline constexpr size_t QD_CD_ACK_MAX = 512;
inline constexpr size_t QD_CD_RESPONSE_MAX = 1024;
inline constexpr uint8_t QD_CD_ACK = 0x06;

struct QD_CD_CHANNEL {
  HQDIO port;
  int32_t lastTransportStatus;
  int32_t sendTimeout;      // 500 ms
  int32_t ackTimeout;       // 500 ms
  int32_t responseTimeout;  // 1000 ms, for commands that name no other
  char command[QD_CD_COMMAND_MAX];
  int32_t commandLength;
  uint8_t ack[QD_CD_ACK_MAX];
  int32_t ackLength;
  uint8_t response[QD_CD_RESPONSE_MAX];
  int32_t responseLength;
  QD_CD_HISTORY history;
  char confText[128];
  char verText[128];
};

// Stores a status word of the channel or its device. The scan engine's
// cancel and its read thread finish exchanges on one device at the same
// time, so the words are stored atomically.
inline void QdCd_KeepStatus(int32_t* word, int32_t status) { __atomic_store_n(word, status, __ATOMIC_RELAXED); }

void QdCd_CreateChannel(QD_CD_CHANNEL* channel);
void QdCd_DestroyChannel(QD_CD_CHANNEL* channel);

// Formats and sends a command, waits for the acknowledgement and reads the
// response into the channel's response buffer.
int32_t QdCd_Command(QD_CD_CHANNEL* channel, int32_t timeoutMs, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Formats and sends a command and waits for the acknowledgement only.
int32_t QdCd_CommandAck(QD_CD_CHANNEL* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Sends a command text (copied into the channel first) and checks the acknowledgement.
int32_t QdCd_SendCommand(QD_CD_CHANNEL* channel, const char* text, int32_t length);
// Reads one response into the buffer and checks its echo and result field.
int32_t QdCd_RecvResponse(QD_CD_CHANNEL* channel, int32_t timeoutMs, void* buffer, uint32_t* length);
// Drains whatever the scanner still sends.
int32_t QdCommIo_RecvDammy(QD_CD_CHANNEL* channel);

void QdCd_SetConfText(QD_CD_CHANNEL* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void QdCd_SetVerText(QD_CD_CHANNEL* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
