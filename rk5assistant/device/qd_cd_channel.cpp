// Command exchange: acknowledgement, echo and result field.
#include "device/qd_cd_channel.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "device/error_log.h"
#include "device/qd_log.h"

namespace {

// Logs a failed read unless it only says that the device is gone or in use.
void LogRecvFailure(int32_t status) {
  // These two states are left out of the error log only; the callers still record them in the
  // history and return them.
  if (status == QDIO_STS_NONE_DEVICE || status == QDIO_STS_USED_DEVICE) return;
  WriteErrorLog(QdLog_Module(), "%-32s:Status=0x%08x:GetLastError=0x%08x", "QdCommIo_RecvData",
                static_cast<uint32_t>(status), static_cast<uint32_t>(errno));
}

int32_t FormatCommand(QD_CD_CHANNEL* channel, const char* format, va_list args) {
  // vsnprintf returns the length the full text would have had, so a command of 600 characters is
  // cut to 511 and the length must be cut to match.
  int n = std::vsnprintf(channel->command, sizeof channel->command, format, args);
  if (n < 0) n = 0;
  if (static_cast<size_t>(n) >= sizeof channel->command) n = sizeof channel->command - 1;
  return n;
}

void FormatText(char* text, size_t size, const char* format, va_list args) {
  // A formatting error leaves an empty string, so the field can still be read as text.
  if (std::vsnprintf(text, size, format, args) < 0) text[0] = '\0';
}

}  // namespace

void QdCd_CreateChannel(QD_CD_CHANNEL* channel) {
  // Zeroing also makes the port null, so a channel that never got a port can be destroyed without
  // a close call.
  std::memset(channel, 0, sizeof *channel);
  channel->sendTimeout = 500;
  channel->ackTimeout = 500;
  channel->responseTimeout = 1000;
}

void QdCd_DestroyChannel(QD_CD_CHANNEL* channel) {
  if (channel->port) QdCommIo_CloseDevice(channel->port);
  // The cleared port keeps a second destroy from closing the same handle again.
  channel->port = nullptr;
}

int32_t QdCd_SendCommand(QD_CD_CHANNEL* channel, const char* text, int32_t length) {
  if (length < 0) length = 0;
  // At most 511 characters are taken, which leaves room for the terminator.
  if (static_cast<size_t>(length) >= sizeof channel->command) length = sizeof channel->command - 1;
  // QdCd_Command and QdCd_CommandAck format straight into this buffer and pass it in, so there is
  // nothing to copy then. memmove also allows a text that overlaps the buffer.
  if (text != channel->command) {
    std::memmove(channel->command, text, static_cast<size_t>(length));
    channel->command[length] = '\0';
  }
  channel->commandLength = length;
  // The command is noted before it is sent, so the history printed after a send error already
  // contains it.
  QdCd_AddHistory(&channel->history, '<', length, channel->command);

  uint32_t sent = static_cast<uint32_t>(length);
  int32_t status = QdCommIo_SendData(channel->port, channel->command, &sent, static_cast<uint32_t>(channel->sendTimeout));
  QdCd_KeepStatus(&channel->lastTransportStatus, status);
  if (status != 0) {
    QdCd_PrintHistory(&channel->history, ';', "Send Error");
    return status;
  }

  // The count goes in as the buffer's capacity and is read afterwards as the number of bytes
  // received.
  uint32_t got = sizeof channel->ack;
  status = QdCommIo_RecvData(channel->port, channel->ack, &got, static_cast<uint32_t>(channel->ackTimeout));
  QdCd_KeepStatus(&channel->lastTransportStatus, status);
  if (status != 0) LogRecvFailure(status);
  channel->ackLength = static_cast<int32_t>(got);
  // Whatever arrived is noted before the status is checked, so a partial frame precedes the error
  // note in the printed history.
  QdCd_AddHistory(&channel->history, '>', static_cast<int32_t>(got), channel->ack);
  if (status != 0) {
    QdCd_PrintHistory(&channel->history, ';', "Recv Error");
    return status;
  }
  // Two bytes are required even for an ACK; for any other first byte, the second gives the reason.
  if (got < 2) return QDDV_STS_SHORT_RESPONSE_ERR;
  if (channel->ack[0] == QD_CD_ACK) return 0;
  switch (channel->ack[1]) {
    case '1': return QDDV_STS_RECVED_NAK_CMD;
    case '2': return QDDV_STS_RECVED_NAK_PRM;
    case '3': return QDDV_STS_RECVED_NAK_NON;
    default: return QDDV_STS_RECVED_NAK_UNKNOWN;
  }
}

