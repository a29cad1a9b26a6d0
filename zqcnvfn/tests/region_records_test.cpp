// The region records a page becomes: kinds and directions, the picture
// record of a page without regions, resolutions, table cells and the
// width conversion of candidate codes.
#include "driver_fixture.h"
#include "region_list.h"
#include "table_builder.h"

namespace {

using RegionRecordsTest = DriverTest;

std::string Field(const std::string& line, const std::string& key) {
  size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "?";
  at += key.size() + 2;
  return line.substr(at, line.find(' ', at) - at);
}

TEST_F(RegionRecordsTest, EngineKindsBecomeRecordKinds) {
  static const uint8_t figure[] = {1, 2, 3};
  FlatRegions regions;
  regions.Add(10, 10, 100, 20, 0, engine_.FlatChain(u"a b\u3000c"));
  regions.Add(120, 10, 20, 100, 1, engine_.FlatChain(u"c"));
  regions.Add(10, 40, 50, 50, 2);
  TableBuilder tables;
  regions.Add(10, 100, 200, 90, 3, tables.Make(10, 100, {0, 100, 200}, {0, 30, 60, 90}));
  regions.Add(300, 10, 40, 40, 4, const_cast<uint8_t*>(figure));
  regions.Add(300, 60, 40, 2, 5);
  regions.Add(300, 80, 40, 20, 0x80);
  regions.Add(300, 120, 40, 20, 4);  // a figure without data

  const int handle = StartText();
  BITMAPINFOHEADER page = Page();
  ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, regions.First(), 0), 0);
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);

  const std::vector<std::string> records = Lines("out.txt", "#region");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"1", "1"}, {"1", "2"}, {"3", "0"}, {"2", "1"}, {"4", "0"}, {"3", "0"}, {"3", "0"}, {"3", "0"}};
  ASSERT_EQ(records.size(), expected.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(Field(records[i], "kind"), expected[i].first) << records[i];
    EXPECT_EQ(Field(records[i], "adir"), expected[i].second) << records[i];
    EXPECT_EQ(Field(records[i], "dir"), expected[i].second) << records[i];
    EXPECT_EQ(Field(records[i], "face"), "ＭＳ") << records[i];  // "ＭＳ ゴシック" on every record
    EXPECT_EQ(Field(records[i], "r16"), "1");
    EXPECT_EQ(Field(records[i], "res"), "300,300");
  }
  EXPECT_EQ(Field(records[0], "rect"), "10,10,100,20");
  EXPECT_EQ(Field(records[4], "ext"), "1");  // the figure data
  EXPECT_EQ(Field(records[7], "ext"), "0");
  // The text region's font size is the engine's estimate for its rectangle
  // (its records have no boxes to measure), and every record of its chain,
  // the spaces too, carries that size in place of the engine's own value.
  EXPECT_EQ(Field(records[0], "size"), "200");
  EXPECT_EQ(Field(records[0], "csizes"), "200");
  EXPECT_EQ(Field(records[1], "csizes"), "1000");  // the vertical region, 100 pixels high
  EXPECT_EQ(Field(records[0], "spacing"), "5,10");
  engine_.ExpectBalanced();
}

TEST_F(RegionRecordsTest, APageWithoutRegionsIsOnePictureAtItsResolution) {
  const int handle = StartText();
  struct Case {
    int pelsPerMetre;
    const char* res;
  } cases[] = {{0, "400,400"}, {11811, "300,300"}, {7874, "200,200"}, {-3, "400,400"}};
  for (const Case& c : cases) {
    BITMAPINFOHEADER page = Page(70000, 480, 1, c.pelsPerMetre);
    ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, nullptr, 0), 0);
  }
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  const std::vector<std::string> records = Lines("out.txt", "#region");
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(Field(records[i], "res"), cases[i].res);
    EXPECT_EQ(Field(records[i], "kind"), "3");
    EXPECT_EQ(Field(records[i], "rect"), "0,0,4464,480");  // the low 16 bits of the width
    EXPECT_EQ(Field(records[i], "face"), "");
    EXPECT_EQ(Field(records[i], "size"), "0");
    EXPECT_EQ(Field(records[i], "dir"), "0");
  }
}

