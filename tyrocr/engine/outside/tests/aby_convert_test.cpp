// The outside engine's layout converted into candidate lines, over an
// in-process model of the outside objects: a text block of two paragraphs,
// a text block without text, a table with a text cell and a picture cell,
// a picture block and a last text block.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ResultXML.h"
#include "engine/outside/AbyConvert.h"
#include "engine/tests/engine_fixture.h"
#include "engine/TYRCandInfFactory.h"
#include "velko/cand/TYRCandInf.h"
#include "velko/cand/tagITYRCandInf.h"
#include "velko/core/TYRThreadBlock.h"

namespace {
using namespace enginetest;

// Runs the layout conversion over a hand-built tree of objects and compares the candidate lines it
// returns. BlockSpec values hold the test data, and the getters make new counted objects from
// them, each handed out with one reference that the receiver must release. The fixture fills the
// conversion context with the fake engine, a record factory and the thread's memory, and deletes
// the returned lines at the end. g_live is shared by the counted objects, so a final 0 means that
// what was handed out has been released.
int g_live = 0;  // outside objects handed out and not released

// An object starts with the one reference its creator holds and deletes itself when the last one
// goes. Only objects made with new may drop to zero; the fixture's engine is a plain member and
// must keep its first reference.
template <class Base>
struct Counted : Base {
  int refs = 1;
  Counted() { ++g_live; }
  virtual ~Counted() = default;
  int AddRef() override { return ++refs; }
  int Release() override {
    if (--refs == 0) {
      --g_live;
      delete this;
    }
    return 0;
  }
};

struct Char {
  char16_t code;
  int left, top, right, bottom;
  int confidence;  // -1: none
};

struct Confidence : Counted<aby::IConfidence> {
  int figure;
  explicit Confidence(int f) : figure(f) {}
  int Figure(int* v) override { return *v = figure, 0; }
};

struct CharParams : Counted<aby::ICharParams> {
  Char c{};
  int Left(int* v) override { return *v = c.left, 0; }
  int Top(int* v) override { return *v = c.top, 0; }
  int Right(int* v) override { return *v = c.right, 0; }
  int Bottom(int* v) override { return *v = c.bottom, 0; }
  int Confidence(aby::IConfidence** out) override {
    *out = c.confidence < 0 ? nullptr : new struct Confidence(c.confidence);
    return 0;
  }
};

struct Paragraph : Counted<aby::IParagraph> {
  std::vector<Char> chars;
  int statedLength = -1;  // -1: the true length
  int Text(char16_t** out) override {
    // One element more than the characters, zeroed by calloc, so the string ends with a null
    // character. The fake keeps no pointer to the buffer, so it is the receiver's from here on.
    auto* s = static_cast<char16_t*>(std::calloc(chars.size() + 1, sizeof(char16_t)));
    for (size_t i = 0; i < chars.size(); ++i) s[i] = chars[i].code;
    *out = s;
    return 0;
  }
  int Length(int* v) override { return *v = statedLength < 0 ? static_cast<int>(chars.size()) : statedLength, 0; }
  int CharParams(int i, aby::ICharParams* p) override {
    if (i < 0 || i >= static_cast<int>(chars.size())) return -1;
    // The caller's object is filled in place, so it must be one that Engine::CreateCharParams
    // made. The word struct is needed because the method CharParams hides the type of the same
    // name inside this class.
    static_cast<struct CharParams*>(p)->c = chars[i];
    return 0;
  }
};

struct Text : Counted<aby::IText> {
  std::vector<std::vector<Char>> paragraphs;
  int statedLength = -1;
  int ParagraphCount(int* v) override { return *v = static_cast<int>(paragraphs.size()), 0; }
  int Paragraph(int i, aby::IParagraph** out) override {
    auto* p = new struct Paragraph;
    p->chars = paragraphs[i];
    p->statedLength = statedLength;
    *out = p;
    return 0;
  }
};

// A block: its type, its text (none when empty) and its cells.
struct BlockSpec {
  // The tests fill this struct with positional braces, so the order type, paragraphs, hasText,
  // cells must stay.
  int type = aby::kBlockText;
  std::vector<std::vector<Char>> paragraphs;
  bool hasText = true;
  std::vector<BlockSpec> cells;
};

struct Cell : Counted<aby::ICell> {
  BlockSpec spec;
  int Block(aby::IBlock** out) override;
};

struct Table : Counted<aby::ITable> {
  std::vector<BlockSpec> cells;
  int CellCount(int* v) override { return *v = static_cast<int>(cells.size()), 0; }
  int Cell(int i, aby::ICell** out) override;
};

struct Region : Counted<aby::IRegion> {
  int RectCount(int* v) override { return *v = 1, 0; }
  int Rect(int, int* l, int* t, int* r, int* b) override { return *l = 1, *t = 2, *r = 3, *b = 4, 0; }
  int AddRect(int, int, int, int) override { return 0; }
};

struct Block : Counted<aby::IBlock> {
  BlockSpec spec;
  int Region(aby::IRegion** out) override { return *out = new struct Region, 0; }
  int Type(int* v) override { return *v = spec.type, 0; }
  int Text(aby::IText** out) override {
    // Fails with a null object when the block has no text, which differs from a text with zero
    // paragraphs.
    if (!spec.hasText) return *out = nullptr, -1;
    auto* t = new struct Text;
    t->paragraphs = spec.paragraphs;
    *out = t;
    return 0;
  }
  int Table(aby::ITable** out) override {
    auto* t = new struct Table;
    t->cells = spec.cells;
    *out = t;
    return 0;
  }
};

int Table::Cell(int i, aby::ICell** out) {
  auto* c = new struct Cell;
  c->spec = cells[i];
  *out = c;
  return 0;
}
int Cell::Block(aby::IBlock** out) {
  auto* b = new struct Block;
  b->spec = spec;
  *out = b;
  return 0;
}

struct Layout : Counted<aby::ILayout> {
  std::vector<BlockSpec> blocks;
  int BlockCount(int* v) override { return *v = static_cast<int>(blocks.size()), 0; }
  int Block(int i, aby::IBlock** out) override {
    auto* b = new struct Block;
    b->spec = blocks[i];
    *out = b;
    return 0;
  }
  int AddBlock(int, aby::IRegion*) override { return 0; }
};

// Only CreateCharParams hands out an object; the other creating calls fail with -1, so a
// conversion that relied on one of them would not get its object.
struct Engine : Counted<aby::IEngine> {
  int LoadPredefinedProfile(const char*) override { return 0; }
  int SetSetting(int) override { return 0; }
  int LoadProfile(const char*) override { return 0; }
  int CreateRecognizerParams(aby::IRecognizerParams**) override { return -1; }
  int CreateLanguageCollection(aby::ILanguageCollection**) override { return -1; }
  int CreateStringList(aby::IStringList**) override { return -1; }
  int CreatePageParams(aby::IPageParams**) override { return -1; }
  int LoadRawImage(int, int, int, int, int, int, const unsigned char*, int, aby::IImageDocument**) override {
    return -1;
  }
  int CreateDocument(aby::IDocument**) override { return -1; }
  int CreateRegion(aby::IRegion**) override { return -1; }
  int CreateLayout(aby::ILayout**) override { return -1; }
  int RecognizeImageDocument(aby::IImageDocument*, int, int, aby::ILayout*, int) override { return -1; }
  int CreateCharParams(aby::ICharParams** out) override { return *out = new CharParams, 0; }
  int ErrorInfo(const char16_t** d, const char16_t** s) override { return *d = *s = nullptr, 0; }
};

// Characters are 8 wide on a step of 10 and span rows 10 to 22: "Ab" at x 100 gives the columns
// 100-108 and 110-118.
std::vector<Char> Word(const std::u16string& text, int x, int confidence) {
  std::vector<Char> chars;
  for (char16_t c : text) chars.push_back({c, x, 10, x + 8, 22, confidence}), x += 10;
  return chars;
}

class AbyConvert : public ::testing::Test {
 protected:
  // The thread must be initialised before m_pMem is read. g_live is zeroed last because the engine
  // member counted itself as 1 when the fixture was built.
  void SetUp() override {
    TyrOcrInitializer0();
    TYRInitThread(nullptr, nullptr, 0, TYR::TYREngineCreator::c_nMaxImageSize);
    ctx.engine = &engine;
    ctx.factory = &factory;
    ctx.memory = TYRThreadBlock::m_pMem;
    g_live = 0;
  }
  // The lines go before the thread's state is ended, since they were made with the thread's memory
  // in the context. The next pointer is read before the delete that would invalidate it.
  void TearDown() override {
    for (TYRCandLine* l = first; l != nullptr;) {
      TYRCandLine* next = l->GetNextLine();
      delete l;
      l = next;
    }
    TYRTermThread(false);
  }
  // The lines as texts; each record's value and box into the vectors.
  std::vector<std::u16string> Texts(std::vector<int>* values = nullptr, std::vector<std::vector<int>>* boxes = nullptr) {
    std::vector<std::u16string> out;
    for (TYRCandLine* l = first; l != nullptr; l = l->GetNextLine()) {
      std::u16string s;
      for (const _TYRCandInf* r = l->GetChars(); r != nullptr; r = r->GetNextCand()) {
        s += r->GetCode(0);
        EXPECT_EQ(r->inf, 0x8000);
        if (values) values->push_back(r->GetValue(0));
        if (boxes) boxes->push_back({r->Left(), r->Top(), r->Right(), r->Bottom()});
      }
      out.push_back(s);
    }
    return out;
  }

