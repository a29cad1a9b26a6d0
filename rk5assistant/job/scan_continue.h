// The question after the last sheet whether to scan more sheets
// (CScanContinueDlg): its decision without the window. "はい" asks the
// scanner whether a document is set; without one the message
// "原稿がありません。…" is shown and the question stays open.
#pragma once

struct RK5_SCAN_CONTEXT;

class CScanContinueLogic {
 public:
  explicit CScanContinueLogic(RK5_SCAN_CONTEXT* context) : context_(context) {}

  // "はい(&Y)": true when the dialog ends (a document is set, or the
  // scanner gave no answer); false when it stays after the message.
  bool OnYes();
  // "いいえ(&N)" ends the dialog with the result unchanged.
  void OnNo() {}
  // CONTINUE_YES (6) after a "はい" that ended the dialog, else CONTINUE_NO (7).
  int Result() const;

 private:
  RK5_SCAN_CONTEXT* context_;
  int result_ = 2;
};
