// The language post-processor over small language files made here: the
// file checks, the windows, the word search and the corrections.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "jchar/post/PostWords.h"
#include "jchar/post/TYRPost.h"
#include "jchar/post/TYRPostBase.h"
#include "jchar/post/TYRPostDic.h"
#include "jchar/post/TYRSpDic.h"
#include "jchar/tests/DicBuilder.h"
#include "jchar/Dictionary.h"
#include "LangBuilder.h"
#include "platform/codepage.h"
#include "velko/core/TYRException.h"
#include "velko/testing/PrivateFolderEnvironment.h"

using namespace posttest;

namespace {
const int kRegistered = [] {
  ::testing::AddGlobalTestEnvironment(new PrivateFolderEnvironment("jchar-post", {"TYR_DICT_DIR", "TYR_LOG_PATH"}));
  return 0;
}();

std::string Dir() { return PrivateFolderEnvironment::Folder() + "/"; }

void WriteFile(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string Message(const TYR::ITYRException& e) { return platform::Utf16ToUtf8(e.ToString()); }

// The test vocabulary: nouns, a verb form, particles that may follow them.
LangFile Vocabulary() {
  LangFile f;
  f.list2 = {{u"日本", 105, 1}, {u"東京", 213, 1}, {u"大学", 105, 1}, {u"研究", 169, 2},
             {u"見る", 176, 1}, {u"カメラ", 105, 3}, {u"人", 105, 1}};
  f.list1 = {{u"は", 10, 100}, {u"の", 11, 101}, {u"を", 12, 102}};
  for (int row : {10, 11, 12})
    for (int col = 0; col < 100; ++col) f.connects.push_back({row, col});
  f.class0 = {10, 11};
  return f;
}

// A character read as `first` at v0 with `second` behind at v1.
Char Read(char16_t first, uint16_t v0, char16_t second, uint16_t v1) {
  Char c;
  c.cands = {{first, v0}, {second, v1}};
  return c;
}

// 日本 and a last character, and what the post-processor makes of them: the
// text, its last character confirmed.
struct Ending {
  Char last;
  std::u16string want;
};
void ExpectEndings(TYRPost& post, bool strict, const std::vector<Ending>& cases) {
  post.SetStrictCand(strict);
  for (const Ending& k : cases) {
    Chain c({C(u'日'), C(u'本'), k.last});
    post.Do(c.First());
    EXPECT_EQ(c.Text(), k.want) << k.last.cands[0].second << " " << k.last.cands[1].second << " " << strict;
    EXPECT_TRUE(c.recs[2].IsFix());
  }
  post.SetStrictCand(false);
}

class PostTest : public ::testing::Test {
 protected:
  void Use(const LangFile& f) { WriteFile(Dir() + "lang_jp.dic", Build(f)); }
};
}  // namespace

TEST_F(PostTest, HeaderChecks) {
  LangFile f = Vocabulary();
  f.headerBytes = 4097;
  Use(f);
  try {
    TYRPost post(nullptr, 0, 0);
    FAIL() << "a header of 4097 bytes was accepted";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 512);
    EXPECT_EQ(Message(e), "lang.dic format is not valid.\n");
  }
  // The other byte order: the first word reads 1,073,741,824 (64).
  f = Vocabulary();
  f.otherOrder = true;
  std::vector<uint8_t> b = Build(f);
  EXPECT_EQ(b[3], 64);
  WriteFile(Dir() + "lang_jp.dic", b);
  {
    TYRPost post(nullptr, 0, 0);
    EXPECT_TRUE(post.Sections().TypesFollow(0, 1));
    Chain c({C(u'日'), C(u'木', u'本'), C(u'は')});
    post.Do(c.First());
    EXPECT_EQ(c.Text(), u"日本は");
  }
  // A section that runs past the file's end.
  b = Build(Vocabulary());
  b.resize(b.size() - 8);
  WriteFile(Dir() + "lang_jp.dic", b);
  EXPECT_THROW(TYRPost(nullptr, 0, 0), TYRException);
}

