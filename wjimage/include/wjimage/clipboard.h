// The clipboard as the image library exchanges it: an in-process store of
// one global-memory handle per format, with registered format numbers for
// the library's own formats. The store owns what is put on it until it is
// emptied or the process ends. Used by one thread at a time.
#pragma once
#include <utility>
#include <vector>
#include "platform/export.h"
#include "platform/wintypes.h"

namespace wjimage {
inline constexpr UINT CF_DIB = 8;
// A number from 0xC000 up for a format name; the same name gives the same number.
DLL_EXPORT UINT RegisterClipboardFormat(const char* name);
DLL_EXPORT bool OpenClipboard(void* owner);
DLL_EXPORT bool CloseClipboard();
// Frees every handle on the clipboard (the clipboard must be open).
DLL_EXPORT bool EmptyClipboard();
// Puts a handle on the open clipboard, which then owns it.
DLL_EXPORT HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard's handle for a format (still owned by the clipboard), or null.
DLL_EXPORT HANDLE GetClipboardData(UINT format);
DLL_EXPORT bool IsClipboardFormatAvailable(UINT format);
}  // namespace wjimage

// The data a paste or a drop offers, by format. Attached to the clipboard
// it offers what the clipboard holds when asked; otherwise the copies of
// blocks set on it, which it owns.
class DLL_EXPORT COleDataObject {
 public:
  COleDataObject() = default;
  ~COleDataObject();
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  // Offers the clipboard's data from now on (and drops what was set).
  void AttachClipboard();
  // Offers a copy of a block under a format; false when the block cannot
  // be read or memory is short.
  bool SetGlobalData(UINT format, HGLOBAL data);
  bool IsDataAvailable(UINT format);
  // A copy of the block offered under a format, which the caller frees
  // (GlobalFree); null when none is offered or memory is short.
  HGLOBAL GetGlobalData(UINT format);

 private:
  void Release();
  bool clipboard_ = false;
  std::vector<std::pair<UINT, HGLOBAL>> data_;
};
