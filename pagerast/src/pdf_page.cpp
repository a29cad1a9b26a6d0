// Page objects and the page compositor: the images a page's content streams
// draw are placed on one canvas, which is turned by the page's Rotate and
// delivered.
#include "pdf_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "dib_ops.h"
#include "wjimage/dib.h"
#include "graphics_state.h"
#include "pagerast/pagerast.h"
#include "pdf_document.h"
#include "platform/global_memory.h"
#include "xobject_image.h"

int64_t g_pagerastMaxCanvasPixels = int64_t{1} << 28;

bool CPDF_Page::Load(const CPDFReference& ref, CPDFPageTreeNode* parent, bool withContents) {
  FreeContents();
  m_hasResources = m_hasRotate = false;
  m_resources.Clear();
  m_mediaBox.SetEmpty();
  m_cropBox.SetEmpty();
  CPDFUtils* doc = GetThreadDocument();
  if (!doc || !doc->ReadDictionaryObject(ref, m_dictionary)) return false;
  CPDFName type;
  CPDFReference parentRef;
  if (!m_dictionary.GetName("Type", type) || !type.Equals("Page")) return false;
  if (!m_dictionary.GetReference("Parent", parentRef)) return false;
  m_parent = parent;
  std::string value;
  if (m_dictionary.GetValue("Resources", value)) {
    if (!LoadResourcesValue(value, m_resources)) return false;
    m_hasResources = true;
  }
  if (m_dictionary.GetValue("MediaBox", value) && !m_mediaBox.Parse(value)) return false;
  if (m_dictionary.GetValue("CropBox", value) && !m_cropBox.Parse(value)) return false;
  CPDFNumeric rotate;
  if (m_dictionary.GetNumeric("Rotate", rotate)) {
    m_rotate = TruncToInt(rotate.Value());
    m_hasRotate = true;
  }
  if (!withContents) return true;
  std::vector<CPDFReference> contents;
  CPDFReference one;
  CPDFArray many;
  if (m_dictionary.GetReference("Contents", one)) {
    contents.push_back(one);
  } else if (m_dictionary.GetArray("Contents", many)) {
    for (size_t i = 0; i < many.GetSize(); ++i)
      if (one.Parse(many.GetAt(i))) contents.push_back(one);
  }
  // A page's contents may not copy more than a few times the file's bytes
  // (an array naming one large stream over and over is cut short).
  const int64_t budget = 8 * doc->m_file.GetLength();
  int64_t copied = 0;
  for (const CPDFReference& r : contents) {
    auto stream = std::make_unique<CPDFStream>();
    if (!doc->ReadStreamObject(r, *stream)) continue;
    struct stat st {};
    copied += stat(stream->GetWorkFileName().c_str(), &st) == 0 ? st.st_size : 0;
    if (copied > budget) break;
    m_contents.push_back(std::move(stream));
  }
  if (m_dictionary.GetReference("Thumb", one)) doc->ReadStreamObject(one, m_thumbnail);
  return true;
}

namespace {
// The leading number characters of a token as a double; 0 for any other.
double Operand(const std::string& token) {
  size_t n = 0;
  while (n < token.size() && IsNumberChar(static_cast<unsigned char>(token[n]))) ++n;
  return std::strtod(token.substr(0, n).c_str(), nullptr);
}

enum class Placed { kSkipped, kDone, kPageFails };

// An image block of the compositor's own, freed unless handed on.
struct OwnedDIB {
  BITMAPINFOHEADER* image = nullptr;
  OwnedDIB() = default;
  OwnedDIB(const OwnedDIB&) = delete;
  OwnedDIB& operator=(const OwnedDIB&) = delete;
  ~OwnedDIB() { FreeDIB(image); }
  void Reset(BITMAPINFOHEADER* other) {
    if (other != image) FreeDIB(image);
    image = other;
  }
  BITMAPINFOHEADER* Release() {
    BITMAPINFOHEADER* out = image;
    image = nullptr;
    return out;
  }
};

// The resolution as an image object keeps it.
_RESOLUTION Normalized(_RESOLUTION res) {
  CDIB scratch;
  scratch.SetDIBResolution(res);
  return scratch.GetDIBResolution();
}

// The compositor's working state for one page.
class Compositor {
 public:
  Compositor(CPDF_Page& page, std::string workImage) : m_page(page), m_workImage(std::move(workImage)) {}
  bool Run(CDIBListener* listener, CallbackhDIB callback, const char* outputPath, int pageIndex);

