// Lines of noise (picture texture, specks run together) leave a result;
// lines of text stay however worn, and a long line stays however badly a
// dictionary that hardly knows its characters reads it.
#include "jchar/revise/NoiseLines.h"
#include "revise_fixture.h"

namespace {

class NoiseLines : public ReviseTest {};

TEST_F(NoiseLines, ShortLinesReadAsNothingLeaveTheResult) {
  struct Case {
    const char* what;
    std::u16string line;
    std::vector<uint16_t> values;  // per character
    bool kept;
  } cases[] = {
      {"a worn line reading some characters well", u"文字認識の", {880, 1300, 1250, 1400, 1200}, true},
      {"signs of a picture, none read well", u"¶≧㎜●", {1300, 1500, 1800, 1400}, false},
      {"one blot", u"-", {998}, false},
      {"two blots, one read well", u"三F", {780, 1300}, false},
      {"a page number read well", u"12", {760, 790}, true},
      {"a long line a dictionary hardly knows", u"文字認識の技術は紙の書類", std::vector<uint16_t>(12, 1300), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _TYRCandInf* chain = Chain(u"本日\n" + c.line + u"\n会議");
    for (size_t i = 0; i < c.values.size(); ++i) At(chain, static_cast<int>(3 + i))->cand[0].value = c.values[i];
    _TYRCandInf* after = DropNoiseLines(chain);
    Own(chain, after);
    EXPECT_EQ(Text(after), c.kept ? u"本日\n" + c.line + u"\n会議" : std::u16string(u"本日\n会議"));
  }
  // A page of noise alone leaves nothing.
  _TYRCandInf* photo = Chain(u"¶≧\n●", 1500);
  _TYRCandInf* left = DropNoiseLines(photo);
  Own(photo, left);
  EXPECT_EQ(left, nullptr);
}

}  // namespace
