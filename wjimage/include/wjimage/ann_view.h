// The host view an image object's annotations work in: the window whose
// client area shows the zoomed image. A host (a widget, or a test) gives
// it to CDIB::CreateView and keeps it alive while the object uses it, and
// routes its mouse events to CDIB::LButtonDown and the others.
#pragma once
#include <string>
#include "platform/export.h"
#include "platform/wintypes.h"

// Cursor kinds the annotation tools ask a view for.
enum AnnCursor { kCursorArrow, kCursorSizeNWSE, kCursorSizeNS, kCursorSizeNESW, kCursorSizeWE, kCursorSizeAll,
                 kCursorCross, kCursorWait };

class DLL_EXPORT CAnnView {
 public:
  virtual ~CAnnView();
  // Marks a client rectangle for repainting.
  virtual void InvalidateRect(const RECT& rect, bool erase) = 0;
  virtual void SetCapture() = 0;
  virtual void ReleaseCapture() = 0;
  virtual bool HasCapture() const = 0;
  // One of the AnnCursor kinds.
  virtual void SetCursor(int cursor) = 0;
  // Whether the view's window is the active one of the calling thread.
  virtual bool IsActive() const { return true; }
  // Draws or erases (drawing again) the rubber band of a net selection.
  virtual void DrawFocusRect(const RECT&) {}
  // Asks the user for a stamp's image file; false when cancelled. The
  // library's open-file dialog when the process runs a widget application,
  // else false.
  virtual bool ChooseStampFile(std::string& path);
  // Asks the user for a new text object's text (code page 932); false
  // when cancelled. The library's text sheet when the process runs a
  // widget application, else false.
  virtual bool AskText(std::string& text);
};
