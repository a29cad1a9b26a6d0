// A stand-in outside engine module for the tests: the two entry points and
// an engine that "reads" simple pictures. Ink is black in a one-bit image
// (bit set), above 127 in an eight-bit one and below 128 in others; every
// band of rows with ink is a paragraph and every run of columns with ink
// in a band is a character, 'A' for runs under 8 pixels wide, 'B' under 16
// and so on up to 'Z'. A processed page has one text block over the whole
// picture; a layout given to RecognizeImageDocument has its text blocks
// read inside their regions. AbyStandinControl gives the control block.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/outside/AbyInterface.h"
#include "engine/outside/tests/standin/aby_standin_state.h"

namespace {
// Acts as a small recognition engine whose reading can be worked out by hand from the picture.
// LoadRawImage copies the pixels into a Picture, which the image document, the document and its
// pages share. A page is read when Process runs and its result is fetched with Layout, while
// RecognizeImageDocument reads straight into the blocks of a layout the caller has built. g_state
// ties the module to the tests: they set statuses and options in it, and the calls record in it
// what they were given.
AbyStandinState g_state;

template <class Base>
struct Counted : Base {
  // The creator holds this first reference, so a newly made object is handed out without AddRef;
  // one that also stays owned here goes out through Share.
  int refs = 1;
  Counted() { ++g_state.liveObjects; }
  virtual ~Counted() = default;
  int AddRef() override { return ++refs; }
  int Release() override {
    if (--refs == 0) {
      --g_state.liveObjects;
      delete this;
    }
    return 0;
  }
};

template <class T>
T* Share(T* object) {
  object->AddRef();
  return object;
}

struct Picture {
  int format = 0, width = 0, height = 0, bytesPerRow = 0;
  std::vector<unsigned char> rows;
  // Rows are stored top first. For format 0 the leftmost pixel is the high bit, so x 10 is bit
  // 0x20 of byte 1. In formats other than 0 and 1 the first of a pixel's three bytes decides.
  bool Ink(int x, int y) const {
    const unsigned char* row = rows.data() + static_cast<size_t>(y) * bytesPerRow;
    if (format == 0) return (row[x / 8] & (0x80 >> (x % 8))) != 0;
    if (format == 1) return row[x] > 127;
    return row[3 * x] < 128;
  }
};

struct Char {
  char16_t code;
  int left, top, right, bottom;
};
using Paragraphs = std::vector<std::vector<Char>>;

// The paragraphs of the picture inside [left, right) x [top, bottom).
Paragraphs Read(const Picture& p, int left, int top, int right, int bottom) {
  // Cut to the picture so that Ink stays inside the rows. A rectangle that lies outside leaves an
  // empty range, and the result is then empty.
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, p.width), bottom = std::min(bottom, p.height);
  Paragraphs out;
  auto rowHasInk = [&](int y) {
    for (int x = left; x < right; ++x)
      if (p.Ink(x, y)) return true;
    return false;
  };
  for (int y = top; y < bottom;) {
    if (!rowHasInk(y)) {
      ++y;
      continue;
    }
    // The band runs from y0 to y, where y ends as the first row without ink or the limit; right
    // and bottom edges of the boxes are therefore exclusive.
    const int y0 = y;
    while (y < bottom && rowHasInk(y)) ++y;
    std::vector<Char> chars;
    for (int x = left; x < right;) {
      bool ink = false;
      // Only the band's own rows are looked at, so ink in another band does not join two
      // characters.
      for (int yy = y0; yy < y && !ink; ++yy) ink = p.Ink(x, yy);
      if (!ink) {
        ++x;
        continue;
      }
      const int x0 = x;
      for (; x < right; ++x) {
        bool any = false;
        for (int yy = y0; yy < y && !any; ++yy) any = p.Ink(x, yy);
        if (!any) break;
      }
      // A run of 12 columns gives 12 / 8 = 1, so B. From 200 columns on, the min keeps the letter
      // at Z. The box takes the band's full height, not that of the character's own ink.
      chars.push_back({static_cast<char16_t>(u'A' + std::min(25, (x - x0) / 8)), x0, y0, x, y});
    }
    out.push_back(chars);
  }
  return out;
}

