// The page compositor: the images a page's content streams draw are placed
// on one canvas, which is turned by the page's Rotate and delivered. Each
// image is decoded once per page (later Do operators of it reuse it; one
// that failed is not tried again), JPEG images no larger than they are
// drawn, and the work one page may take is bounded: decoded content bytes,
// content tokens, and the bytes copied and inflated and pixels decoded,
// scaled and combined for its images. The work of all pages of a document
// is bounded too, by the file's bytes. Beyond a bound the page fails.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "dib_ops.h"
#include "graphics_state.h"
#include "jpeg_image.h"
#include "pagerast/pagerast.h"
#include "pdf_document.h"
#include "pdf_page.h"
#include "platform/global_memory.h"
#include "wjimage/dib.h"
#include "xobject_image.h"

int64_t g_pagerastMaxCanvasPixels = int64_t{1} << 28;
int64_t g_pagerastMaxContentBytes = int64_t{32} << 20;
int64_t g_pagerastMaxContentTokens = int64_t{8} << 20;
int64_t g_pagerastMaxPageWork = int64_t{1} << 31;
int64_t g_pagerastDocumentWorkPerByte = int64_t{1} << 13;
std::atomic<int64_t> g_pagerastImagesDecoded{0};
std::atomic<int64_t> g_pagerastPixelsDecoded{0};

namespace {
// Decoded images kept for the page's later Do operators: at most this many
// bytes in all.
constexpr size_t kCacheBytes = size_t{256} << 20;
// Images drawn after the first are refused beyond this many times the
// canvas's pixels (they would only be scaled down), or this many pixels
// on a small canvas.
constexpr int64_t kImageToCanvas = 16;
constexpr int64_t kSmallImagePixels = int64_t{1} << 22;

// The leading number characters of a token as a double; 0 for any other.
double Operand(std::string_view token) {
  size_t n = 0;
  while (n < token.size() && IsNumberChar(static_cast<unsigned char>(token[n]))) ++n;
  return std::strtod(std::string(token.substr(0, n)).c_str(), nullptr);
}

// Calls fn with each maximal run of non-whitespace of the text, as
// SplitTokens splits it, without making the list; false when fn stops.
template <typename Fn>
bool ForEachToken(std::string_view text, Fn&& fn) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsWhitespaceChar(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    while (j < text.size() && !IsWhitespaceChar(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i && !fn(text.substr(i, j - i))) return false;
    i = j;
  }
  return true;
}

struct DibFree {
  void operator()(BITMAPINFOHEADER* image) const { FreeDIB(image); }
};
using DibPtr = std::unique_ptr<BITMAPINFOHEADER, DibFree>;

size_t Bytes24(const BITMAPINFOHEADER* image) {
  return static_cast<size_t>(wjimage::RowBytes(24, image->biWidth)) * std::labs(static_cast<long>(image->biHeight));
}

DibPtr Clone24(const BITMAPINFOHEADER* image) {
  const long h = std::labs(static_cast<long>(image->biHeight));
  DibPtr copy(AllocDIB(24, image->biWidth, static_cast<int>(h)));
  if (!copy) return copy;
  const size_t row = wjimage::RowBytes(24, image->biWidth);
  for (long y = 0; y < h; ++y)
    std::memcpy(wjimage::DibRowFromTop(copy.get(), y),
                wjimage::DibRowFromTop(const_cast<BITMAPINFOHEADER*>(image), y), row);
  return copy;
}

// A position or size in pixels, rounded to the nearest and kept within the
// range of the image library's coordinates.
int Pixels(double v) { return static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9) + 0.5)); }

enum class Placed { kSkipped, kDone, kPageFails };

// The resolution as an image object keeps it.
_RESOLUTION Normalized(_RESOLUTION res) {
  CDIB scratch;
  scratch.SetDIBResolution(res);
  return scratch.GetDIBResolution();
}

// The compositor's working state for one page.
class Compositor {
 public:
  Compositor(CPDF_Page& page, CPDFUtils& doc, std::string workImage)
      : m_page(page), m_doc(&doc), m_docBound(doc.WorkBound()), m_workImage(std::move(workImage)) {}
  bool Run(CDIBListener* listener, CallbackhDIB callback, const char* outputPath, int pageIndex);

