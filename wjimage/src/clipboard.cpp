// In-process clipboard store and the data objects of pastes and drops.
#include "wjimage/clipboard.h"
#include <map>
#include <mutex>
#include <cstring>
#include <string>
#include "platform/global_memory.h"

namespace wjimage {
namespace {
// Keeps a clipboard inside the process: format names, one handle per format and an open flag, all
// under one mutex. Changing the contents needs OpenClipboard first and CloseClipboard afterwards.
// The store owns the handles given to it. COleDataObject holds copies of its own or, once
// attached, reads the store, and hands out copies either way.
struct Store {
  std::mutex lock;
  std::map<std::string, UINT> names;
  std::map<UINT, HANDLE> data;
  bool open = false;
};
Store& TheStore() {
  static Store s;
  return s;
}
}  // namespace

// A known name gets its old number again. New ones count up from 0xC000, then 0xC001, and stay
// unique because names are never removed.
UINT RegisterClipboardFormat(const char* name) {
  if (!name || !*name) return 0;
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.names.find(name);
  if (it != s.names.end()) return it->second;
  UINT id = 0xC000 + static_cast<UINT>(s.names.size());
  s.names.emplace(name, id);
  return id;
}

// Does not wait: a second open fails until the first is closed, even on the same thread.
bool OpenClipboard(void*) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.open) return false;
  s.open = true;
  return true;
}

bool CloseClipboard() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  bool was = s.open;
  s.open = false;
  return was;
}

bool EmptyClipboard() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.open) return false;
  for (auto& [fmt, h] : s.data) GlobalFree(h);
  s.data.clear();
  return true;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.open) return nullptr;
  auto it = s.data.find(format);
  // Setting the same handle again must not free it.
  if (it != s.data.end() && it->second != data) GlobalFree(it->second);
  s.data[format] = data;
  return data;
}

// The handle still belongs to the store and can be freed by a later set or empty.
HANDLE GetClipboardData(UINT format) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.data.find(format);
  return it == s.data.end() ? nullptr : it->second;
}

// Takes the mutex through GetClipboardData, so it must not be called with the lock held.
bool IsClipboardFormatAvailable(UINT format) { return GetClipboardData(format) != nullptr; }
}  // namespace wjimage

namespace {
// A copy of a block in a new movable block, or null.
HGLOBAL CopyBlock(HGLOBAL source) {
  const void* from = source ? GlobalLock(source) : nullptr;
  if (!from) return nullptr;
  size_t size = GlobalSize(source);
  HGLOBAL copy = GlobalAlloc(GHND, size);
  void* to = copy ? GlobalLock(copy) : nullptr;
  if (to) {
    if (size) std::memcpy(to, from, size);
    GlobalUnlock(copy);
  } else if (copy) {
    GlobalFree(copy);
    copy = nullptr;
  }
  GlobalUnlock(source);
  return copy;
}
}  // namespace

COleDataObject::~COleDataObject() { Release(); }

void COleDataObject::Release() {
  for (auto& [format, block] : data_) GlobalFree(block);
  data_.clear();
}

// Later reads see the clipboard as it is then, not a snapshot.
void COleDataObject::AttachClipboard() {
  Release();
  clipboard_ = true;
}

// The caller keeps its block. Copying first means a failure leaves the earlier data in place.
bool COleDataObject::SetGlobalData(UINT format, HGLOBAL data) {
  HGLOBAL copy = CopyBlock(data);
  if (!copy) return false;
  for (auto& [f, block] : data_)
    if (f == format) {
      GlobalFree(block);
      block = copy;
      return true;
    }
  data_.emplace_back(format, copy);
  return true;
}

bool COleDataObject::IsDataAvailable(UINT format) {
  if (clipboard_) return wjimage::IsClipboardFormatAvailable(format);
  for (auto& [f, block] : data_)
    if (f == format) return true;
  return false;
}

HGLOBAL COleDataObject::GetGlobalData(UINT format) {
  if (clipboard_) {
    // Holding the clipboard open keeps others that open it first from emptying it during the copy.
    // If it is already open, the result is null.
    if (!wjimage::OpenClipboard(nullptr)) return nullptr;
    HGLOBAL copy = CopyBlock(static_cast<HGLOBAL>(wjimage::GetClipboardData(format)));
    wjimage::CloseClipboard();
    return copy;
  }
  for (auto& [f, block] : data_)
    if (f == format) return CopyBlock(block);
  return nullptr;
}
