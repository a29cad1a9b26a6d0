// Annotation lists in files, blocks and on the clipboard; scaling them
// with the zoom; burning them into the image.
#include <QImage>
#include <QPainter>
#include <cstring>
#include <new>
#include <vector>
#include "ann_archive.h"
#include "ann_draw_scope.h"
#include "ann_objects.h"
#include "wjimage/ann_view.h"
#include "last_error.h"
#include "platform/files.h"
#include "platform/global_memory.h"
#include "qimage_bridge.h"
#include "wjimage/cdib.h"
#include "wjimage/clipboard.h"

using namespace wjimage;

namespace {
// The largest annotation file read: a few stamps at their limit.
constexpr size_t kMaxArchiveBytes = 4 * kMaxStampBytes;

// Reads an archive into new objects appended to list, owned by and shown
// in dib; false (2001) for bytes that are not an annotation archive.
bool ReadInto(CDIB* dib, const uint8_t* data, size_t size, CAnnObjList& list) {
  std::vector<CAnnDrawObj*> read;
  if (size > 0 && !ReadAnnArchive(data, size, read)) {
    SetLastError(kErrFormat);
    return false;
  }
  for (CAnnDrawObj* o : read) list.push_back(o);
  for (CAnnDrawObj* o : list) {
    o->m_pDocument = dib;
    o->m_pView = static_cast<CAnnView*>(dib->GetView());
  }
  return true;
}

// A movable global block holding bytes (unlocked), or null.
HGLOBAL BlockOf(const std::string& bytes) {
  HGLOBAL block = GlobalAlloc(GHND, bytes.size());
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}
}  // namespace

int CDIB::SaveAnnList(const char* path, CAnnObjList& list) {
  // The archive replaces the file whole: a shorter list leaves nothing of
  // the old one, and a failed write keeps it.
  if (!path || !platform::WriteFileAtomic(path, WriteAnnArchive(list))) {
    SetLastError(1000ul + 5);
    return 0;
  }
  return 1;
}

int CDIB::SaveAnn(const char* path, int selection) { return SaveAnnList(path, selection ? m_Selection : m_Objects); }

int CDIB::LoadAnnList(const char* path, CAnnObjList& list) {
  try {
    std::string bytes;
    if (!path || !platform::ReadWholeFile(path, &bytes, kMaxArchiveBytes)) {
      SetLastError(1000ul + 2);
      return 0;
    }
    return ReadInto(this, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), list) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
    return 0;
  }
}

int CDIB::LoadAnn(const char* path, int selection) {
  if (!LoadAnnList(path, selection ? m_Selection : m_Objects)) return 0;
  if (GetXZoom() != 0.0f && GetYZoom() != 0.0f) {
    ZoomAnnObjects(GetXZoom(), GetYZoom());
    ZoomAnnSelection(GetXZoom(), GetYZoom());
  }
  return 1;
}

void* CDIB::GetAnnContaner() { return BlockOf(WriteAnnArchive(m_Objects)); }

void* CDIB::GetAnnSelectedList() { return BlockOf(WriteAnnArchive(m_Selection)); }

int CDIB::SetAnnContaner(void* block) {
  ClearAllAnn();
  HGLOBAL handle = static_cast<HGLOBAL>(block);
  const void* p = handle ? GlobalLock(handle) : nullptr;
  if (!p) return 0;
  bool ok = ReadInto(this, static_cast<const uint8_t*>(p), GlobalSize(handle), m_Objects);
  GlobalUnlock(handle);
  if (ok && GetXZoom() != 0.0f && GetYZoom() != 0.0f) ZoomAnnObjects(GetXZoom(), GetYZoom());
  return ok ? 1 : 0;
}

int CDIB::CopyAnn() {
  HGLOBAL block = BlockOf(WriteAnnArchive(m_Selection));
  if (!block) {
    SetLastError(kErrNoMemory);
    return 0;
  }
  if (!OpenClipboard(m_pView)) {
    GlobalFree(block);
    return 0;
  }
  EmptyClipboard();
  bool set = SetClipboardData(m_cfDraw, block) != nullptr;
  CloseClipboard();
  if (!set) GlobalFree(block);
  return set ? 1 : 0;
}