TEST_F(PostTest, CorrectionsAndWhatIsLeftAlone) {
  Use(Vocabulary());
  TYRPost post(nullptr, 0, 0);
  const struct {
    std::vector<Char> chars;
    std::u16string want;
    const char* why;
  } cases[] = {
      {{C(u'東'), C(u'宗', u'京'), C(u'大'), C(u'字', u'学')}, u"東京大学", "second candidates spell two words"},
      {{C(u'東', 0, true), C(u'宗', u'京', true), C(u'大', 0, true)}, u"東宗大", "an all-confirmed chain"},
      {{C(u'宗', u'京')}, u"宗", "a window of one character"},
      {{C(u'カ'), C(u'メ'), C(u'ラ')}, u"カメラ", "a word already right"},
      {{C(u'日'), C(u'木', u'本'), C(u'の'), C(u'研'), C(u'究')}, u"日本の研究", "a particle between words"},
      {{C(u'へ'), C(u'ル'), C(u'プ')}, u"ヘルプ", "a hiragana へ inside a katakana run"},
  };
  for (const auto& k : cases) {
    Chain c(k.chars);
    EXPECT_EQ(post.Do(c.First()), 0);
    EXPECT_EQ(c.Text(), k.want) << k.why;
  }
  EXPECT_THROW(post.Do(nullptr), TYRException);
}

// The characters of a longer word the step settled carry the in-word mark
// (whether it changed them or not); a one-character word and a character
// the word does not spell do not.
TEST_F(PostTest, SettledWordCharactersCarryTheInWordMark) {
  Use(Vocabulary());
  TYRPost post(nullptr, 0, 0);
  Chain c({C(u'日'), C(u'木', u'本'), C(u'の'), C(u'研'), C(u'究')});
  post.Do(c.First());
  ASSERT_EQ(c.Text(), u"日本の研究");
  std::string marks;
  for (const auto& r : c.recs) marks += r.IsInWord() ? '1' : '0';
  EXPECT_EQ(marks, "11011");
  Chain right({C(u'カ'), C(u'メ'), C(u'ラ')});
  post.Do(right.First());
  for (const auto& r : right.recs) EXPECT_TRUE(r.IsInWord() && r.IsFix() && (r.inf & 1) == 0);
  Chain none({C(u'宗', u'京'), C(u'大')});
  post.Do(none.First());
  for (const auto& r : none.recs) EXPECT_FALSE(r.IsInWord());
}

// A weak one-character word on an open record leaves it open, also when a
// word follows: the strict pass, which saw only the worn reading's first
// candidate, must not confirm it, so that the wider pass after it can still
// spell the word its other candidates make (a worn 工 read 且 before 場).
TEST_F(PostTest, AWeakOneCharacterWordLeavesItsPositionOpen) {
  Use(Vocabulary());
  TYRPost post(nullptr, 0, 0);
  auto worn = [](char16_t first, char16_t second) {
    Char c;
    c.cands = {{first, 900}, {second, 910}};
    return c;
  };
  post.SetStrictCand(true);
  Chain c({worn(u'人', u'大'), C(u'日'), C(u'本')});
  post.Do(c.First());
  EXPECT_EQ(c.Text(), u"人日本");
  EXPECT_FALSE(c.recs[0].IsFix());
  EXPECT_TRUE(c.recs[1].IsFix() && c.recs[2].IsFix());
  // Both passes over one chain: the second spells the word.
  Chain w({C(u'日'), C(u'本'), C(u'の'), worn(u'人', u'大'), C(u'学'), C(u'の'), C(u'研'), C(u'究')});
  post.Do(w.First());
  post.SetStrictCand(false);
  post.Do(w.First());
  EXPECT_EQ(w.Text(), u"日本の大学の研究");
}

