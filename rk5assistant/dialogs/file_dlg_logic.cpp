// The file-naming dialog's rules.
#include "dialogs/file_dlg_logic.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/app_utils.h"
#include "app/launch_job_info.h"
#include "app/message_service.h"
#include "platform/codepage.h"

namespace {
constexpr const char* kDeviceNames[] = {"CON",  "PRN",  "AUX",  "CLOCK$", "NUL",  "COM1", "COM2", "COM3",
                                        "COM4", "COM5", "COM6", "COM7",   "COM8", "COM9", "LPT1", "LPT2",
                                        "LPT3", "LPT4", "LPT5", "LPT6",   "LPT7", "LPT8", "LPT9"};
// Characters a base name may not hold; NUL is checked apart.
constexpr const char kRefusedChars[] = "\"*\\:<>?/|";

// Out of range gives 0, not the nearest limit: Clamp(9, 7) is 0.
int Clamp(int value, int max) { return value < 0 || value > max ? 0 : value; }

// The number of decimal digits of a non-negative number (0 for 0).
int DigitCount(long long n) {
  int count = 0;
  for (; n > 0; n /= 10) ++count;
  return count;
}

// A field's decimal number (the fields hold digits only; at most 9 digits).
long long Number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// The precision sets a minimum number of digits: 7 with 3 digits gives "007", while 1234 with 3
// stays "1234".
std::string Padded(long long number, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.*lld", digits, number);
  return buffer;
}
}  // namespace

// True means refused. Device names are compared with the whole name, ignoring ASCII case, so "con"
// is refused and "con1" is not; bytes of multibyte UTF-8 characters are left alone.
bool CheckReservedName(const std::string& name) {
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return true;
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  for (const char* device : kDeviceNames)
    if (upper == device) return true;
  return false;
}

bool CFileDlgLogic::Init() {
  initialised_ = false;
  if (!job_) return false;
  BaseName = lastAccepted_ = platform::Cp932ToUtf8(job_->SaveFileName);
  // These corrections go into the caller's job at once, not when Ok is called.
  job_->PrefixType = Clamp(job_->PrefixType, 2);
  job_->FileNameChangeAtScan = Clamp(job_->FileNameChangeAtScan, 1);
  job_->UpdateFileName = Clamp(job_->UpdateFileName, 1);
  job_->OpenSaveFolder = Clamp(job_->OpenSaveFolder, 1);
  ChangeAtScan = job_->FileNameChangeAtScan == 1;
  Overwrite = job_->UpdateFileName == 1;
  OpenFolder = job_->OpenSaveFolder == 1;
  Extract = job_->Extract == 1;
  Pattern = 0;
  DigitText = "3";
  StartText = "1";
  Mode = job_->PrefixType;
  // Reads just the active mode's values from the job; the other fields keep the defaults above. A
  // stored digit count of 12 becomes 3.
  if (Mode == 0) {
    Pattern = Clamp(job_->PrefixDateTimePattern, 7);
  } else if (Mode == 1) {
    const int digits = job_->PrefixNumberDigit;
    DigitText = std::to_string(digits >= 1 && digits <= 9 ? digits : 3);
    const int start = job_->PrefixNumberStart;
    StartText = std::to_string(start >= 0 && start <= 999999999 ? start : 1);
  }
  NothingEnabled = !BaseName.empty();
  if (!NothingEnabled && Mode == 2) Mode = 0;  // no name at all would be left
  UpdateExample();
  initialised_ = true;
  return true;
}

std::string CFileDlgLogic::TrimmedBase() const {
  const size_t first = BaseName.find_first_not_of(" \t\r\n\v\f");
  return first == std::string::npos ? std::string() : BaseName.substr(first);
}

void CFileDlgLogic::SetMode(int mode) {
  Mode = mode;
  UpdateExample();
}

void CFileDlgLogic::SetPattern(int pattern) {
  Pattern = Clamp(pattern, 7);
  UpdateExample();
}