 private:
  // Draws one decoded content stream; false when the page fails.
  bool DrawStream(CPDFStream& stream, const CPDFResources& resources);
  // Whether the named XObject is an image mask (its dictionary only).
  bool IsMaskName(const std::string& name);
  Placed PlaceImage(std::string_view nameToken);
  // Where an image of w x h pixels goes on the canvas under the current
  // matrix; false when it would take no pixel.
  struct Block {
    int x = 0, y = 0, w = 0, h = 0;
    bool flip = false;
  };
  bool PlaceOf(int w, int h, Block* block);
  // A decoded image: 24 bits, of its own size (full) or reduced to no less
  // than the block it was first drawn in; width and height are its own.
  struct Cached {
    DibPtr image;
    bool mask = false;
    int width = 0, height = 0;
    bool full = true;
  };
  // Decodes the named image into out and finds its block (making the
  // canvas when it is the first).
  Placed DecodeImage(const std::string& name, const CPDFReference& ref, Cached& out, Block& block);
  // Records the canvas's size and resolution from the first image.
  bool CreateCanvas(int w, int h);
  // Charges work to the page and its document; false beyond either bound.
  bool Spend(int64_t units) {
    m_work += units;
    m_doc->m_workDone += units;
    return m_work <= g_pagerastMaxPageWork && m_doc->m_workDone <= m_docBound;
  }
  int64_t WorkLeft() const {
    return std::min(g_pagerastMaxPageWork - m_work, m_docBound - m_doc->m_workDone);
  }
  // Hands the finished page on: stored, or given to the receivers.
  bool Deliver(CDIBListener* listener, CallbackhDIB callback, const char* outputPath, int pageIndex);

  CPDF_Page& m_page;
  CPDFUtils* m_doc;
  int64_t m_docBound;
  std::string m_workImage;
  CPDFResources m_resources;
  CPDFGraphicsStateStack m_state;
  // The page is drawn on a block of its own (handed over as it is when
  // delivered, with no copy); m_tool combines images into it.
  DibPtr m_canvas;
  CDIB m_tool;
  bool m_created = false;
  _RESOLUTION m_canvasRes{0, 0, 0};
  int m_cw = 0, m_ch = 0;
  bool m_maskSeen = false;
  double m_bw = 0, m_bh = 0;           // the box in whole points (the resolution)
  double m_lowX = 0, m_lowY = 0;       // the box's lower left corner as written
  double m_boxW = 0, m_boxH = 0;       // the box's size as written (placing)
  std::map<std::string, bool> m_maskNames;
  std::map<CPDFReference, Cached> m_cache;
  std::set<CPDFReference> m_failed;  // images that could not be decoded
  size_t m_cacheBytes = 0;
  int64_t m_work = 0, m_tokens = 0, m_contentBytes = 0;
};

bool Compositor::CreateCanvas(int w, int h) {
  const int64_t cw = m_maskSeen ? int64_t{2} * w : w, ch = m_maskSeen ? int64_t{2} * h : h;
  if (cw > 65535 || ch > 65535 || cw * ch > g_pagerastMaxCanvasPixels) return false;
  m_cw = static_cast<int>(cw);
  m_ch = static_cast<int>(ch);
  m_canvasRes = _RESOLUTION{TruncToInt(72 / (m_bw / m_cw)), TruncToInt(72 / (m_bh / m_ch)), 0};
  m_created = true;
  return true;
}

bool Compositor::IsMaskName(const std::string& name) {
  auto it = m_maskNames.find(name);
  if (it != m_maskNames.end()) return it->second;
  CPDFReference ref;
  CPDFUtils* doc = GetThreadDocument();
  std::string body, value;
  CPDFDictionary dict;
  const bool mask = doc && m_resources.m_xobjects.GetReference(name, ref) && doc->ReadObject(ref, body) &&
                    dict.Parse(body) && dict.GetValue("ImageMask", value) && value == "true";
  m_maskNames.emplace(name, mask);
  return mask;
}