// A confirmed far reading with a rival within the ordinary range is taken
// up again by the ordinary pass, so that its rival can spell a word (a worn
// 京 read 宗 and confirmed before 東京 could form); a near reading, a rival
// beyond the range, the strict pass and a full stop leave it as it stands.
TEST_F(PostTest, AConfirmedFarReadingWithANearRivalIsTakenUpAgain) {
  Use(Vocabulary());
  TYRPost post(nullptr, 0, 0);
  auto confirmed = [](char16_t first, uint16_t v0, char16_t second, uint16_t v1) {
    Char c = Read(first, v0, second, v1);
    c.fix = true;
    return c;
  };
  const struct {
    Char second;
    bool strict;
    std::u16string want;
  } cases[] = {
      {confirmed(u'宗', 900, u'京', 980), false, u"東京"},
      {confirmed(u'宗', 900, u'京', 980), true, u"東宗"},
      {confirmed(u'宗', 700, u'京', 705), false, u"東宗"},
      {confirmed(u'宗', 900, u'京', 1000), false, u"東宗"},
  };
  for (const auto& k : cases) {
    Chain c({C(u'東'), k.second});
    post.SetStrictCand(k.strict);
    post.Do(c.First());
    EXPECT_EQ(c.Text(), k.want) << k.second.cands[0].second << " " << k.second.cands[1].second << " " << k.strict;
  }
  post.SetStrictCand(false);
  Chain stop({C(u'東'), confirmed(u'。', 900, u'京', 910)});
  post.Do(stop.First());
  EXPECT_EQ(stop.Text(), u"東。");
}

// Wear leaves a reading far from every class open wider: a rival within
// three twentieths of it may spell a word with the letters around it, also
// where the reading was confirmed (a worn ラ read ウ at 1.11 times its
// distance). A near reading keeps the range of a tenth, a rival farther
// behind stays behind, and a word of two letters is not spelt from two
// rivals alone (a rival of the size step's first reading may lie nearer
// than it).
TEST_F(PostTest, WearWidensTheRangeOfAFarReading) {
  Use(Vocabulary());
  TYRPost post(nullptr, 0, 0);
  auto confirmed = [](Char c) {
    c.fix = true;
    return c;
  };
  const struct {
    std::vector<Char> chars;
    std::u16string want;
  } cases[] = {
      {{C(u'カ'), C(u'メ'), Read(u'ウ', 900, u'ラ', 1000)}, u"カメラ"},
      {{C(u'カ'), C(u'メ'), confirmed(Read(u'ウ', 900, u'ラ', 1000))}, u"カメラ"},
      {{C(u'カ'), C(u'メ'), Read(u'ウ', 700, u'ラ', 780)}, u"カメウ"},
      {{C(u'カ'), C(u'メ'), Read(u'ウ', 900, u'ラ', 1040)}, u"カメウ"},
      {{Read(u'太', 900, u'大', 860), Read(u'字', 900, u'学', 1000)}, u"太字"},
  };
  for (const auto& k : cases) {
    Chain c(k.chars);
    post.Do(c.First());
    EXPECT_EQ(c.Text(), k.want) << platform::Utf16ToUtf8(k.want);
  }
}

// A short word of hiragana may be spelt through a lower-ranked candidate
// when that candidate is a worn tie: a kana or kanji read far from every
// class with its rival within a twentieth (a worn こ read 二 before と). A
// near reading, a rival farther behind, a sign read first or a rival more
// than two ranks down leave the reading as it is.
TEST_F(PostTest, AShortWordTakesAWornTie) {
  LangFile f = Vocabulary();
  f.list2.push_back({u"こと", 105, 1});
  Use(f);
  TYRPost post(nullptr, 0, 0);
  auto read = [](std::vector<std::pair<char16_t, uint16_t>> cands) {
    Char c;
    c.cands = std::move(cands);
    return c;
  };
  const struct {
    Char first;
    std::u16string want;
  } cases[] = {
      {read({{u'二', 900}, {u'こ', 930}}), u"こと"},
      {read({{u'二', 900}, {u'ニ', 910}, {u'こ', 940}}), u"こと"},
      {read({{u'二', 700}, {u'こ', 710}}), u"二と"},
      {read({{u'二', 900}, {u'こ', 960}}), u"二と"},
      {read({{u'⊃', 900}, {u'こ', 910}}), u"⊃と"},
      {read({{u'二', 900}, {u'ニ', 905}, {u'于', 910}, {u'こ', 915}}), u"二と"},
  };
  post.SetStrictCand(false);
  for (const auto& k : cases) {
    Chain c({k.first, C(u'と')});
    post.Do(c.First());
    EXPECT_EQ(c.Text(), k.want) << k.first.cands[0].second << " " << k.first.cands.back().second;
  }
}