int CDIB::CutAnn() {
  if (!CopyAnn()) return 0;
  ClearAnn();
  return 1;
}

int CDIB::PasteAnnReady() { return IsClipboardFormatAvailable(m_cfDraw) ? 1 : 0; }

int CDIB::PasteNative(COleDataObject& data) {
  HGLOBAL block = data.GetGlobalData(m_cfDraw);
  const void* p = block ? GlobalLock(block) : nullptr;
  bool ok = p && ReadInto(this, static_cast<const uint8_t*>(p), GlobalSize(block), m_Selection);
  if (block) GlobalFree(block);
  if (!ok) SetLastError(kErrFormat);
  return ok ? 1 : 0;
}

int CDIB::PasteAnn() {
  DrawAnnSelectCancel();
  COleDataObject data;
  data.AttachClipboard();
  if (!PasteNative(data)) return 0;
  for (CAnnDrawObj* o : m_Selection) AddObject(o);
  UpdateAnnSelection();
  return 1;
}

void CDIB::ZoomAnnObjects(float zoomX, float zoomY) {
  for (CAnnDrawObj* o : m_Objects) o->ScaleToZoom(zoomX, zoomY);
  if ((m_rcRgnDisplay.left != -1 || m_rcRgnDisplay.top != -1) && m_fRgnXZoom > 0 && m_fRgnYZoom > 0) {
    float rx = zoomX / m_fRgnXZoom, ry = zoomY / m_fRgnYZoom;
    RECT& r = m_rcRgnDisplay;
    r = RECT{ScaleBy(r.left, rx), ScaleBy(r.top, ry), ScaleBy(r.right, rx), ScaleBy(r.bottom, ry)};
    if (auto* view = static_cast<CAnnView*>(m_pView)) {
      CRect c(r.left, r.top, r.right, r.bottom);
      DocToClient(c);
      view->InvalidateRect(c, true);
    }
    m_fRgnXZoom = zoomX, m_fRgnYZoom = zoomY;
  }
}

void CDIB::FollowZoomWithAnnotations() {
  if (!(m_fXZoom > 0.0f) || !(m_fYZoom > 0.0f)) return;
  for (CAnnDrawObj* o : m_Objects) o->ScaleToZoom(m_fXZoom, m_fYZoom);
  ZoomAnnSelection(m_fXZoom, m_fYZoom);
}

void CDIB::ZoomAnnSelection(float zoomX, float zoomY) {
  for (CAnnDrawObj* o : m_Selection) o->ScaleToZoom(zoomX, zoomY);
}

int CDIB::AttachAnn(int selection) {
  CAnnObjList& list = selection ? m_Selection : m_Objects;
  if (list.empty()) return 1;
  BITMAPINFOHEADER* img = SelectedSlot();
  if (!img) {
    SetLastError(kErrFormat);
    return 0;
  }
  QImage drawn = DibToQImage(img).convertToFormat(QImage::Format_RGB32);
  if (drawn.isNull()) {
    SetLastError(kErrNoMemory);
    return 0;
  }
  // Original image pixels: the objects stay at zoom 1 afterwards.
  if (selection) ZoomAnnSelection(1.0f, 1.0f);
  else ZoomAnnObjects(1.0f, 1.0f);
  try {
    QPainter painter(&drawn);
    CDC dc(&painter, drawn.width(), drawn.height(), m_nLogPixelsX, m_nLogPixelsY);
    // The drawing's work is bounded by the objects' bytes and the page: a
    // list that would take more is refused and the image kept as it was.
    wjimage::AnnDrawScope scope(list, wjimage::AnnDrawScope::DevicePixels(&dc));
    bool mono = img->biBitCount == 1;
    for (CAnnDrawObj* o : list) {
      if (scope.Spent()) break;
      if (mono) o->DitherBrush(&dc);
      if (auto* text = dynamic_cast<CAnnDrawText*>(o)) text->RenderText(&dc, 0, 1);
      else o->DrawShape(&dc, 0);
      if (mono) o->RestoreBrush(&dc);
    }
    if (scope.Spent()) {
      SetLastError(kErrFormat);
      return 0;
    }
  } catch (const std::bad_alloc&) {
    SetLastError(kErrNoMemory);
    return 0;
  }
  return ImageDIBMake(&drawn);
}
