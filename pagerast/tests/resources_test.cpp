// Resources, fonts with their ToUnicode maps, inherited attributes and the
// graphics state.
#include <gtest/gtest.h>

#include "graphics_state.h"
#include "pdf_document.h"
#include "pdf_font.h"
#include "tree_doc.h"

namespace pagerast_test {
namespace {

// Checks how character maps, fonts, resources and page tree nodes are loaded, and how the graphics
// state keeps colours. The loading tests write small inputs into the scratch folder and then
// inspect the members that the loaders filled. The font test reuses one builder and one context,
// replacing object bodies and opening the rebuilt file before each further check. The colour test
// needs no files and therefore does without the fixture.
class ResourcesTest : public ScratchTest {};

TEST_F(ResourcesTest, CharacterMaps) {
  const std::string head = "/CIDInit /ProcSet findresource begin\nbegincmap\n";
  const std::string ranges = " begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  const std::string tail = "1 beginbfrange\n<0041> <0043> <0061>\nendbfrange\nendcmap\nend\n";
  CPDFCMap map;
  // The announced count need not match the list: 2 is written, one range follows, and the load
  // succeeds with that one.
  ASSERT_TRUE(map.Load(Write("a.cmap", head + "2" + ranges + tail)));
  ASSERT_EQ(map.m_ranges.size(), 1u);
  EXPECT_EQ(map.m_ranges[0].high, 0xFFFF);
  // A range is expanded to one entry per code, so 0x41 to 0x43 gives three; the last maps to 0x61
  // + 2 = 0x63.
  ASSERT_EQ(map.m_bfrange.size(), 3u);
  EXPECT_EQ(map.m_bfrange[2].code, 0x43);
  EXPECT_EQ(map.m_bfrange[2].unicode, 0x63);
  // Announced counts of 0 and 101 are both refused, although the range that follows is well
  // formed.
  EXPECT_FALSE(map.Load(Write("b.cmap", head + "0" + ranges + tail)));
  EXPECT_FALSE(map.Load(Write("c.cmap", head + "101" + ranges + tail)));
  // Destinations listed in an array, rather than as one starting value, make the load fail.
  EXPECT_FALSE(map.Load(Write("d.cmap", head + "1" + ranges + "1 beginbfrange\n<0041> <0043> [<0061>]\nendbfrange\nendcmap\n")));
  EXPECT_FALSE(map.Load(Write("e.cmap", head + "1" + ranges)));  // no endcmap
  // Full ranges over and over are refused before they fill memory.
  std::string huge = head + "1" + ranges + "1 beginbfrange\n";
  // Each line covers 65536 codes, so 40 of them would expand to 2621440 entries.
  for (int i = 0; i < 40; ++i) huge += "<0000> <FFFF> <0000>\n";
  EXPECT_FALSE(map.Load(Write("f.cmap", huge + "endbfrange\nendcmap\n")));
}

TEST_F(ResourcesTest, FontsAndResourcesByReference) {
  // Here no count stands before beginbfrange, and the single mapping is still expected to load.
  const std::string cmap = "begincmap\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                           "beginbfrange\n<20> <20> <0020>\nendbfrange\nendcmap\n";
  PdfBuilder pdf;
  // Objects are numbered in the order they are added, so the references below depend on this
  // order: 6 is the character map and 7 the widths.
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [] /Count 0 /Resources 3 0 R >>");
  pdf.Add("<< /Font << /F1 4 0 R /F2 5 0 R >> /XObject 9 0 R >>");
  pdf.Add("<< /Type /Font /Subtype /Type0 /BaseFont /Gothic /ToUnicode 6 0 R /Widths 7 0 R >>");
  pdf.Add("<< /Type /Font /Subtype /OpenType >>");
  // Length must be the size of the compressed bytes, not that of the map's text.
  pdf.AddStream("<< /Length " + std::to_string(Deflate(cmap).size()) + " /Filter /FlateDecode >>", Deflate(cmap));
  pdf.Add("[500 600]");
  CPDF context;
  ASSERT_TRUE(context.Document().Open(Write("r.pdf", pdf.Build("/Root 1 0 R"))));
  const CPDFPageTreeNode& root = context.Document().m_catalog.m_root;
  ASSERT_TRUE(root.m_hasResources);
  const CPDFResources& res = root.m_resources;
  ASSERT_EQ(res.m_fonts.size(), 2u);  // the OpenType font failed its load and is listed
  EXPECT_EQ(res.m_fonts[0]->m_baseFont, "Gothic");
  EXPECT_EQ(res.m_fonts[0]->m_widths.GetSize(), 2u);
  ASSERT_EQ(res.m_fonts[0]->m_toUnicode.m_bfrange.size(), 1u);
  EXPECT_EQ(res.m_fonts[1]->m_subtype, 0xFFFF);
  EXPECT_EQ(res.m_xobjects.Count(), 0u);  // a referenced XObject dictionary is not followed
  // The copy must carry the nested character map along with the font, not just the font's own
  // fields.
  CPDFResources copy;
  copy.CopyFrom(res);
  EXPECT_EQ(copy.m_fonts[0]->m_toUnicode.m_bfrange.size(), 1u);

  // A child node needs its Parent entry and the type Pages.
  CPDFPageTreeNode child;
  // Object 3 held the resources until now; it becomes the child node, so object 2 is replaced too
  // and no longer names it as Resources.
  pdf.Set(3, "<< /Type /Pages /Kids [] /Count 0 >>");
  pdf.Set(2, "<< /Type /Pages /Kids [3 0 R] /Count 0 >>");
  ASSERT_TRUE(context.Document().Open(Write("r.pdf", pdf.Build("/Root 1 0 R"))));
  EXPECT_FALSE(context.Document().m_catalog.m_root.LoadKidNode(0, child));
  pdf.Set(3, "<< /Type /Page /Parent 2 0 R /Kids [] /Count 0 >>");
  ASSERT_TRUE(context.Document().Open(Write("r.pdf", pdf.Build("/Root 1 0 R"))));
  EXPECT_FALSE(context.Document().m_catalog.m_root.LoadKidNode(0, child));
  pdf.Set(3, "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 0 /Rotate 90.7 >>");
  ASSERT_TRUE(context.Document().Open(Write("r.pdf", pdf.Build("/Root 1 0 R"))));
  ASSERT_TRUE(context.Document().m_catalog.m_root.LoadKidNode(0, child));
  // The fraction of 90.7 is dropped; rounding would give 91.
  int32_t rotate = 0;
  ASSERT_TRUE(child.GetInheritedRotate(rotate));
  EXPECT_EQ(rotate, 90);
  CPDFRect box;
  // Neither the child nor its parent has a MediaBox, so the search up the tree finds nothing.
  EXPECT_FALSE(child.GetInheritedMediaBox(box));
}

TEST(GraphicsState, ColoursAndStack) {
  CPDFGraphicsStateStack stack;
  stack.Pop();  // nothing saved: nothing changes
  EXPECT_EQ(stack.Current().color, 0u);
  stack.Push();
  stack.Current().SetColor(1, 0, 0);
  // Red sits in the lowest byte of the colour, as in PageImage's pixels.
  EXPECT_EQ(stack.Current().color, 0xFFu);
  stack.Pop();
  EXPECT_EQ(stack.Current().color, 0u);
  // Components are scaled by 255 and cut to whole numbers: 0.5 gives 127.5, kept as 127 or 0x7F.
  stack.Current().SetColor(0.5, 0.5, 0.5);
  EXPECT_EQ(stack.Current().color, 0x7F7F7Fu);
  stack.Current().SetColor(1.2, 1.2, 1.2);  // 306 keeps its low byte
  EXPECT_EQ(stack.Current().color, 0x323232u);
}

}  // namespace
}  // namespace pagerast_test