 private:
  bool DrawStream(CPDFStream& stream, const CPDFResources& resources);
  Placed PlaceImage(const std::string& nameToken);
  // Records the canvas's size and resolution from the first image.
  bool CreateCanvas(int w, int h);
  // Makes the canvas image: the given one (adopted), or a white one.
  bool AllocateCanvas(BITMAPINFOHEADER* image);
  // Hands the finished page on: stored, or given to the receivers.
  bool Deliver(CDIBListener* listener, CallbackhDIB callback, const char* outputPath, int pageIndex);

  CPDF_Page& m_page;
  std::string m_workImage;
  CPDFResources m_resources;
  CPDFGraphicsStateStack m_state;
  // The page is drawn on a block of its own (handed over as it is when
  // delivered, with no copy); m_tool combines images into it.
  OwnedDIB m_canvas;
  CDIB m_tool;
  bool m_created = false;
  bool m_allocated = false;
  _RESOLUTION m_canvasRes{0, 0, 0};
  int m_cw = 0, m_ch = 0;
  bool m_maskSeen = false;
  double m_bw = 0, m_bh = 0;
};

bool Compositor::CreateCanvas(int w, int h) {
  const int64_t cw = m_maskSeen ? int64_t{2} * w : w, ch = m_maskSeen ? int64_t{2} * h : h;
  if (cw > 65535 || ch > 65535 || cw * ch > g_pagerastMaxCanvasPixels) return false;
  m_cw = static_cast<int>(cw);
  m_ch = static_cast<int>(ch);
  m_canvasRes = _RESOLUTION{TruncToInt(72 / (m_bw / m_cw)), TruncToInt(72 / (m_bh / m_ch)), 0};
  m_created = true;
  m_allocated = false;
  return true;
}

bool Compositor::AllocateCanvas(BITMAPINFOHEADER* image) {
  if (!image) image = m_tool.CreateImage(m_cw, m_ch, 24, m_canvasRes);
  if (!image) return false;
  m_canvas.Reset(image);
  m_allocated = true;
  return true;
}

Placed Compositor::PlaceImage(const std::string& nameToken) {
  CPDFName name;
  CPDFXObjectImage image;
  if (!name.Parse(nameToken) || !m_resources.LoadXObjectImage(name.GetText(), image) ||
      !image.WriteImageFile(m_workImage))
    return Placed::kSkipped;
  CDIB& obj = m_page.m_image;
  std::string path = m_workImage;
  if (obj.LoadDIBObject(path.data(), 1) != 1 || !obj.GetOrgDIBPtr()) return Placed::kSkipped;
  // The 24-bit image placed: the loaded one, or a converted block of our
  // own (which a first image filling the page becomes without a copy).
  OwnedDIB converted;
  if (obj.GetDIBitCount() < 24) {
    BITMAPINFOHEADER* loaded = obj.GetOrgDIBPtr();
    BITMAPINFOHEADER* wide = ExpandPaletteDIB24(loaded);
    converted.Reset(wide ? wide : ConvertDIBTo24(loaded));
    if (!converted.image) return Placed::kSkipped;
  } else if (obj.GetDIBitCount() != 24) {
    return Placed::kSkipped;
  }
  auto source = [&] { return converted.image ? converted.image : obj.GetOrgDIBPtr(); };
  const int w = source()->biWidth, h = std::abs(source()->biHeight);
  const CPDFGraphicsState& gs = m_state.Current();
  const double a = gs.a, d = gs.d, e = gs.e, f = gs.f;
  if (!m_created && !CreateCanvas(w, h)) return Placed::kPageFails;
  const double xr = m_canvasRes.x, yr = m_canvasRes.y;
  double W = std::min(a * xr / 72, static_cast<double>(m_cw));
  double H = std::min(d * xr / 72, static_cast<double>(m_ch));
  const double X = e * xr / 72 + 0.5, Y = f * yr / 72;
  double T = m_ch - (H + Y) + 0.5;
  if (TruncToInt(a) == m_cw || TruncToInt(d) == m_ch) {  // a and d given in pixels
    W = std::min(a, static_cast<double>(m_cw));
    H = std::min(d, static_cast<double>(m_ch));
    T = m_ch - (Y + d) + 0.5;
  }
  if (H < 0) {
    FlipDIB24(source());
    H = std::min(-H, static_cast<double>(m_ch));
    T = 0;
  }
  const int bw = TruncToInt(W) > 1 ? TruncToInt(W) : w;
  const int bh = TruncToInt(H) > 1 ? TruncToInt(H) : h;
  const int bx = TruncToInt(X), by = TruncToInt(T);
  if (bw != w && bh != h) {
    BITMAPINFOHEADER* scaled = ScaleDIB24(source(), bw, bh);
    if (!scaled) return Placed::kSkipped;
    converted.Reset(scaled);
  }
  BITMAPINFOHEADER* placed = source();
  const int pw = placed->biWidth, ph = std::abs(placed->biHeight);
  if (!m_allocated) {
    // A first image that fills the whole canvas becomes the canvas as it is
    // (the same pixels as white plus a copy): a block of our own is taken
    // over, the loaded one copied.
    const bool fills =
        !image.IsImageMask() && bx == 0 && by == 0 && bw == m_cw && bh == m_ch && pw == m_cw && ph == m_ch;
    BITMAPINFOHEADER* whole = nullptr;
    if (fills) whole = converted.image ? converted.Release() : reinterpret_cast<BITMAPINFOHEADER*>(obj.GetCopyOrgDIB());
    if (!AllocateCanvas(whole)) return Placed::kPageFails;
    if (whole) return Placed::kDone;
  }
  BITMAPINFOHEADER* target = m_canvas.image;
  // The block is clipped to the canvas and to the image.
  if (image.IsImageMask()) {
    m_tool.Invert(placed);
    m_tool.CombineDIB(target, bx, by, bw, bh, placed, 2);  // whiten under the marks
    m_tool.Invert(placed);
    m_tool.ChangeColor(placed, 0, gs.color);
    m_tool.CombineDIB(target, bx, by, bw, bh, placed, 1);  // paint them in the fill colour
  } else {
    m_tool.CombineDIB(target, bx, by, bw, bh, placed, 0);
  }
  return Placed::kDone;
}

bool Compositor::DrawStream(CPDFStream& stream, const CPDFResources& resources) {
  CPDFFile file;
  if (!file.Open(stream.GetWorkFileName())) return false;
  m_resources.CopyFrom(resources);
  std::vector<std::string> split;
  // Pass 1: is there an image mask? Once one was seen, one unit suffices.
  std::string previous;
  for (bool done = false; !done;) {
    const int64_t before = file.GetPosition();
    SplitTokens(file.ReadToken(), split);
    if (file.GetPosition() <= before || m_maskSeen) break;
    for (const std::string& token : split) {
      if (token == "Do") {
        CPDFName name;
        CPDFXObjectImage image;
        if (name.Parse(previous) && m_resources.LoadXObjectImage(name.GetText(), image) && image.IsImageMask()) {
          m_maskSeen = true;
          done = true;
          break;
        }
      }
      previous = token;
    }
  }
  // Pass 2: the drawing. Operands are the tokens just before the operator.
  if (!file.Seek(0, CPDFFile::kBegin)) return false;
  std::deque<std::string> recent;
  for (;;) {
    const int64_t before = file.GetPosition();
    SplitTokens(file.ReadToken(), split);
    if (file.GetPosition() <= before) break;
    for (std::string& token : split) {
      const size_t n = recent.size();
      auto operand = [&](size_t back) { return Operand(recent[n - back]); };
      if (token == "q") {
        m_state.Push();
      } else if (token == "Q") {
        m_state.Pop();
      } else if (token == "cm" && n >= 6) {
        CPDFGraphicsState& gs = m_state.Current();
        gs.a = operand(6), gs.b = operand(5), gs.c = operand(4);
        gs.d = operand(3), gs.e = operand(2), gs.f = operand(1);
      } else if (token == "g" && n >= 1) {
        m_state.Current().SetColor(operand(1), operand(1), operand(1));
      } else if (token == "rg" && n >= 3) {
        m_state.Current().SetColor(operand(3), operand(2), operand(1));
      } else if (token == "Do" && n >= 1) {
        if (PlaceImage(recent[n - 1]) == Placed::kPageFails) return false;
      }
      recent.push_back(std::move(token));
      if (recent.size() > 6) recent.pop_front();
    }
  }
  return true;
}

bool Compositor::Run(CDIBListener* listener, CallbackhDIB callback, const char* outputPath, int pageIndex) {
  CPDFRect box = m_page.m_mediaBox;
  if (box.IsEmpty() && !(m_page.m_parent && m_page.m_parent->GetInheritedMediaBox(box))) return false;
  m_bw = static_cast<double>(box.right) - box.left;
  m_bh = static_cast<double>(box.bottom) - box.top;
  if (m_bw <= 0 || m_bh <= 0 || m_page.m_contents.empty() || m_workImage.empty()) return false;
  for (auto& stream : m_page.m_contents) {
    if (!stream->Decode()) continue;
    const CPDFResources* resources = m_page.m_hasResources ? &m_page.m_resources : nullptr;
    if (!resources && !(m_page.m_parent && m_page.m_parent->GetInheritedResources(&resources))) return false;
    if (!DrawStream(*stream, *resources)) return false;
  }
  if (!m_allocated) return false;
  int32_t rotate = 0;
  if (m_page.m_hasRotate) rotate = m_page.m_rotate;
  else if (m_page.m_parent) m_page.m_parent->GetInheritedRotate(rotate);
  const int turns = rotate == 90 ? 1 : rotate == 180 ? 2 : rotate == 270 ? 3 : 0;
  if (turns) {
    BITMAPINFOHEADER* turned = RotateDIB24(m_canvas.image, turns);
    if (!turned) return false;
    m_canvas.Reset(turned);
    if (turns != 2) std::swap(m_canvasRes.x, m_canvasRes.y);
  }
  return Deliver(listener, callback, outputPath, pageIndex);
}

bool Compositor::Deliver(CDIBListener* listener, CallbackhDIB callback, const char* outputPath, int pageIndex) {
  _RESOLUTION res = Normalized(m_canvasRes);
  if (!listener && !callback) {
    if (!outputPath) return false;
    CDIB page;
    if (page.SetDIBPointer(m_canvas.image, res) != 1) return false;
    m_canvas.Release();  // the page object owns it now
    page.SetDIBResolution(res);
    std::string path = outputPath;
    return page.StoreDIBObject(path.data()) == 1;
  }
  // The canvas block itself is handed over, unlocked as a copied one is.
  void* handle = GlobalHandle(m_canvas.Release());
  if (!handle) return false;
  GlobalUnlock(handle);
  int kept = 0;
  if (listener) kept |= listener->OnDIB(pageIndex + 1, handle, res.x, res.y);
  if (callback) kept |= callback(pageIndex + 1, handle, res.x, res.y);
  if (kept == 0) {
    GlobalUnlock(handle);
    GlobalFree(handle);
  }
  return true;
}
}  // namespace

bool ComposePage(CDIBListener* listener, CallbackhDIB callback, CPDF_Page& page, const char* outputPath,
                 int pageIndex) {
  CPDFUtils* doc = GetThreadDocument();
  const std::string workImage = doc ? doc->MakeWorkFileName("SaveImage", ".img") : std::string();
  bool ok;
  {
    Compositor compositor(page, workImage);
    ok = compositor.Run(listener, callback, outputPath, pageIndex);
  }
  if (!ok && outputPath) unlink(outputPath);
  if (!workImage.empty()) unlink(workImage.c_str());
  return ok;
}
