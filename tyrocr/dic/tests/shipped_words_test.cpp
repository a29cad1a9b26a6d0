// The words a reader searches a page for, read through the flat interface
// with the shipped dictionaries (Japanese engine, which loads its Latin
// engine for Latin words and numbers): web and mail addresses, file names
// and paths in a face that sets its Latin letters at a fixed pitch and in a
// proportional one, numbers with hyphens, commas and full stops in regular
// and bold Gothic, Latin words ending in l before a number, and an English
// heading set close above its body text, colons, and a line of bold
// characters run together. Each page is set by ImageMagick at
// 300 dpi; every phrase must be read as printed, spaces included. Skips
// when ImageMagick or a face is missing.
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dic/tests/flat_page_reader.h"
#include "dic/tests/rendered_page.h"

extern char** environ;

namespace {
using namespace renderedpage;

struct WordsPage {
  const char* what;
  const char* face;
  const char* points;
  std::vector<std::string> lines;
  std::vector<std::u16string> phrases;
  // A heading set above the lines: its face's size, and its text.
  const char* headingPoints = nullptr;
  const char* heading = nullptr;
};

// The addresses of the page of addresses.
const std::vector<std::string> kAddresses = {
    "詳しくは www.example.com をご覧ください。", "資料はdocs.example.co.jpにあります。", "Mail info@example.jp to ask us.",
    "添付の report.pdf を確認してください。", "保存先は /var/scan/inbox-2/ です。"};
const std::vector<std::u16string> kAddressPhrases = {u"www.example.com", u"docs.example.co.jp",
                                                     u"Mail info@example.jp", u"report.pdf",
                                                     u"/var/scan/inbox-2/"};

class ShippedWords : public ::testing::TestWithParam<WordsPage> {};

TEST_P(ShippedWords, EveryPhraseIsReadAsPrinted) {
  const WordsPage& p = GetParam();
  setenv("TYR_DICT_DIR", (std::string(std::getenv("TYR_BINARY_DIR")) + "/lib").c_str(), 1);
  char dir[] = "/tmp/shippedwordsXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string bmp = std::string(dir) + "/page.bmp";
  bool set = SetPage(dir, p.face, p.points, false, p.lines, bmp);
  if (set && p.heading != nullptr) {
    // The heading a third of the body's size above it: the two pages, cut
    // to their ink, one on the other with 15 pixels between them.
    const std::string head = std::string(dir) + "/heading.bmp";
    set = SetPage(dir, p.face, p.headingPoints, false, {p.heading}, head) &&
          RunTool({"convert", head, "-trim", "(", "-size", "1x15", "xc:white", ")", "(", bmp, "-trim", ")",
                   "-background", "white", "-gravity", "west", "-append", "-bordercolor", "white", "-border", "100",
                   "-monochrome", "BMP3:" + bmp});
  }
  FlatReading r;
  if (set) std::thread([&] { r = ReadThroughFlat(bmp, nullptr, 0, TYR_LANG_JAPANESE); }).join();
  RunTool({"rm", "-rf", dir});
  if (!set) GTEST_SKIP() << "ImageMagick or the face " << p.face << " is missing";
  ASSERT_TRUE(r.error.empty()) << r.error;
  for (const std::u16string& phrase : p.phrases)
    EXPECT_NE(r.text.find(phrase), std::u16string::npos) << Utf8(phrase) << " in " << Utf8(r.text);
}

std::string PageName(const ::testing::TestParamInfo<WordsPage>& info) { return info.param.what; }

INSTANTIATE_TEST_SUITE_P(
    Pages, ShippedWords,
    ::testing::Values(
        // Latin letters at a fixed pitch, and proportional.
        WordsPage{"AddressesFixedPitch", "IPAGothic", "10.5", kAddresses, kAddressPhrases},
        WordsPage{"AddressesProportional", "IPAexGothic", "10.5", kAddresses, kAddressPhrases},
        WordsPage{"NumbersRegular", "IPAexGothic", "10.5",
                  {"電話 045-987-6543 まで", "価格は3,280円です。", "FAX 06-6543-2109", "割合は37.5%でした。"},
                  {u"045-987-6543", u"3,280円", u"06-6543-2109", u"37.5%"}},
        // A hyphen and the digit after it read as one digit or kanji as wide
        // as two, and a digit the classifier read surely.
        WordsPage{"NumbersJoined", "Ume-Gothic", "10.5",
                  {"番号 2024-1130-5566", "FAX 06-6543-2109", "口座 3301-7428-6650"},
                  {u"2024-1130-5566", u"06-6543-2109", u"3301-7428-6650"}},
        // A hyphen and the digit after it read as a kana, a hyphen read as
        // the kanji one.
        WordsPage{"NumbersHyphenAsKana", "Noto-Sans-CJK-JP", "10.5",
                  {"電話 03-1234-5678 まで", "番号 2025-0420-7788"}, {u"03-1234-5678", u"2025-0420-7788"}},
        WordsPage{"NumbersBold", "Noto-Sans-CJK-JP-Bold", "10.5",
                  {"電話 03-1234-5678 まで", "番号 2025-0420-7788", "税率は12.5%でした。"},
                  {u"03-1234-5678", u"2025-0420-7788", u"12.5%"}},
        // A bold 1 broken into its flag and its stem (read as a sign), and a
        // hyphen read as a long bar, beside digits read well.
        WordsPage{"NumbersBoldOne", "M-PLUS-2-Bold", "12",
                  {"会員 5120-7704-1396", "番号 2024-1130-5566", "内線 0570-064-556"},
                  {u"5120-7704-1396", u"2024-1130-5566", u"0570-064-556"}},
        // Bold kanji at 9 points touch in the layout's reduced page: the
        // first line, one run of ink wider than half the page, was taken
        // for a picture and lost.
        WordsPage{"BoldLineRunTogether", "M-PLUS-1-Bold", "9",
                  {"調査報告書類の提出期限について", "参加者は10人、費用は3,000円です。"},
                  {u"調査報告書類の提出期限について", u"参加者は10人、費用は3,000円です。"}},
        // Decimal points in cells of their own (Latin set at a fixed pitch;
        // at 9 points they were taken for dust).
        WordsPage{"DecimalPointsFixedPitch", "VL-Gothic-Regular", "9",
                  {"割合は48.5%でした。", "平均 3.14 と 0.5 の差"}, {u"48.5%", u"3.14", u"0.5"}},
        // The dots of a colon, each standing apart from the characters
        // (at 9 points a colon read as a full stop).
        WordsPage{"Colons", "IPAexGothic", "9",
                  {"詳しくは https://www.example.jp/ を見る。", "受付は 9:00～17:00 です。",
                   "Meeting at 9:30, ratio 3:2:1."},
                  {u"://www.example.jp/", u"9:00", u"17:00", u"9:30", u"3:2:1"}},
        WordsPage{"LBeforeNumbers", "DejaVu-Serif", "12",
                  {"The meeting is on April 3 at noon.", "Total 12 items were sent to Hall 7."},
                  {u"April 3", u"Total 12", u"Hall 7"}},
        WordsPage{"HeadingOverBody", "DejaVu-Serif", "10.5",
                  {"The committee met four times during the year.", "Please check each chapter before the meeting."},
                  {u"Annual Report of the Committee", u"check each chapter"}, "16",
                  "Annual Report of the Committee"}),
    PageName);

}  // namespace