struct Confidence : Counted<aby::IConfidence> {
  int figure = 0;
  int Figure(int* v) override { return *v = figure, 0; }
};

struct CharParams : Counted<aby::ICharParams> {
  Char c{};
  int Left(int* v) override { return *v = c.left, 0; }
  int Top(int* v) override { return *v = c.top, 0; }
  int Right(int* v) override { return *v = c.right, 0; }
  int Bottom(int* v) override { return *v = c.bottom, 0; }
  int Confidence(aby::IConfidence** out) override {
    *out = nullptr;
    if (g_state.confidence < 0) return 0;
    auto* f = new struct Confidence;
    f->figure = g_state.confidence;
    *out = f;
    return 0;
  }
};

struct Paragraph : Counted<aby::IParagraph> {
  std::vector<Char> chars;
  int Text(char16_t** out) override {
    auto* s = static_cast<char16_t*>(std::calloc(chars.size() + 1, sizeof(char16_t)));
    for (size_t i = 0; i < chars.size(); ++i) s[i] = chars[i].code;
    *out = s;
    return 0;
  }
  int Length(int* v) override { return *v = static_cast<int>(chars.size()), 0; }
  int CharParams(int i, aby::ICharParams* p) override {
    if (i < 0 || i >= static_cast<int>(chars.size())) return -1;
    static_cast<struct CharParams*>(p)->c = chars[i];
    return 0;
  }
};

struct Text : Counted<aby::IText> {
  Paragraphs paragraphs;
  int ParagraphCount(int* v) override { return *v = static_cast<int>(paragraphs.size()), 0; }
  int Paragraph(int i, aby::IParagraph** out) override {
    if (i < 0 || i >= static_cast<int>(paragraphs.size())) return -1;
    auto* p = new struct Paragraph;
    p->chars = paragraphs[i];
    *out = p;
    return 0;
  }
};

struct Box {
  int left, top, right, bottom;
};

struct Region : Counted<aby::IRegion> {
  std::vector<Box> rects;
  int RectCount(int* v) override { return *v = static_cast<int>(rects.size()), 0; }
  int Rect(int i, int* l, int* t, int* r, int* b) override {
    if (i < 0 || i >= static_cast<int>(rects.size())) return -1;
    *l = rects[i].left, *t = rects[i].top, *r = rects[i].right, *b = rects[i].bottom;
    return 0;
  }
  int AddRect(int l, int t, int r, int b) override {
    rects.push_back({l, t, r, b});
    // Tests see just the last rectangle added. Process fills its region's list directly and so
    // leaves these fields alone.
    g_state.regionLeft = l, g_state.regionTop = t, g_state.regionRight = r, g_state.regionBottom = b;
    return 0;
  }
};

struct StandinBlock : Counted<aby::IBlock> {
  int type = aby::kBlockText;
  std::vector<Box> rects;
  bool hasText = false;
  Paragraphs paragraphs;
  int Region(aby::IRegion** out) override {
    auto* r = new struct Region;
    r->rects = rects;
    *out = r;
    return 0;
  }
  int Type(int* v) override { return *v = type, 0; }
  int Text(aby::IText** out) override {
    *out = nullptr;
    if (!hasText) return -1;
    auto* t = new struct Text;
    t->paragraphs = paragraphs;
    *out = t;
    return 0;
  }
  int Table(aby::ITable** out) override { return *out = nullptr, -1; }
  void ReadFrom(const Picture& p) {
    // True even when nothing is found, so a blank area gives a text with zero paragraphs.
    // Paragraphs are appended in the order of the rectangles, and a second call on the same block
    // would add them again.
    hasText = true;
    for (const Box& r : rects) {
      Paragraphs more = Read(p, r.left, r.top, r.right, r.bottom);
      paragraphs.insert(paragraphs.end(), more.begin(), more.end());
    }
  }
};