Placed Compositor::DecodeImage(const std::string& name, const CPDFReference& ref, Cached& out, Block& block) {
  CPDFXObjectImage image;
  image.m_workLeft = WorkLeft();
  const bool loaded = m_resources.LoadXObjectImage(name, image);
  // Copying and inflating its data cost the page whether or not they gave
  // an image; an image that fails is not decoded again on this page.
  if (!Spend(image.m_work)) return Placed::kPageFails;
  if (image.m_unsupported) return Placed::kPageFails;  // never drawn wrong
  // A first image that fails leaves the canvas to the next one.
  bool madeCanvas = false;
  auto failed = [&] {
    m_failed.insert(ref);
    if (madeCanvas) m_created = false;
    return Placed::kSkipped;
  };
  if (!loaded) return failed();
  out.mask = image.IsImageMask();
  // The first image sets the canvas (twice its size on a page with masks);
  // a later one needs no more than a few times the canvas.
  const int64_t canvas = static_cast<int64_t>(m_cw) * m_ch;
  image.m_maxPixels = m_created ? std::max(kImageToCanvas * canvas, kSmallImagePixels)
                                : (m_maskSeen ? g_pagerastMaxCanvasPixels / 4 : g_pagerastMaxCanvasPixels);
  image.m_maxPixels = std::min(image.m_maxPixels, g_pagerastMaxImagePixels);
  if (!image.WriteImageFile(m_workImage)) return failed();
  if (!Spend(image.m_filePixels)) return Placed::kPageFails;
  out.width = image.m_fileWidth;
  out.height = image.m_fileHeight;
  if (!m_created) {
    if (!CreateCanvas(out.width, out.height)) return Placed::kPageFails;
    madeCanvas = true;
  }
  if (!PlaceOf(out.width, out.height, &block)) return Placed::kSkipped;
  ++g_pagerastImagesDecoded;
  if (image.m_kind == kImageJpeg) {
    // Decoded no larger than it is drawn (libjpeg's scales), straight into
    // 24-bit rows.
    int64_t work = 0;
    // Data that came out of Flate backs a large image by its packed bytes.
    out.image.reset(DecodeJpeg24(m_workImage, std::min(block.w, out.width), std::min(block.h, out.height),
                                 WorkLeft(), &work, image.m_inflated ? image.m_storedBytes : -1));
    if (!Spend(work)) return Placed::kPageFails;
    if (!out.image) return failed();
    // A Decode array running from 1 to 0 draws it inverted (the other
    // kinds take Decode in their palette).
    if (image.DecodeInverted()) m_tool.Invert(out.image.get());
  } else {
    CDIB& obj = m_page.m_image;
    std::string path = m_workImage;
    if (obj.LoadDIBObject(path.data(), 1) != 1 || !obj.m_pOrgDIB) return failed();
    // The loaded image is taken over; the object forgets it.
    DibPtr taken(obj.m_pOrgDIB);
    obj.m_pOrgDIB = nullptr;
    if (taken->biBitCount < 24) {
      BITMAPINFOHEADER* wide = ExpandPaletteDIB24(taken.get());
      out.image.reset(wide ? wide : ConvertDIBTo24(taken.get()));
      if (!out.image || out.image.get() == taken.get()) return failed();
    } else if (taken->biBitCount == 24) {
      out.image = std::move(taken);
    } else {
      return failed();
    }
  }
  out.full = out.image->biWidth == out.width && std::abs(out.image->biHeight) == out.height;
  g_pagerastPixelsDecoded += static_cast<int64_t>(out.image->biWidth) * std::abs(out.image->biHeight);
  return Placed::kDone;
}

bool Compositor::PlaceOf(int w, int h, Block* block) {
  const CPDFGraphicsState& gs = m_state.Current();
  const double a = gs.a, d = gs.d, e = gs.e, f = gs.f;
  // The box maps onto the whole canvas: pixels per point across and down.
  const double sx = m_cw / m_boxW, sy = m_ch / m_boxH;
  const double cw = m_cw, ch = m_ch;
  double W = std::min(a * sx, cw), H = std::min(d * sy, ch);
  const double X = (e - m_lowX) * sx, Y = (f - m_lowY) * sy;
  double T = ch - (H + Y);  // the PDF's upward y as the canvas's rows
  if (TruncToInt(a) == m_cw || TruncToInt(d) == m_ch) {  // a and d given in pixels
    W = std::min(a, cw);
    H = std::min(d, ch);
    T = ch - (Y + d);
  }
  block->flip = H < 0;
  if (block->flip) {
    H = std::min(-H, ch);
    T = ch - Y;
  }
  block->x = Pixels(X);
  block->y = Pixels(T);
  block->w = TruncToInt(W) > 1 ? Pixels(X + W) - block->x : w;
  block->h = TruncToInt(H) > 1 ? Pixels(T + H) - block->y : h;
  return block->w >= 1 && block->h >= 1;
}