// Candidates read at one value share a rank: their order says nothing of
// which is right, so the word a tied candidate spells counts as read in
// full, and the longer word wins as it does among first candidates. A rival
// read even a little worse keeps its lower rank.
TEST_F(PostTest, CandidatesReadAtOneValueShareTheirRank) {
  LangFile f = Vocabulary();
  f.list2.push_back({u"日本人", 105, 1});
  Use(f);
  TYRPost post(nullptr, 0, 0);
  for (bool strict : {true, false})
    ExpectEndings(post, strict,
                  {{Read(u'の', 700, u'人', 700), u"日本人"},
                   {Read(u'人', 700, u'の', 700), u"日本人"},
                   {Read(u'の', 700, u'人', 705), u"日本の"}});
}

// A sign tied with a letter keeps its rank: its size and place decide it,
// not a word (a bracket set upright in a column, tied with ぐ, spells no
// すぐ).
TEST_F(PostTest, ASignKeepsItsRankAmongTiedCandidates) {
  LangFile f = Vocabulary();
  f.list1.push_back({u"ます", 13, 103});
  f.list2.push_back({u"すぐ", 124, 1});
  f.list2.push_back({u"デスク", 105, 1});
  Use(f);
  TYRPost post(nullptr, 0, 0);
  Chain c({C(u'ま'), C(u'す'), Read(u'（', 700, u'ぐ', 700), C(u'デ'), C(u'ス'), C(u'ク')});
  for (bool strict : {true, false}) {  // the engine's two passes
    post.SetStrictCand(strict);
    post.Do(c.First());
  }
  EXPECT_EQ(c.Text(), u"ます（デスク");
}

// Where wear left a reading open (far from every class, its rival within a
// twentieth), a function word spelt through the rival counts as read in
// full and the more common of the function words wins (a worn は read け).
// Voicing marks are a kana's smallest strokes and wear takes them first, so
// the voiced twin of a worn plain kana ties with it within a tenth, where
// it spells a common function word (a worn で read て after a noun). A
// near reading, a rival farther behind and a rare function word keep the
// first reading.
TEST_F(PostTest, WearLeavesTheMoreCommonFunctionWord) {
  LangFile f = Vocabulary();
  f.list1[0].third = 1;                    // は, common
  f.list1.push_back({u"け", 13, 103, 5});  // rarer
  f.list1.push_back({u"で", 14, 104, 2});
  f.list1.push_back({u"て", 15, 105, 4});
  f.list1.push_back({u"と", 16, 106, 3});
  f.list1.push_back({u"ど", 17, 107, 7});  // too rare to take a voiced tie
  Use(f);
  TYRPost post(nullptr, 0, 0);
  ExpectEndings(post, false,
                {{Read(u'け', 900, u'は', 920), u"日本は"},
                 {Read(u'は', 900, u'け', 920), u"日本は"},
                 {Read(u'け', 700, u'は', 720), u"日本け"},
                 {Read(u'け', 900, u'は', 960), u"日本け"},
                 {Read(u'て', 900, u'で', 960), u"日本で"},
                 {Read(u'て', 700, u'で', 740), u"日本て"},
                 {Read(u'て', 900, u'で', 1000), u"日本て"},
                 {Read(u'と', 900, u'ど', 960), u"日本と"}});
}