struct Layout : Counted<aby::ILayout> {
  std::vector<StandinBlock*> blocks;
  ~Layout() override {
    // The layout owns one reference to each block; a block that a caller still holds through Block
    // lives on.
    for (StandinBlock* b : blocks) b->Release();
  }
  int BlockCount(int* v) override { return *v = static_cast<int>(blocks.size()), 0; }
  int Block(int i, aby::IBlock** out) override {
    if (i < 0 || i >= static_cast<int>(blocks.size())) return -1;
    *out = Share(blocks[i]);
    return 0;
  }
  int AddBlock(int type, aby::IRegion* region) override {
    auto* b = new StandinBlock;
    b->type = type;
    // The rectangles are copied, so the caller may release the region straight after. Without a
    // region the block has no area.
    if (region != nullptr) b->rects = static_cast<struct Region*>(region)->rects;
    blocks.push_back(b);
    return 0;
  }
};

struct ImageDocument : Counted<aby::IImageDocument> {
  // Shared with documents and pages, so the pixels stay alive after the image document is
  // released.
  std::shared_ptr<Picture> picture;
};

struct Page : Counted<aby::IPage> {
  std::shared_ptr<Picture> picture;
  struct Layout* layout = nullptr;
  ~Page() override {
    if (layout != nullptr) layout->Release();
  }
  int Process(aby::IPageParams*, int) override {
    ++g_state.processCalls;
    // A failing call is counted but leaves the layout of an earlier run in place.
    if (g_state.processStatus != 0) return g_state.processStatus;
    if (layout != nullptr) layout->Release();
    layout = new struct Layout;
    // No ReadFrom follows for this block, so hasText stays false and its Text call fails.
    if (g_state.emptyBlockFirst) layout->AddBlock(aby::kBlockText, nullptr);
    auto* region = new Region;
    region->rects.push_back({0, 0, picture->width, picture->height});
    layout->AddBlock(aby::kBlockText, region);
    region->Release();
    layout->blocks.back()->ReadFrom(*picture);
    return 0;
  }
  int Layout(aby::ILayout** out) override {
    if (layout == nullptr) return *out = nullptr, -1;
    *out = Share(layout);
    return 0;
  }
};

struct Pages : Counted<aby::IPages> {
  std::vector<std::shared_ptr<Picture>> pictures;
  int Item(int i, aby::IPage** out) override {
    if (i < 0 || i >= static_cast<int>(pictures.size())) return *out = nullptr, -1;
    // Each call makes a new page without a layout, so the result must be fetched from the same
    // page object that was processed.
    auto* p = new Page;
    p->picture = pictures[i];
    *out = p;
    return 0;
  }
};

struct Document : Counted<aby::IDocument> {
  std::vector<std::shared_ptr<Picture>> pictures;
  int AddImageDocument(aby::IImageDocument* image) override {
    pictures.push_back(static_cast<ImageDocument*>(image)->picture);
    return 0;
  }
  int Pages(aby::IPages** out) override {
    auto* p = new struct Pages;
    p->pictures = pictures;
    *out = p;
    return 0;
  }
};

void SetLanguages(const std::string& names) {
  // At most 63 characters are written, so the last byte stays zero and ends the string. strncpy
  // fills the rest with zeros, so "English" after "Japanese,English" leaves nothing behind.
  std::strncpy(g_state.languages, names.c_str(), sizeof g_state.languages - 1);
}

struct TextLanguage : Counted<aby::ITextLanguage> {
  std::string names;
};

struct StringList : Counted<aby::IStringList> {
  std::string names;
  int Add(const char* text) override {
    names += (names.empty() ? "" : ",") + std::string(text);
    return 0;
  }
};

struct LanguageCollection : Counted<aby::ILanguageCollection> {
  int CreateTextLanguage(aby::IStringList* list, aby::ITextLanguage** out) override {
    auto* l = new TextLanguage;
    l->names = static_cast<StringList*>(list)->names;
    *out = l;
    return 0;
  }
};

struct RecognizerParams : Counted<aby::IRecognizerParams> {
  int SetPredefinedTextLanguage(const char* name) override { return SetLanguages(name), 0; }
  int SetTextLanguage(aby::ITextLanguage* language) override {
    return SetLanguages(static_cast<TextLanguage*>(language)->names), 0;
  }
  int SetOption(int value) override { return g_state.recognizerOption = value, 0; }
};