Placed Compositor::PlaceImage(std::string_view nameToken) {
  CPDFName name;
  CPDFReference ref;
  if (!Spend(kPagerastWorkPerDo)) return Placed::kPageFails;
  if (!name.Parse(nameToken) || !m_resources.m_xobjects.GetReference(name.GetText(), ref)) return Placed::kSkipped;
  if (m_failed.count(ref) != 0) return Placed::kSkipped;
  const CPDFGraphicsState& gs = m_state.Current();
  if (!std::isfinite(gs.a) || !std::isfinite(gs.d) || !std::isfinite(gs.e) || !std::isfinite(gs.f))
    return Placed::kSkipped;
  Cached fresh;
  Block block;
  auto hit = m_cache.find(ref);
  if (hit != m_cache.end()) {
    if (!PlaceOf(hit->second.width, hit->second.height, &block)) return Placed::kSkipped;
    const BITMAPINFOHEADER* kept = hit->second.image.get();
    if (!hit->second.full && (block.w > kept->biWidth || block.h > std::abs(kept->biHeight))) {
      // Decoded smaller than this Do draws it: decoded again.
      m_cacheBytes -= Bytes24(kept);
      m_cache.erase(hit);
      hit = m_cache.end();
    }
  }
  if (hit == m_cache.end()) {
    const Placed decoded = DecodeImage(name.GetText(), ref, fresh, block);
    if (decoded != Placed::kDone) return decoded;
  }
  const bool mask = fresh.image ? fresh.mask : hit->second.mask;
  BITMAPINFOHEADER* image = fresh.image ? fresh.image.get() : hit->second.image.get();
  const int w = image->biWidth, h = std::abs(image->biHeight);
  const int bx = block.x, by = block.y, bw = block.w, bh = block.h;
  const bool flip = block.flip;
  // Whether the image stays for later Do operators (and so must come out
  // of this one as it went in).
  const size_t bytes = Bytes24(image);
  const bool keep = !fresh.image || m_cacheBytes + bytes <= kCacheBytes;
  if (flip) FlipDIB24(image);
  auto unflip = [&] {
    if (flip && keep) FlipDIB24(image);
  };
  DibPtr scaled;
  BITMAPINFOHEADER* placed = image;
  if (bw != w || bh != h) {
    if (!Spend(static_cast<int64_t>(w) * h + static_cast<int64_t>(bw) * bh)) return Placed::kPageFails;
    scaled.reset(ScaleDIB24(image, bw, bh));
    if (!scaled) {
      unflip();
      return Placed::kSkipped;
    }
    placed = scaled.get();
  }
  if (!Spend(static_cast<int64_t>(bw) * bh * (mask ? 2 : 1))) return Placed::kPageFails;
  if (!m_canvas) {
    // A first image that fills the whole canvas becomes the canvas as it
    // is (the same pixels as white plus a copy).
    const bool fills = !mask && bx == 0 && by == 0 && bw == m_cw && bh == m_ch;
    if (fills) {
      if (scaled) {
        unflip();
        m_canvas = std::move(scaled);
      } else if (fresh.image) {
        m_canvas = std::move(fresh.image);
      } else {
        m_canvas = std::move(hit->second.image);
        m_cacheBytes -= bytes;
        m_cache.erase(hit);
      }
      return Placed::kDone;
    }
    m_canvas.reset(m_tool.CreateImage(m_cw, m_ch, 24, m_canvasRes));
    if (!m_canvas) return Placed::kPageFails;
  }
  BITMAPINFOHEADER* target = m_canvas.get();
  if (mask) {
    // Painting in a colour changes the mask's black: a kept image is
    // painted through a copy.
    DibPtr copy;
    BITMAPINFOHEADER* marks = placed;
    if (placed == image && keep && gs.color != 0) {
      copy = Clone24(placed);
      if (!copy) {
        unflip();
        return Placed::kSkipped;
      }
      marks = copy.get();
    }
    m_tool.Invert(marks);
    m_tool.CombineDIB(target, bx, by, bw, bh, marks, 2);  // whiten under the marks
    m_tool.Invert(marks);
    m_tool.ChangeColor(marks, 0, gs.color);
    m_tool.CombineDIB(target, bx, by, bw, bh, marks, 1);  // paint them in the fill colour
  } else {
    m_tool.CombineDIB(target, bx, by, bw, bh, placed, 0);
  }
  unflip();
  if (fresh.image && keep) {
    m_cacheBytes += bytes;
    m_cache[ref] = std::move(fresh);
  }
  return Placed::kDone;
}