int32_t QdCd_RecvResponse(QD_CD_CHANNEL* channel, int32_t timeoutMs, void* buffer, uint32_t* length) {
  int32_t status = QdCommIo_RecvData(channel->port, buffer, length, static_cast<uint32_t>(timeoutMs));
  QdCd_KeepStatus(&channel->lastTransportStatus, status);
  if (status != 0) LogRecvFailure(status);
  QdCd_AddHistory(&channel->history, '>', static_cast<int32_t>(*length), buffer);
  if (status != 0) {
    QdCd_PrintHistory(&channel->history, ';', "Recv Error");
    return status;
  }
  const uint8_t* r = static_cast<const uint8_t*>(buffer);
  // The echo and the result field take four bytes, and at least one more must follow them.
  if (*length < 5) return QDDV_STS_SHORT_RESPONSE_ERR;
  // The echo is compared with the command still stored in the channel, so no other command may be
  // put there before its response has been read.
  if (r[0] != static_cast<uint8_t>(channel->command[0]) || r[1] != static_cast<uint8_t>(channel->command[1]))
    return QDDV_STS_DIFF_RES_CMD;
  if (r[2] == '0' && r[3] == '0') return 0;
  // The two result characters become the low bytes of the status: "01" gives 0x20010000 + 0x3000 +
  // 0x31 = 0x20013031.
  return static_cast<int32_t>(0x20010000u + (static_cast<uint32_t>(r[2]) << 8) + r[3]);
}

int32_t QdCd_Command(QD_CD_CHANNEL* channel, int32_t timeoutMs, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t length = FormatCommand(channel, format, args);
  va_end(args);
  int32_t status = QdCd_SendCommand(channel, channel->command, length);
  // After a failed send the response buffer and its length still belong to an earlier exchange, so
  // callers must check the status before using them.
  if (status != 0) return status;
  uint32_t got = sizeof channel->response;
  status = QdCd_RecvResponse(channel, timeoutMs, channel->response, &got);
  // The length is kept on failure too, so it describes what this read delivered.
  channel->responseLength = static_cast<int32_t>(got);
  return status;
}

int32_t QdCd_CommandAck(QD_CD_CHANNEL* channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t length = FormatCommand(channel, format, args);
  va_end(args);
  return QdCd_SendCommand(channel, channel->command, length);
}

// Reads until the device stays silent for 100 ms, so a timeout is the successful end here. Each
// frame overwrites the one before in the response buffer. A device still sending after 32769 reads
// gives the timeout status instead.
int32_t QdCommIo_RecvDammy(QD_CD_CHANNEL* channel) {
  for (int i = 0; i < 32769; ++i) {
    uint32_t got = sizeof channel->response;
    int32_t status = QdCommIo_RecvData(channel->port, channel->response, &got, 100);
    QdCd_KeepStatus(&channel->lastTransportStatus, status);
    if (status == QDIO_STS_WAIT_TIMEOUT) return 0;
    if (status != 0) {
      LogRecvFailure(status);
      return status;
    }
    channel->responseLength = static_cast<int32_t>(got);
    QdCd_AddHistory(&channel->history, '>', static_cast<int32_t>(got), channel->response);
  }
  return QDIO_STS_WAIT_TIMEOUT;
}

void QdCd_SetConfText(QD_CD_CHANNEL* channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatText(channel->confText, sizeof channel->confText, format, args);
  va_end(args);
}

void QdCd_SetVerText(QD_CD_CHANNEL* channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatText(channel->verText, sizeof channel->verText, format, args);
  va_end(args);
}