TEST_F(PostTest, SmallIAtALineStartBecomesAFullStop) {
  Use(Vocabulary());
  TYRPost post(nullptr, 0, 0);
  Chain c({C(u'日'), C(u'本'), C(u'\n', 0, true), C(u'ぃ', u'。')});
  post.Do(c.First());
  EXPECT_EQ(c.recs[3].cand[0].code, u'。');
  EXPECT_EQ(c.recs[3].cand[1].code, u'ぃ');
  EXPECT_TRUE(c.recs[3].IsFix());
  Chain alone({C(u'ぃ', u'。')});
  post.Do(alone.First());
  EXPECT_EQ(alone.Text(), u"。");
}

TEST_F(PostTest, SmallKanaReadThroughTheSharedClassKeepsItsSize) {
  // The word list spells the large forms only (ウオッチ, キヤッシュ).
  LangFile f = Vocabulary();
  f.list2.push_back({u"ウオッチ", 105, 3});
  f.list2.push_back({u"キヤッシュ", 105, 3});
  Use(f);
  TYRPost post(nullptr, 0, 0);
  // Small and large form at the same value: the classifier could not tell
  // them apart, the size decided; the word is read but keeps the small kana.
  auto tied = [](char16_t first, char16_t second) { return Read(first, 764, second, 764); };
  for (bool strict : {true, false}) {
    post.SetStrictCand(strict);
    Chain watch({C(u'ウ'), tied(u'ォ', u'オ'), C(u'ッ'), C(u'チ')});
    post.Do(watch.First());
    EXPECT_EQ(watch.Text(), u"ウォッチ");
    EXPECT_EQ(watch.recs[1].inf & 1, 0);
    Chain cash({C(u'キ'), tied(u'ャ', u'ヤ'), tied(u'ッ', u'ツ'), C(u'シ'), tied(u'ュ', u'ユ')});
    post.Do(cash.First());
    EXPECT_EQ(cash.Text(), u"キャッシュ");
  }
  post.SetStrictCand(false);
  // A large form the size step chose stays large as well.
  Chain large({C(u'ウ'), tied(u'オ', u'ォ'), C(u'ッ'), C(u'チ')});
  post.Do(large.First());
  EXPECT_EQ(large.Text(), u"ウオッチ");
  // A kana of its own class, a worse reading, is still corrected by the word.
  Chain worse({C(u'ウ'), C(u'ォ', u'オ'), C(u'ッ'), C(u'チ')});
  post.Do(worse.First());
  EXPECT_EQ(worse.Text(), u"ウオッチ");
}

TEST_F(PostTest, CommaStaysWhenNotWideEnoughForIchi) {
  LangFile f = Vocabulary();
  f.list2.push_back({u"一人", 105, 1});
  Use(f);
  TYRPost post(nullptr, 0, 0);
  Char comma = C(u'、', u'一');
  Chain narrow({comma, C(u'人')});
  post.Do(narrow.First());
  EXPECT_EQ(narrow.Text(), u"、人");
  comma.width = 40;
  comma.height = 8;
  Chain wide({comma, C(u'人')});
  post.Do(wide.First());
  EXPECT_EQ(wide.Text(), u"一人");
}

TEST_F(PostTest, KatakanaRunTakesALookAlikeHiragana) {
  Use(Vocabulary());
  TYRPost post(nullptr, 0, 0);
  // べ (hiragana) then カ: the run at カ is two characters, starting ベ.
  Chain c({C(u'べ'), C(u'カ')});
  post.PrepareWork();
  bool all;
  TYR::tagITYRCandInf* next;
  ASSERT_TRUE(post.BuildWindow(c.First(), &all, &next));
  ASSERT_EQ(post.WindowLength(), 2);
  post.PpAllCandWord();
  const TYRNomiWord* w = post.Words();
  bool run = false;
  for (int i = w->First(1); i >= 0 && i <= w->Last(1); ++i)
    if (w->At(i).kind == TYR_WORD_GEN && post.GetWordLen(i) == 2) {
      run = true;
      EXPECT_EQ(post.WordChar(i, 1), u'ベ');
      EXPECT_EQ(post.WordStart(i), 0);
    }
  EXPECT_TRUE(run);
  // カ then べ: no run of two.
  Chain d({C(u'カ'), C(u'べ')});
  ASSERT_TRUE(post.BuildWindow(d.First(), &all, &next));
  post.PpAllCandWord();
  for (int i = 0; i < post.Words()->Count(); ++i)
    EXPECT_FALSE(post.Words()->At(i).kind == TYR_WORD_GEN && post.GetWordLen(i) == 2);
  post.ReleaseWork();
}