bool Compositor::DrawStream(CPDFStream& stream, const CPDFResources& resources) {
  CPDFFile file;
  if (!file.Open(stream.GetWorkFileName())) return false;
  m_resources.CopyFrom(resources);
  // Pass 1: is there an image mask? Once one was seen, one unit suffices.
  std::string previous;
  for (bool done = false; !done;) {
    const int64_t before = file.GetPosition();
    const std::string unit = file.ReadToken();
    if (file.GetPosition() <= before || m_maskSeen) break;
    ForEachToken(unit, [&](std::string_view token) {
      if (token == "Do") {
        CPDFName name;
        if (name.Parse(previous) && IsMaskName(name.GetText())) {
          m_maskSeen = done = true;
          return false;
        }
      }
      previous = token;
      return true;
    });
  }
  // Pass 2: the drawing. Operands are the tokens just before the operator.
  if (!file.Seek(0, CPDFFile::kBegin)) return false;
  std::deque<std::string> recent;
  bool failed = false;
  for (;;) {
    const int64_t before = file.GetPosition();
    const std::string unit = file.ReadToken();
    if (file.GetPosition() <= before) break;
    const bool went = ForEachToken(unit, [&](std::string_view token) {
      if (++m_tokens > g_pagerastMaxContentTokens || !Spend(kPagerastWorkPerToken)) return false;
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
      recent.emplace_back(token);
      if (recent.size() > 6) recent.pop_front();
      return true;
    });
    if (!went) {
      failed = true;
      break;
    }
  }
  return !failed;
}

bool Compositor::Run(CDIBListener* listener, CallbackhDIB callback, const char* outputPath, int pageIndex) {
  CPDFRect box = m_page.m_mediaBox;
  if (box.IsEmpty() && !(m_page.m_parent && m_page.m_parent->GetInheritedMediaBox(box))) return false;
  m_bw = static_cast<double>(box.right) - box.left;
  m_bh = static_cast<double>(box.bottom) - box.top;
  m_lowX = box.lowX;
  m_lowY = box.lowY;
  m_boxW = box.highX - box.lowX;
  m_boxH = box.highY - box.lowY;
  if (m_bw <= 0 || m_bh <= 0 || !(m_boxW > 0) || !(m_boxH > 0) || !std::isfinite(m_boxW) ||
      !std::isfinite(m_boxH) || m_page.m_contents.empty() || m_workImage.empty())
    return false;
  for (auto& stream : m_page.m_contents) {
    // The page's content may not inflate beyond its budget.
    const bool decoded = stream->Decode(static_cast<uint64_t>(g_pagerastMaxContentBytes - m_contentBytes));
    if (stream->m_overLimit || stream->m_unsupported) return false;
    if (!decoded) continue;
    struct stat st {};
    const int64_t bytes = stat(stream->GetWorkFileName().c_str(), &st) == 0 ? st.st_size : 0;
    m_contentBytes += bytes;
    if (m_contentBytes > g_pagerastMaxContentBytes || !Spend(kPagerastWorkPerContentByte * bytes)) return false;
    const CPDFResources* resources = m_page.m_hasResources ? &m_page.m_resources : nullptr;
    if (!resources && !(m_page.m_parent && m_page.m_parent->GetInheritedResources(&resources))) return false;
    if (!DrawStream(*stream, *resources)) return false;
  }
  if (!m_canvas) return false;
  int32_t rotate = 0;
  if (m_page.m_hasRotate) rotate = m_page.m_rotate;
  else if (m_page.m_parent) m_page.m_parent->GetInheritedRotate(rotate);
  const int turns = rotate == 90 ? 1 : rotate == 180 ? 2 : rotate == 270 ? 3 : 0;
  if (turns) {
    DibPtr turned(RotateDIB24(m_canvas.get(), turns));
    if (!turned) return false;
    m_canvas = std::move(turned);
    if (turns != 2) std::swap(m_canvasRes.x, m_canvasRes.y);
  }
  return Deliver(listener, callback, outputPath, pageIndex);
}

bool Compositor::Deliver(CDIBListener* listener, CallbackhDIB callback, const char* outputPath, int pageIndex) {
  _RESOLUTION res = Normalized(m_canvasRes);
  if (!listener && !callback) {
    if (!outputPath) return false;
    CDIB page;
    if (page.SetDIBPointer(m_canvas.get(), res) != 1) return false;
    m_canvas.release();  // the page object owns it now
    page.SetDIBResolution(res);
    std::string path = outputPath;
    return page.StoreDIBObject(path.data()) == 1;
  }
  // The canvas block itself is handed over, unlocked as a copied one is.
  void* handle = GlobalHandle(m_canvas.release());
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
  bool ok = false;
  if (doc) {
    Compositor compositor(page, *doc, workImage);
    ok = compositor.Run(listener, callback, outputPath, pageIndex);
  }
  if (!ok && outputPath) unlink(outputPath);
  if (!workImage.empty()) unlink(workImage.c_str());
  return ok;
}
