// The driver's exception classes.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "zqcnvfn/zqcnvfn.h"

namespace TYR {

ITYRCnvException::ITYRCnvException(int code) : m_nNo(code) {}

ITYRCnvException::ITYRCnvException(int code, const char16_t* message) : m_nNo(code) {
  if (message == nullptr) return;
  size_t n = std::min(platform::StrLen16(message), static_cast<size_t>(kMessageUnits - 1));
  std::copy_n(message, n, m_szMsg);
  m_szMsg[n] = 0;
}

ITYRCnvException::ITYRCnvException(const ITYRCnvException& other) : m_nNo(other.m_nNo) {
  std::memcpy(m_szMsg, other.m_szMsg, sizeof m_szMsg);
}

ITYRCnvException& ITYRCnvException::operator=(const ITYRCnvException& other) {
  m_nNo = other.m_nNo;
  std::memcpy(m_szMsg, other.m_szMsg, sizeof m_szMsg);
  return *this;
}

ITYRCnvException::~ITYRCnvException() = default;

int ITYRCnvException::GetLevel() const { return 0x7FFFFFFF; }

}  // namespace TYR

TYRCnvException::TYRCnvException(int code) : ITYRCnvException(code) {}

TYRCnvException::TYRCnvException(int code, const char* message)
    : ITYRCnvException(code, message != nullptr ? platform::Cp932ToUtf16(message).c_str() : nullptr) {}

TYRCnvException::TYRCnvException(const TYRCnvException& other) = default;
TYRCnvException& TYRCnvException::operator=(const TYRCnvException& other) = default;
TYRCnvException::~TYRCnvException() = default;

int TYRCnvException::GetLevel() const { return 1; }