struct PageParams : Counted<aby::IPageParams> {
  int SetRecognizerParams(aby::IRecognizerParams*) override { return 0; }
  int SetOption(int value) override { return g_state.pageOption = value, 0; }
};

struct Engine : Counted<aby::IEngine> {
  int LoadPredefinedProfile(const char* name) override {
    std::strncpy(g_state.predefinedProfile, name, sizeof g_state.predefinedProfile - 1);
    return 0;
  }
  int SetSetting(int value) override { return g_state.setting = value, 0; }
  int LoadProfile(const char* path) override {
    std::strncpy(g_state.profile, path, sizeof g_state.profile - 1);
    return 0;
  }
  int CreateRecognizerParams(aby::IRecognizerParams** out) override { return *out = new RecognizerParams, 0; }
  int CreateLanguageCollection(aby::ILanguageCollection** out) override { return *out = new LanguageCollection, 0; }
  int CreateStringList(aby::IStringList** out) override { return *out = new StringList, 0; }
  int CreatePageParams(aby::IPageParams** out) override { return *out = new PageParams, 0; }
  int LoadRawImage(int format, int width, int height, int bytesPerRow, int xDpi, int yDpi, const unsigned char* rows,
                   int, aby::IImageDocument** out) override {
    ++g_state.loadImageCalls;
    *out = nullptr;
    // Attempts are counted even when they fail, but a refused or invalid image leaves the recorded
    // format and sizes as they were.
    if (g_state.loadImageStatus != 0) return g_state.loadImageStatus;
    if (width <= 0 || height <= 0 || bytesPerRow <= 0 || rows == nullptr) return -2;
    g_state.format = format, g_state.width = width, g_state.height = height, g_state.bytesPerRow = bytesPerRow;
    g_state.xDpi = xDpi, g_state.yDpi = yDpi, g_state.firstByte = rows[0];
    auto picture = std::make_shared<Picture>();
    picture->format = format, picture->width = width, picture->height = height, picture->bytesPerRow = bytesPerRow;
    // Copies height x bytesPerRow bytes, which the caller must have readable; its buffer may go
    // after the call.
    picture->rows.assign(rows, rows + static_cast<size_t>(height) * bytesPerRow);
    auto* doc = new ImageDocument;
    doc->picture = picture;
    *out = doc;
    return 0;
  }
  int CreateDocument(aby::IDocument** out) override { return *out = new Document, 0; }
  int CreateRegion(aby::IRegion** out) override { return *out = new Region, 0; }
  int CreateLayout(aby::ILayout** out) override { return *out = new Layout, 0; }
  int RecognizeImageDocument(aby::IImageDocument* image, int, int, aby::ILayout* layout, int) override {
    ++g_state.recognizeCalls;
    // The same status as for Process, so one setting makes both ways of reading fail.
    if (g_state.processStatus != 0) return g_state.processStatus;
    // The text goes into the caller's own blocks; blocks of another type are passed over.
    for (StandinBlock* b : static_cast<struct Layout*>(layout)->blocks)
      if (b->type == aby::kBlockText) b->ReadFrom(*static_cast<ImageDocument*>(image)->picture);
    return 0;
  }
  int CreateCharParams(aby::ICharParams** out) override { return *out = new CharParams, 0; }
  int ErrorInfo(const char16_t** description, const char16_t** source) override {
    *description = g_state.errorDescription;
    *source = g_state.errorSource;
    return 0;
  }
};
}  // namespace

extern "C" {
// Exported under its plain C name, so that it can be looked up in the loaded module. When a
// failure status is set the output is null; on success each call hands out a new engine with one
// reference, and g_state is not reset.
__attribute__((visibility("default"))) int GetEngineObject(aby::IEngine** engine) {
  ++g_state.getEngineCalls;
  if (engine == nullptr) return -2;
  *engine = nullptr;
  if (g_state.getEngineStatus != 0) return g_state.getEngineStatus;
  *engine = new Engine;
  return 0;
}
__attribute__((visibility("default"))) int DeinitializeEngine() { return 0; }
__attribute__((visibility("default"))) AbyStandinState* AbyStandinControl() { return &g_state; }
}