// Builds the example and leaves in digits_ and start_ what Ok will store. Both stay 0 in the modes
// without a number and when the digit field is 0 or empty.
void CFileDlgLogic::UpdateExample() {
  const std::string base = TrimmedBase();
  digits_ = 0;
  start_ = 0;
  if (Mode == 0) {
    Example = base + GetDateTimePatternSample(Pattern, Now());
  } else if (Mode == 1) {
    const long long start = Number(StartText);
    const int n = DigitCount(start);
    long long digits = Number(DigitText);
    if (digits > 9) {
      digits = 9;
      DigitText = "9";
    }
    if (digits <= 0) return;  // the example stays as it was
    // A start number too long for the digit count becomes the largest that fits: 1234 with 2
    // digits gives "99", and the start field itself is rewritten. 7 with 3 digits gives "007" and
    // leaves the field as typed.
    if (digits < n) {
      StartText = std::string(static_cast<size_t>(digits), '9');
      Example = base + StartText;
      start_ = static_cast<int>(Number(StartText));
    } else {
      Example = base + Padded(start, static_cast<int>(digits));
      start_ = static_cast<int>(start);
    }
    digits_ = static_cast<int>(digits);
  } else {
    Example = base;
  }
}

bool CFileDlgLogic::EditBaseName(std::string* text, int* caret) {
  bool refused = !text->empty() && (*text)[0] == ' ';
  // NUL is tested apart because the string_view built from kRefusedChars ends before it. Testing
  // single bytes is enough in UTF-8, where the bytes of a multibyte character never equal an ASCII
  // one.
  for (char c : *text) refused = refused || c == '\0' || std::string_view(kRefusedChars).find(c) != std::string_view::npos;
  if (refused) {
    *text = lastAccepted_;
    if (caret) *caret = *caret > 0 ? *caret - 1 : 0;
  } else {
    lastAccepted_ = *text;
  }
  BaseName = *text;
  NothingEnabled = !BaseName.empty();
  if (!NothingEnabled && Mode == 2) Mode = 0;
  UpdateExample();
  return !refused;
}

void CFileDlgLogic::EditDigits(const std::string& text) {
  DigitText = text;
  // An emptied field keeps the last example, digits_ and start_ while the user types.
  if (initialised_ && !text.empty()) UpdateExample();
}

void CFileDlgLogic::DigitsFocusLost() {
  if (DigitText.empty() || DigitText == "0") DigitText = "1";
}

void CFileDlgLogic::EditStart(const std::string& text) {
  StartText = text;
  if (!initialised_) return;
  // During typing, a number that is too long shows its last digits and is not rewritten: 1234 with
  // 3 digits shows 234. StartFocusLost then calls UpdateExample, which turns it into 999.
  if (digits_ > 0 && text.size() > static_cast<size_t>(digits_))
    Example = TrimmedBase() + text.substr(text.size() - static_cast<size_t>(digits_));
  else
    UpdateExample();
}

void CFileDlgLogic::StartFocusLost() {
  if (StartText.empty()) {
    StartText = "1";
  } else {
    // "007" becomes "7" and "000" becomes "0".
    const size_t first = StartText.find_first_not_of('0');
    StartText = first == std::string::npos ? "0" : StartText.substr(first);
  }
  UpdateExample();
}

bool CFileDlgLogic::Ok() {
  if (!job_) return false;
  // Brings digits_ and start_ in line with the current texts before they are stored. The name test
  // covers the whole example, number or date included.
  UpdateExample();
  if (CheckReservedName(Example)) {
    ShowMessageBox(MB_OK | MB_ICONWARNING, owner_, nullptr, nullptr,
                   "ファイル名に使用できない文字列です。ファイル名を変更してください。", kAssistantCaption);
    return false;
  }
  job_->SaveFileName = platform::Utf8ToCp932(TrimmedBase());
  job_->PrefixType = Mode;
  job_->PrefixDateTimePattern = Pattern;
  job_->PrefixNumberDigit = digits_;
  job_->PrefixNumberStart = start_;
  job_->FileNameChangeAtScan = ChangeAtScan ? 1 : 0;
  job_->UpdateFileName = Overwrite ? 1 : 0;
  job_->OpenSaveFolder = OpenFolder ? 1 : 0;
  job_->Extract = Extract ? 1 : 0;
  return true;
}

bool CFileDlgLogic::Enter() {
  if (DigitText.empty() || DigitText == "0") DigitText = "1";
  // A start of "0" becomes "1" here, whereas StartFocusLost leaves it at "0".
  if (StartText.empty() || StartText == "0") StartText = "1";
  return Ok();
}
