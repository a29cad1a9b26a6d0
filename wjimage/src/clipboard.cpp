// In-process clipboard store.
#include "wjimage/clipboard.h"
#include <map>
#include <mutex>
#include <string>
#include "platform/global_memory.h"

namespace wjimage {
namespace {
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
  if (it != s.data.end() && it->second != data) GlobalFree(it->second);
  s.data[format] = data;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.data.find(format);
  return it == s.data.end() ? nullptr : it->second;
}

bool IsClipboardFormatAvailable(UINT format) { return GetClipboardData(format) != nullptr; }
}  // namespace wjimage
