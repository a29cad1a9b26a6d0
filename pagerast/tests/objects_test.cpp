// PDF object texts: classification and the parsers.
#include <gtest/gtest.h>

#include "pdf_objects.h"

namespace {

// One dictionary object is parsed again and again here, so the later checks also cover a parse
// into an object that already holds entries.
TEST(PdfObjects, DictionaryEntries) {
  CPDFDictionary d;
  // No blanks separate these tokens: the slash of /Page has to end the key Type, while the blanks
  // inside 3 0 R must not split the reference.
  ASSERT_TRUE(d.Parse("<</Type/Page/Parent 3 0 R>>"));
  ASSERT_EQ(d.Count(), 2u);
  EXPECT_EQ(d.KeyAt(0), "Type");
  EXPECT_EQ(d.ValueAt(0), "/Page");
  EXPECT_EQ(d.KeyAt(1), "Parent");
  EXPECT_EQ(d.ValueAt(1), "3 0 R");
  CPDFReference r;
  ASSERT_TRUE(d.GetReference("Parent", r));
  EXPECT_EQ(r.Number(), 3);
  CPDFName n;
  EXPECT_TRUE(d.GetName("Type", n));
  // The name is compared without its slash, though ValueAt gives the raw text "/Page".
  EXPECT_TRUE(n.Equals("Page"));
  EXPECT_FALSE(d.GetName("type", n));  // keys are case-sensitive

  EXPECT_FALSE(d.Parse("<< / 1 >>"));  // empty key

  ASSERT_TRUE(d.Parse("<< /Kids [1 0 R 2 0 R] /Count 2 >>"));
  std::string v;
  ASSERT_TRUE(d.GetValue("Kids", v));
  EXPECT_EQ(v, "[1 0 R 2 0 R]");
  ASSERT_TRUE(d.GetValue("Count", v));
  EXPECT_EQ(v, "2");
  CPDFArray kids;
  ASSERT_TRUE(d.GetArray("Kids", kids));
  ASSERT_EQ(kids.GetSize(), 2u);
  EXPECT_EQ(kids.GetAt(1), "2 0 R");
  // Index 2 is one past the end of two elements and gives an empty text.
  EXPECT_EQ(kids.GetAt(2), "");

  // The first >> closes only the inner dictionary, so the value has to be cut by nesting depth.
  ASSERT_TRUE(d.Parse("<< /D << /K -1 >> >>"));
  ASSERT_TRUE(d.GetValue("D", v));
  EXPECT_EQ(v, "<< /K -1 >>");
  CPDFDictionary inner;
  ASSERT_TRUE(d.GetDictionary("D", inner));
  CPDFNumeric k;
  ASSERT_TRUE(inner.GetNumeric("K", k));
  EXPECT_EQ(k.Value(), -1);
  // A dictionary value is never classified as anything else.
  CPDFArray notArray;
  EXPECT_FALSE(d.GetArray("D", notArray));

  // Strings, names and nested arrays as values; the last value runs to the end.
  ASSERT_TRUE(d.Parse("<< /S (a b) /H <41> /A [[1] 2] /N /X /L true >>"));
  // The count is 5, not 6: the /D entry of the parse before is gone.
  ASSERT_EQ(d.Count(), 5u);
  EXPECT_EQ(d.ValueAt(0), "(a b)");
  EXPECT_EQ(d.ValueAt(1), "<41>");
  EXPECT_EQ(d.ValueAt(2), "[[1] 2]");
  EXPECT_EQ(d.ValueAt(3), "/X");
  EXPECT_EQ(d.ValueAt(4), "true");
}

TEST(PdfObjects, Arrays) {
  CPDFArray a;
  ASSERT_TRUE(a.Parse("[<< /K -1 >> null]"));
  ASSERT_EQ(a.GetSize(), 2u);
  EXPECT_EQ(a.GetAt(0), "<< /K -1 >>");
  EXPECT_EQ(a.GetAt(1), "null");
  ASSERT_TRUE(a.Parse("[0 0 612 792]"));
  EXPECT_EQ(a.GetSize(), 4u);
  // Delimiters alone part the five elements: /A, /B, (x), <00> and [1 2].
  ASSERT_TRUE(a.Parse("[/A/B(x)<00>[1 2]]"));
  ASSERT_EQ(a.GetSize(), 5u);
  EXPECT_EQ(a.GetAt(0), "/A");
  EXPECT_EQ(a.GetAt(4), "[1 2]");
  // An R without two numbers before it fails the whole array.
  EXPECT_FALSE(a.Parse("[R]"));
  EXPECT_FALSE(a.Parse("[/A R]"));
  EXPECT_FALSE(a.Parse("1 2"));
}

TEST(PdfObjects, NamesNumbersReferences) {
  struct NameCase {
    const char* text;
    bool ok;
    const char* name;
  } names[] = {{"/A#42", true, "AB"}, {"/A#4", false, ""},  {"/A#4G", false, ""},
               {"/Im0", true, "Im0"}, {"/", false, ""},     {"/A/B", false, ""}};
  for (const auto& c : names) {
    CPDFName n;
    EXPECT_EQ(n.Parse(c.text), c.ok) << c.text;
    // #42 is the hex code of B, so /A#42 reads AB; a refused text leaves the name empty.
    EXPECT_EQ(n.GetText(), c.name) << c.text;
  }
  CPDFName n;
  ASSERT_TRUE(n.Parse("/DCT"));
  EXPECT_EQ(n.ToText(), "/DCT");

  for (const char* yes : {"-3.5", "+7", "12", ".5"}) EXPECT_TRUE(CPDFNumeric::IsNumeric(yes)) << yes;
  for (const char* no : {"3-", "1.2.3", "", "1e5", "abc"}) EXPECT_FALSE(CPDFNumeric::IsNumeric(no)) << no;
  CPDFNumeric v;
  ASSERT_TRUE(v.Parse("-3.5"));
  EXPECT_DOUBLE_EQ(v.Value(), -3.5);

  EXPECT_TRUE(CPDFReference::IsReference("12 0 R"));
  EXPECT_FALSE(CPDFReference::IsReference("12 0 R extra"));
  EXPECT_FALSE(CPDFReference::IsReference("12 R"));
  CPDFReference r;
  // Blanks around and between the parts are accepted, but further text after the R is not.
  ASSERT_TRUE(r.Parse(" 12  3 R "));
  EXPECT_EQ(r.Number(), 12);
  EXPECT_EQ(r.Generation(), 3);

  EXPECT_EQ(ClassifyObject("(x)"), kPdfString);
  EXPECT_EQ(ClassifyObject("[1]"), kPdfArray);
  EXPECT_EQ(ClassifyObject("/N"), kPdfName);
  EXPECT_EQ(ClassifyObject("1 0 R"), kPdfReference);
  EXPECT_EQ(ClassifyObject("7"), kPdfNumeric);
  EXPECT_EQ(ClassifyObject("true"), kPdfNone);
  EXPECT_EQ(ParseInteger("0x1F"), 31);
  EXPECT_EQ(ParseInteger("42"), 42);
  // With no hex digit after the prefix the answer is 0, the same as for a real zero.
  EXPECT_EQ(ParseInteger("0xZ"), 0);
}

TEST(PdfObjects, StringsAndRectangles) {
  CPDFString s;
  ASSERT_TRUE(s.Parse("<41>"));
  EXPECT_EQ(s.Kind(), 1);
  EXPECT_EQ(s.ToCode(), 0x0041);
  ASSERT_TRUE(s.Parse("<12345>"));
  EXPECT_EQ(s.ToCode(), 0);  // more than four digits
  EXPECT_FALSE(s.Parse("abc"));

  CPDFRect r;
  // The corners come in reverse and are sorted, so left is the smaller of 612 and 0; -5.9 is cut
  // toward zero to -5, where rounding down would give -6.
  ASSERT_TRUE(r.Parse("[612 792 0 -5.9]"));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, -5);
  EXPECT_EQ(r.right, 612);
  EXPECT_EQ(r.bottom, 792);
  EXPECT_FALSE(r.Parse("[0 0 612]"));
  EXPECT_FALSE(r.Parse("[0 0 612 /A]"));
  EXPECT_EQ(r.right, 612);  // a failed parse leaves the rectangle
  ASSERT_TRUE(r.Parse("[0 0 99999999999999999999 -99999999999]"));  // saturates
  // The number has twenty digits, too many even for 64 bits, and ends at the largest 32-bit int.
  EXPECT_EQ(r.right, 2147483647);
}

}  // namespace