TEST_F(PostTest, SearchSkipsWordsThatCannotFit) {
  LangFile f = Vocabulary();
  f.list2.push_back({u"あい", 105, 1});
  f.list2.push_back({u"東京都", 213, 1});
  f.list2.push_back({u"京都", 213, 1});
  Use(f);
  TYRPost post(nullptr, 0, 0);
  post.PrepareWork();
  bool all;
  TYR::tagITYRCandInf* next;
  auto longest = [&](int pos) {
    int n = 0;
    for (int i = post.Words()->First(pos); i >= 0 && i <= post.Words()->Last(pos); ++i)
      if (post.Words()->At(i).kind != TYR_WORD_GEN) n = std::max(n, post.GetWordLen(i));
    return n;
  };
  // Two hiragana that are not both first candidates make no word.
  Chain hira({C(u'あ'), C(u'ぃ', u'い')});
  ASSERT_TRUE(post.BuildWindow(hira.First(), &all, &next));
  post.PpAllCandWord();
  EXPECT_EQ(longest(1), 0);
  Chain right({C(u'あ'), C(u'い')});
  ASSERT_TRUE(post.BuildWindow(right.First(), &all, &next));
  post.PpAllCandWord();
  EXPECT_EQ(longest(1), 2);
  // A three-character word cannot end at position 1.
  Chain city({C(u'京'), C(u'都')});
  ASSERT_TRUE(post.BuildWindow(city.First(), &all, &next));
  post.PpAllCandWord();
  EXPECT_EQ(longest(1), 2);
  post.ReleaseWork();
}

TEST_F(PostTest, TheThousandAndFirstWordLeavesTheWindowAlone) {
  // Every pair of ten ideographs is a word.
  LangFile f;
  for (char16_t x = 0x4E00; x < 0x4E0A; ++x)
    for (char16_t y = 0x4E00; y < 0x4E0A; ++y) f.list2.push_back({std::u16string{x, y}, 105, 1});
  Use(f);
  TYRNomiWord words(nullptr);
  for (int i = 0; i < TYRNomiWord::kMaxWords; ++i) words.AddWord(i % 5);
  try {
    words.AddWord(0);
    FAIL();
  } catch (const TYRWarning& e) {
    EXPECT_EQ(e.No(), 1280);
  }
  TYRPost post(nullptr, 0, 0);
  // Every position spells words with each of its candidates: the search
  // overflows and the window keeps its characters.
  Char many;
  for (int k = 0; k < 10; ++k) many.cands.push_back({static_cast<char16_t>(0x4E00 + k), static_cast<uint16_t>(700 + k)});
  std::vector<Char> chars;
  for (int i = 0; i < 40; ++i) chars.push_back(many);
  Chain c(chars);
  const std::u16string before = c.Text();
  post.Do(c.First());
  EXPECT_EQ(c.Text(), before);
  for (const auto& r : c.recs) EXPECT_FALSE(r.IsFix());  // not even confirmed
  // The same window with few words is settled.
  Chain few(std::vector<Char>(3, many));
  post.Do(few.First());
  EXPECT_TRUE(few.recs[0].IsFix());
}

TEST_F(PostTest, WordClassesAndEntries) {
  EXPECT_EQ(postwords::ClassId(16), 9);
  EXPECT_EQ(std::u16string(postwords::ClassName(16)), u"バ行五段");
  EXPECT_EQ(postwords::ClassIndex(105), 0);
  EXPECT_EQ(postwords::ClassId(24), -1);
  EXPECT_EQ(postwords::ClassIndex(0), -1);
  const int ids[24] = {105, 213, 169, 209, 99, 93, 121, 110, 158, 100, 229, 1, 8, 2, 3, 4, 9, 5, 6, 7, 176, 128, 98, 124};
  for (int i = 0; i < 24; ++i) EXPECT_EQ(postwords::ClassIndex(ids[i]), i);
}