  Engine engine;
  TYRCandInfFactory factory;
  AbyConvContext ctx;
  TYRCandLine* first = nullptr;
};

TEST_F(AbyConvert, BlocksAndCellsBecomeLinesAndABlockWithoutTextIsPassedOver) {
  Layout* layout = new Layout;
  BlockSpec text1{aby::kBlockText, {Word(u"Ab", 100, 100), Word(u"c", 300, -1)}};
  // hasText is false, so Text fails for this block; the lines expected from the table after it
  // show that the conversion goes on.
  BlockSpec empty{aby::kBlockText, {}, false};
  BlockSpec cellText{aby::kBlockText, {Word(u"1", 50, 0)}};
  BlockSpec picture{1};
  BlockSpec table{aby::kBlockTable, {}, true, {cellText, picture, cellText}};
  BlockSpec last{aby::kBlockText, {Word(u"Z", 500, 50)}};
  layout->blocks = {text1, empty, table, picture, last};
  // The offsets 7 and 3 are added to the boxes: the first character goes from 100,10,108,22 to
  // 107,13,115,25.
  first = ConvAbyLayoutToTyr(ctx, layout, 7, 3);
  // Released before the lines are read, so the lines must not depend on the layout.
  layout->Release();
  std::vector<int> values;
  std::vector<std::vector<int>> boxes;
  EXPECT_EQ(Texts(&values, &boxes), (std::vector<std::u16string>{u"Ab", u"c", u"1", u"1", u"Z"}));
  // A figure f gives 1325 - 10 x f: 100 gives 325, 0 gives 1325 and 50 gives 825. The c has no
  // confidence object and gets 700.
  EXPECT_EQ(values, (std::vector<int>{325, 325, 700, 1325, 1325, 825}));
  ASSERT_EQ(boxes.size(), 6u);
  EXPECT_EQ(boxes[0], (std::vector<int>{107, 13, 115, 25}));
  EXPECT_EQ(boxes[1], (std::vector<int>{117, 13, 125, 25}));
  EXPECT_EQ(g_live, 0);
}

// A paragraph stating more characters than its string holds gives only
// the string's characters.
TEST_F(AbyConvert, ParagraphLengthIsBoundedByItsString) {
  Text* text = new Text;
  text->paragraphs = {Word(u"xy", 0, 10)};
  // Text hands this on to each paragraph, so Length says 1000 for a string of two characters.
  // CharParams answers -1 from index 2 on.
  text->statedLength = 1000;
  first = ConvAbyTextToTyr(ctx, text, 0, 0);
  text->Release();
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"xy"}));
  EXPECT_EQ(g_live, 0);
}

// A result file that records what it is given.
struct RecordingResult : IResultXML {
  std::u16string written;
  void Put(TYR::tagITYRCandInf* record) override { written += record->GetCode(0); }
  void PutCR() override { written += u'|'; }
  bool IsReady() override { return true; }
};

TEST_F(AbyConvert, ReadyResultFileGetsEveryCharacterAndParagraphEnd) {
  RecordingResult result;
  ctx.result = &result;
  Text* text = new Text;
  text->paragraphs = {Word(u"ab", 0, 10), Word(u"c", 40, 10)};
  first = ConvAbyTextToTyr(ctx, text, 0, 0);
  text->Release();
  // The end mark follows each paragraph, the last one included.
  EXPECT_EQ(result.written, u"ab|c|");
}

TEST(AbyConfidence, FiguresMapToValues) {
  EXPECT_EQ(AbyConfidenceValue(100), 325);
  EXPECT_EQ(AbyConfidenceValue(0), 1325);
  // The result is kept within 0 to 0xFFFF: 200 would give 1325 - 2000 = -675, and -10000 would
  // give 101325.
  EXPECT_EQ(AbyConfidenceValue(200), 0);
  EXPECT_EQ(AbyConfidenceValue(-10000), 0xFFFF);
}
}  // namespace