TEST_F(RegionRecordsTest, ARuledTableGivesItsCells) {
  // 4 horizontal and 3 vertical lines: 3 rows of 2 cells; the middle row is
  // one cell across both columns.
  TableBuilder tables;
  TYR_TABLECTL* table = tables.Make(50, 200, {0, 100, 250}, {0, 40, 80, 120}, 2, 1, 0);
  tables.AddAloneLine(table, 5, 6, 90, 6, 2, 1);
  ASSERT_EQ(tables.cellsInOrder.size(), 5u);
  TYR_Cell* first = tables.cellsInOrder[0];
  first->colour[0] = 0xFF;  // the engine's 0x000080FF
  first->colour[1] = 0x80;
  first->candidates = engine_.FlatChain(u"売上");
  tables.cellsInOrder[2]->candidates = engine_.FlatChain(u"合計");

  FlatRegions regions;
  regions.Add(50, 200, 250, 120, 3, table);
  const int handle = StartText();
  BITMAPINFOHEADER page = Page();
  ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, regions.First(), 0), 0);
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);

  const std::vector<std::string> lines = Lines();
  const std::vector<std::string> cells = Lines("out.txt", "#cell");
  ASSERT_EQ(Lines("out.txt", "#table"), std::vector<std::string>{"#table 3x2 at 50,200"});
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(Field(cells[0], "rect"), "0,0,100,40");
  EXPECT_EQ(Field(cells[1], "rect"), "100,0,150,40");
  EXPECT_EQ(Field(cells[2], "rect"), "0,40,250,40");  // the merged cell fills its first position
  EXPECT_EQ(Field(cells[3], "rect"), "0,0,0,0");      // ... and the second stays empty
  EXPECT_EQ(Field(cells[3], "types"), "0,0,0,0");
  EXPECT_EQ(Field(cells[5], "rect"), "100,80,150,40");

  // Sides: top and bottom from the segment, left and right from the first
  // segments of the vertical lines it runs between (widths 2, 3, 4).
  EXPECT_EQ(Field(cells[0], "types"), "1,1,1,1");
  EXPECT_EQ(Field(cells[0], "widths"), "2,2,2,3");
  EXPECT_EQ(Field(cells[2], "widths"), "2,2,2,4");
  // Line colours: top on line 0 (bytes 0x10, 0x20, 0 read in reverse order),
  // bottom on line 1; vertical segments carry no colour.
  EXPECT_EQ(Field(cells[0], "colours"), "102000,112000,000000,000000");
  EXPECT_EQ(Field(cells[0], "bg"), "ff8000");
  EXPECT_EQ(Field(cells[1], "bg"), "000000");
  // Cells take the region's direction and face; font sizes are the cell
  // estimates on the page (the rectangle moved by the table's origin).
  EXPECT_EQ(Field(cells[0], "dir"), "1");
  EXPECT_EQ(Field(cells[0], "face"), "ＭＳ");
  EXPECT_EQ(Field(cells[0], "size"), "1400");
  EXPECT_EQ(Field(cells[0], "spacing"), "2,50");
  // The table region takes the last cell's estimate.
  EXPECT_EQ(Field(Lines("out.txt", "#region")[0], "size"), "1400");

  auto textAfter = [&](const std::string& cellLine) {
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i] == cellLine) return lines[i + 1];
    return std::string("?");
  };
  EXPECT_EQ(textAfter(cells[0]), "売上");
  EXPECT_EQ(textAfter(cells[2]), "合計");
  EXPECT_EQ(textAfter(cells[1]), "");
  EXPECT_EQ(Lines("out.txt", "#line"), std::vector<std::string>{"#line 5,6,90,6 type=2 width=1"});
  engine_.ExpectBalanced();
}

TEST_F(RegionRecordsTest, ARowWithoutItsRuledLineUsesNoCellSlot) {
  TableBuilder tables;
  TYR_TABLECTL* table = tables.Make(0, 0, {0, 10, 20}, {0, 10, 20, 30});
  table->hLines->line[1] = nullptr;  // rows 0 and 1 lose a line
  FlatRegions regions;
  regions.Add(0, 0, 20, 30, 3, table);
  const int handle = StartText();
  BITMAPINFOHEADER page = Page();
  ASSERT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, regions.First(), 0), 0);
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  const std::vector<std::string> cells = Lines("out.txt", "#cell");
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(Field(cells[0], "rect"), "0,20,10,10");  // row 2 fills the first slots
  EXPECT_EQ(Field(cells[2], "rect"), "0,0,0,0");
}

// --- width conversion ---

zqcnv::CharSettings Settings(int letters, int katakana, int symbols, int digits) {
  zqcnv::CharSettings s{};
  s[3] = int16_t(letters);
  s[4] = int16_t(katakana);
  s[5] = int16_t(symbols);
  s[6] = int16_t(digits);
  return s;
}