TEST_F(PostTest, UserWordsAddCheckAndClone) {
  Use(Vocabulary());
  dictest::RecognitionDic rd;
  for (char16_t c : std::u16string(u"日本東京大学研究人あいう")) rd.classes.push_back({c, 0x10000});
  std::vector<uint8_t> bytes = dictest::Build(rd);
  Dictionary dic(bytes.data(), static_cast<uint32_t>(bytes.size()));
  TYRPost post(&dic, 0, 0);
  const std::string path = Dir() + "words.dic";
  std::remove(path.c_str());
  EXPECT_TRUE(post.ChangeUsrDic(path.c_str()));
  EXPECT_FALSE(post.ChangeUsrDic(path.c_str()));
  TYRPostDic* user = post.GetUsrDic();
  ASSERT_NE(user, nullptr);
  auto code = [&](const std::u16string& w, int cls) {
    try {
      user->AddPostWord(w.data(), static_cast<int>(w.size()), cls);
      return 0;
    } catch (const TYRException& e) {
      return e.No();
    }
  };
  const std::u16string longWord(254, u'あ'), tooLong(255, u'あ');
  EXPECT_EQ(code(u"", 0), 2);
  EXPECT_EQ(code(tooLong, 0), 526);
  EXPECT_EQ(code(longWord + u"", 99), 1281);       // 254 characters reach the class check
  EXPECT_EQ(code(u"日\u3000本", 99), 1283);         // spaces before the class index
  EXPECT_EQ(code(u"日X", 0), 1284);                 // not in the recognition dictionary
  EXPECT_EQ(code(u"日本", 0), 524);                 // in the second built-in list
  EXPECT_EQ(code(u"研究人", 16), 0);
  EXPECT_EQ(code(u"研究人", 16), 524);
  EXPECT_TRUE(user->IsWord(u"研究人", 3, 9));
  unsigned char entry[80] = {};
  user->GetAt(entry, 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(entry)), u"研究人");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(entry + 44)), u"バ行五段");
  int32_t cls;
  std::memcpy(&cls, entry + 68, 4);
  EXPECT_EQ(cls, 16);
  // The user word corrects a chain.
  Chain c({C(u'研'), C(u'究'), C(u'入', u'人')});
  post.Do(c.First());
  EXPECT_EQ(c.Text(), u"研究人");
  // One editable copy at a time.
  TYRPostDic* copy = post.CloneUsrDic();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(post.GetUsrDic(), copy);
  TYRObject* second = copy->Clone();
  EXPECT_EQ(second, nullptr);
  copy->DeletePostWord(u"研究人", 3, 16);
  EXPECT_FALSE(copy->IsWord(u"研究人", 3, 9));
  EXPECT_THROW(copy->DeletePostWord(u"研究人", 3, 16), TYRException);
  EXPECT_TRUE(post.ChangeUsrDic((Dir() + "other.dic").c_str()));  // releases the copy
  TYRObject* again = post.GetUsrDic()->Clone();
  ASSERT_NE(again, nullptr);
  IReference::ReleaseRef(static_cast<TYRPostDic*>(again));
}

TEST_F(PostTest, SpecialDictionariesFollowTheMask) {
  Use(Vocabulary());
  TYRSpDic sp(nullptr, 0x5, 0x1);
  for (int i = 0; i < TYRSpDic::kSlots; ++i) EXPECT_EQ(sp.Get(i) != nullptr, i == 0 || i == 2 || i == 32) << i;
  EXPECT_EQ(sp.MaskLow(), 0x5u);
  EXPECT_EQ(sp.MaskHigh(), 0x1u);
  EXPECT_STREQ(TYRSpDic::SlotName(32), "ibsapl.dic");
}
