// The file-naming dialog without its window: the base name, the suffix
// (date and time, serial number or nothing), four saving options and the
// live example of the resulting name, for one job record that the caller
// owns. Field texts are UTF-8 as shown; the job keeps code page 932.
#pragma once
#include <ctime>
#include <functional>
#include <string>

class CLaunchJobInfo;

inline constexpr int kBaseNameBytes = 40;
inline constexpr int kDigitChars = 1;
inline constexpr int kStartChars = 9;

// True when the name cannot be a file name: a device name of the systems
// the files travel to (CON, PRN, AUX, CLOCK$, NUL, COM1..9, LPT1..9, in any
// letter case), or a text holding what no Linux file name holds ("/" or a
// NUL character).
bool CheckReservedName(const std::string& name);

class CFileDlgLogic {
 public:
  void SetJobInfo(CLaunchJobInfo* job) { job_ = job; }
  void SetOwner(void* owner) { owner_ = owner; }
  // The clock of the date example (tests fix it).
  std::function<time_t()> Now = [] { return std::time(nullptr); };

  // Fills the fields from the job; false without a job (the dialog ends).
  bool Init();

  // The fields.
  std::string BaseName, DigitText, StartText, Example;
  int Mode = 0;     // 0 date and time, 1 serial number, 2 nothing
  int Pattern = 0;  // the date pattern 0..7
  bool ChangeAtScan = false, Overwrite = false, OpenFolder = false, Extract = false;
  // States of the controls.
  bool NothingEnabled = true;  // the radio "何も付けない"
  bool PatternEnabled() const { return Mode == 0; }
  bool NumberEnabled() const { return Mode == 1; }

  void SetMode(int mode);
  void SetPattern(int pattern);
  void UpdateExample();
  // The base name was edited: a text beginning with a blank or holding a
  // character no file name may hold is refused (the last accepted text
  // comes back, *caret one back). True when the text was kept.
  bool EditBaseName(std::string* text, int* caret);
  void EditDigits(const std::string& text);
  void DigitsFocusLost();
  void EditStart(const std::string& text);
  void StartFocusLost();
  // OK: true when the job took the fields and the dialog ends; false after
  // the message on a reserved name (the base name is to be focused).
  bool Ok();
  // The Enter key: empty or "0" number fields become "1", then OK.
  bool Enter();

  int ComputedDigits() const { return digits_; }
  int ComputedStart() const { return start_; }

 private:
  std::string TrimmedBase() const;
  CLaunchJobInfo* job_ = nullptr;
  void* owner_ = nullptr;
  std::string lastAccepted_;
  int digits_ = 0;
  int start_ = 0;
  bool initialised_ = false;
};