TEST(ConvertZenHanTest, SettingsFollowTheFlagWords) {
  constexpr uint16_t H = TYR_CANDFLAG_HALFWIDTH, F = TYR_CANDFLAG_FULLWIDTH;
  struct Case {
    const char* what;
    zqcnv::CharSettings settings;
    std::vector<std::pair<uint16_t, uint16_t>> in;  // code, flags
    std::vector<uint16_t> out;
  } cases[] = {
      {"digits to half-width", Settings(9, 9, 9, 1), {{0x8250, F}, {0x8251, F}, {0x8250, 0}}, {0x31, 0x32, 0x8250}},
      {"digits to full-width", Settings(9, 9, 9, 0), {{'7', H}, {'7', 0}}, {0x8256, '7'}},
      {"digits as flagged", Settings(9, 9, 9, 2), {{0x8250, H}, {'1', F}, {'1', H | F}, {0x8250, 0}},
       {'1', 0x8250, '1', 0x8250}},
      {"letters", Settings(1, 9, 9, 9), {{0x8260, F}, {0x829A, F}, {0x8250, F}}, {'A', 'z', 0x8250}},
      {"letters to full", Settings(0, 9, 9, 9), {{'Z', H}, {'a', H}}, {0x8279, 0x8281}},
      {"symbols", Settings(9, 9, 1, 9), {{0x8140, F}, {0x818F, F}, {0x8160, F}}, {0x20, 0x5C, 0x7E}},
      {"symbols to full", Settings(9, 9, 0, 9), {{'(', H}, {'`', H}}, {0x8169, '`'}},
      {"katakana", Settings(9, 1, 9, 9), {{0x834B, F}, {0x837C, F}, {0x8341, F}, {0x8393, F}},
       {0xB6DE, 0xCEDF, 0xB1, 0xDD}},
      {"katakana to full", Settings(9, 0, 9, 9), {{0xB6DE, H}, {0xA1, H}}, {0x834B, 0x8142}},
      {"other values leave codes", Settings(3, -1, 7, 5), {{0x8250, F}, {'A', H}, {0x834B, F}}, {0x8250, 'A', 0x834B}},
  };
  for (const Case& c : cases) {
    std::vector<_TYR_CandInf> store(c.in.size());
    for (size_t i = 0; i < c.in.size(); ++i) {
      store[i].cand[0].code = store[i].cand[9].code = c.in[i].first;
      store[i].flags = c.in[i].second;
      if (i > 0) store[i - 1].next = &store[i];
    }
    zqcnv::ConvertZenHan(&store[0], nullptr, c.settings.data());
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(store[i].cand[0].code, c.out[i]) << c.what << " #" << i;
      EXPECT_EQ(store[i].cand[9].code, c.out[i]) << c.what << " #" << i << " (tenth candidate)";
    }
  }
}

TEST(ConvertZenHanTest, HalfWidthKatakanaPairWithTheirFullWidthForms) {
  const std::u16string full = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
  ASSERT_EQ(full.size(), 61u);
  std::vector<_TYR_CandInf> store(61);
  for (int i = 0; i < 61; ++i) {
    store[i].cand[0].code = uint16_t(0xA1 + i);
    store[i].flags = TYR_CANDFLAG_HALFWIDTH;
    if (i > 0) store[i - 1].next = &store[i];
  }
  zqcnv::CharSettings s = Settings(9, 0, 9, 9);
  zqcnv::ConvertZenHan(&store[0], nullptr, s.data());
  for (int i = 0; i < 61; ++i)
    EXPECT_EQ(platform::Cp932CodeToUnicode(store[i].cand[0].code), full[i]) << "half-width 0x" << std::hex << 0xA1 + i;
}

TEST_F(RegionRecordsTest, ConvInfoDigitSettingReachesTheRecords) {
  const int handle = StartText();
  BITMAPINFOHEADER page = Page();
  auto pageWith = [&](const _TYRCONVINF& info) {
    EXPECT_EQ(TYRSetConvInfo(handle, &info), 0);
    FlatRegions regions;
    regions.Add(0, 0, 100, 20, 0, engine_.FlatChain(u"１２", TYR_CANDFLAG_FULLWIDTH));
    EXPECT_EQ(TYRExecConvert(handle, engine_.Handle(), &page, regions.First(), 0), 0);
  };
  _TYRCONVINF info{};
  info.charSettings[0] = 1;  // kept, not applied
  pageWith(info);
  info = {};
  info.charSettings[6] = 1;  // digits to half-width
  pageWith(info);
  ASSERT_EQ(TYRTerminateConvert(handle, nullptr), 0);
  const std::vector<std::string> lines = Lines();
  std::vector<std::string> texts;
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind("#region", 0) == 0) texts.push_back(lines[i + 1]);
  EXPECT_EQ(texts, (std::vector<std::string>{"１２", "12"}));
}

}  // namespace

namespace {

TEST(MultiToWideTest, ConvertsWhatFitsAndClearsWhatDoesNot) {
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(zqcnv::MultiToWide(buffer, "\x93\xfa\x96\x7b", 4, platform::CP_932), buffer);
  EXPECT_EQ(std::u16string(buffer), u"日本");
  EXPECT_EQ(zqcnv::MultiToWide(buffer, "abcdef", 4, platform::CP_932), nullptr);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(zqcnv::MultiToWide(buffer, nullptr, 4, platform::CP_932), nullptr);
}

}  // namespace
