// The table engine's debug images of a ruled table: made only at the
// level that asks for them.
#include <string>
#include <vector>

#include "table_fixture.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/debug/TYRDebug.h"

namespace {

// A logger that keeps the debug images it is asked to save.
class ImageLog : public TYRDebug {
 public:
  struct Saved {
    std::string path;
    int width, height;
    std::vector<bool> black;  // row by row
    bool At(int x, int y) const { return black[static_cast<size_t>(y) * width + x]; }
  };
  mutable std::vector<Saved> saved;
  void Save(IMem*, const char* path, const TYR::tagTYR_IMAGE* image) const override {
    Saved s{path, image->width, image->height, {}};
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
        s.black.push_back((image->bits[static_cast<size_t>(y) * image->bytesPerRow + x / 8] >> (7 - x % 8)) & 1);
    saved.push_back(std::move(s));
  }
};

bool Named(const ImageLog::Saved& s, const char* name) { return s.path.find(name) != std::string::npos; }

}  // namespace

TEST_F(TableTest, DebugImagesOfARuledTableAtLevelFourWithImagesOn) {
  TblPage p(420, 300);
  Grid(p, 50, 50, 3, 3, 100, 60, 2);
  p.Fill(120, 80, 20, 20);  // a character in the first cell
  ImageLog log;
  ITYRDebug* const own = TYRThreadBlock::m_pLogger;
  TYRThreadBlock::m_pLogger = &log;
  for (int word : {0x00, 0x23, 0x04, 0x24}) {
    SCOPED_TRACE(word);
    log.SetLevel(word);
    const size_t before = log.saved.size();
    TYR_TABLECTL* t = engine->RecogTblStructure(p.im, TR(40, 40, 400, 280), 300);
    ASSERT_NE(t, nullptr);
    engine->FreeTblInf(t);
    // Below level 4, or with image saving off, nothing is saved.
    EXPECT_EQ(log.saved.size() - before, word == 0x24 ? 2u : 0u);
  }
  TYRThreadBlock::m_pLogger = own;
  ASSERT_EQ(log.saved.size(), 2u);

  const ImageLog::Saved& part = log.saved[0];
  ASSERT_TRUE(Named(part, "TblImg")) << part.path;
  ASSERT_EQ(part.width, 302);  // the table's rectangle
  ASSERT_EQ(part.height, 182);
  for (int y = 0; y < part.height; ++y)
    for (int x = 0; x < part.width; ++x) ASSERT_EQ(part.At(x, y), p.Get(50 + x, 50 + y)) << x << "," << y;

  const ImageLog::Saved& lines = log.saved[1];
  ASSERT_TRUE(Named(lines, "TblLin")) << lines.path;
  ASSERT_EQ(lines.width, 302);
  ASSERT_EQ(lines.height, 182);
  // The ruled lines are drawn; the character and the cells' insides are not.
  for (int x : {0, 1, 100, 200, 300}) {
    EXPECT_TRUE(lines.At(x, 30)) << "vertical line at " << x;
    EXPECT_FALSE(lines.At(x + 30 < 302 ? x + 30 : x - 30, 30));
  }
  for (int y : {0, 60, 120, 180}) EXPECT_TRUE(lines.At(50, y)) << "horizontal line at " << y;
  EXPECT_FALSE(lines.At(80, 40));  // where the character lies
  EXPECT_TRUE(part.At(80, 40));
}
