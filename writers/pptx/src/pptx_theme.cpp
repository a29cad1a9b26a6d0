// The fixed theme of every presentation: colour, font and format schemes.
// Japanese names are code page 932 text.
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "zqooxml/ooxml_object.h"
#include "zqpptx/pptx_document.h"
#include "zqpptx/pptx_namespaces.h"

namespace {

// The names are spelled as code page 932 bytes, so the encoding of the source file does not
// matter. The package test looks for the name as UTF-8 in theme1.xml, so the text is converted
// after it leaves here.
const char* const kThemeName = "\x95\x57\x8f\x80\x83\x66\x83\x55\x83\x43\x83\x93";          // 標準デザイン
const char* const kSchemeName = "\x95\x57\x8f\x80\x83\x66\x83\x55\x83\x43\x83\x93 1";       // 標準デザイン 1
const char* const kEastAsianFace = "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ Ｐゴシック

using Attrs = std::initializer_list<std::pair<const char*, const char*>>;

// Builds under one parent and remembers whether every element was made.
struct Builder {
  // Goes from true to false and is never set back, so one check at the end covers the whole tree.
  bool ok = true;
  // A null parent gives a null result, so calls can be nested without a check at each level: once
  // an element is missing, everything asked for beneath it is skipped and ok stays false.
  CZqOOXMLElement* Add(CZqOOXMLElement* parent, const char* name, Attrs attrs = {}) {
    CZqOOXMLElement* e = parent != nullptr ? parent->AddChild(name) : nullptr;
    if (e == nullptr) {
      ok = false;
      return nullptr;
    }
    for (const auto& [key, value] : attrs) e->SetAttribute(key, value);
    return e;
  }
};

// One gradient stop, its values already in the text form of the attributes. DrawingML counts them
// in thousandths of a percent, so a pos of "35000" lies at 35 %. A null tint, shade or satMod
// leaves that child element out.
struct Stop {
  const char* pos;
  const char* tint;
  const char* shade;
  const char* satMod;
};

// Writes the stop list only. Callers add a:lin or a:path to the same parent afterwards, since the
// schema wants a:gsLst first.
void AddGradient(Builder& b, CZqOOXMLElement* parent, std::initializer_list<Stop> stops) {
  CZqOOXMLElement* list = b.Add(parent, "a:gsLst");
  for (const Stop& s : stops) {
    CZqOOXMLElement* clr = b.Add(b.Add(list, "a:gs", {{"pos", s.pos}}), "a:schemeClr", {{"val", "phClr"}});
    if (s.tint) b.Add(clr, "a:tint", {{"val", s.tint}});
    if (s.shade) b.Add(clr, "a:shade", {{"val", s.shade}});
    if (s.satMod) b.Add(clr, "a:satMod", {{"val", s.satMod}});
  }
}

// phClr stands for the colour that a shape names when it refers to the style, so one fill serves
// every scheme colour.
void AddSolidPlaceholder(Builder& b, CZqOOXMLElement* parent) {
  b.Add(b.Add(parent, "a:solidFill"), "a:schemeClr", {{"val", "phClr"}});
}

}  // namespace

// Builds the tree in document order, which the schema fixes: colours, fonts and formats inside
// a:themeElements, then a:objectDefaults. A failure further down does not stop the build; it only
// turns the result to 0.
int BuildPowerPointTheme(CZqOOXMLObject& part) {
  CZqOOXMLElement* theme = part.AddElement("a:theme");
  if (theme == nullptr) return 0;
  theme->SetAttribute("xmlns:a", kPptNsDrawing);
  theme->SetAttribute("name", kThemeName);
  Builder b;
  CZqOOXMLElement* elements = b.Add(theme, "a:themeElements");

  CZqOOXMLElement* colours = b.Add(elements, "a:clrScheme", {{"name", kSchemeName}});
  // The schema fixes these twelve names and their order, so a new value must keep its place.
  const std::pair<const char*, unsigned> scheme[] = {
      {"a:dk1", 0x000000},     {"a:lt1", 0xFFFFFF},     {"a:dk2", 0x000000},     {"a:lt2", 0x808080},
      {"a:accent1", 0xBBE0E3}, {"a:accent2", 0x333399}, {"a:accent3", 0xFFFFFF}, {"a:accent4", 0x000000},
      {"a:accent5", 0xDAEDEF}, {"a:accent6", 0x2D2D8A}, {"a:hlink", 0x009999},   {"a:folHlink", 0x99CC00}};
  for (const auto& [name, value] : scheme) {
    // Six digits and the terminator take 7 of the 8 bytes, as no value exceeds 0xFFFFFF. The
    // padding matters: 0x009999 must come out as "009999".
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", value);
    b.Add(b.Add(colours, name), "a:srgbClr", {{"val", hex}});
  }

  CZqOOXMLElement* fonts = b.Add(elements, "a:fontScheme", {{"name", kThemeName}});
  for (const char* which : {"a:majorFont", "a:minorFont"}) {
    CZqOOXMLElement* f = b.Add(fonts, which);
    b.Add(f, "a:latin", {{"typeface", "Arial"}});
    b.Add(f, "a:ea", {{"typeface", kEastAsianFace}});
    b.Add(f, "a:cs", {{"typeface", ""}});
  }

  // Each of the four lists below holds three entries, the least the schema allows, for subtle,
  // moderate and intense styles.
  CZqOOXMLElement* formats = b.Add(elements, "a:fmtScheme", {{"name", "Office"}});
  CZqOOXMLElement* fills = b.Add(formats, "a:fillStyleLst");
  AddSolidPlaceholder(b, fills);
  CZqOOXMLElement* g = b.Add(fills, "a:gradFill", {{"rotWithShape", "1"}});
  AddGradient(b, g, {{"0", "50000", nullptr, "300000"}, {"35000", "37000", nullptr, "300000"},
                     {"100000", "15000", nullptr, "350000"}});
  // Angles are in 60000ths of a degree: 16200000 / 60000 = 270 degrees.
  b.Add(g, "a:lin", {{"ang", "16200000"}, {"scaled", "1"}});
  g = b.Add(fills, "a:gradFill", {{"rotWithShape", "1"}});
  AddGradient(b, g, {{"0", nullptr, "51000", "130000"}, {"80000", nullptr, "93000", "130000"},
                     {"100000", nullptr, "94000", "135000"}});
  b.Add(g, "a:lin", {{"ang", "16200000"}, {"scaled", "0"}});

  CZqOOXMLElement* lines = b.Add(formats, "a:lnStyleLst");
  // Widths are in EMU, 12700 to a point: 0.75, 2 and 3 points.
  for (const char* w : {"9525", "25400", "38100"}) {
    CZqOOXMLElement* ln = b.Add(lines, "a:ln", {{"w", w}, {"cap", "flat"}, {"cmpd", "sng"}, {"algn", "ctr"}});
    CZqOOXMLElement* clr = b.Add(b.Add(ln, "a:solidFill"), "a:schemeClr", {{"val", "phClr"}});
    // The first digit picks out the thinnest line, "9525"; another width starting with 9 would
    // match as well.
    if (w[0] == '9') {
      b.Add(clr, "a:shade", {{"val", "95000"}});
      b.Add(clr, "a:satMod", {{"val", "105000"}});
    }
    b.Add(ln, "a:prstDash", {{"val", "solid"}});
  }

  CZqOOXMLElement* effects = b.Add(formats, "a:effectStyleLst");
  // All three styles cast a shadow straight down (5400000 is 90 degrees). The first is nearer and
  // a little more opaque, and the last also gets a scene and a bevel, which must follow
  // a:effectLst.
  for (int i = 0; i < 3; ++i) {
    CZqOOXMLElement* style = b.Add(effects, "a:effectStyle");
    CZqOOXMLElement* shadow = b.Add(b.Add(style, "a:effectLst"), "a:outerShdw",
                                    {{"blurRad", "40000"}, {"dist", i == 0 ? "20000" : "23000"}, {"dir", "5400000"},
                                     {"rotWithShape", "0"}});
    b.Add(b.Add(shadow, "a:srgbClr", {{"val", "000000"}}), "a:alpha", {{"val", i == 0 ? "38000" : "35000"}});
    if (i == 2) {
      CZqOOXMLElement* scene = b.Add(style, "a:scene3d");
      b.Add(b.Add(scene, "a:camera", {{"prst", "orthographicFront"}}), "a:rot",
            {{"lat", "0"}, {"lon", "0"}, {"rev", "0"}});
      b.Add(b.Add(scene, "a:lightRig", {{"rig", "threePt"}, {"dir", "t"}}), "a:rot",
            {{"lat", "0"}, {"lon", "0"}, {"rev", "1200000"}});
      b.Add(b.Add(style, "a:sp3d"), "a:bevelT", {{"w", "63500"}, {"h", "25400"}});
    }
  }

  CZqOOXMLElement* backgrounds = b.Add(formats, "a:bgFillStyleLst");
  AddSolidPlaceholder(b, backgrounds);
  g = b.Add(backgrounds, "a:gradFill", {{"rotWithShape", "1"}});
  AddGradient(b, g, {{"0", "40000", nullptr, "350000"}, {"40000", "45000", "99000", "350000"},
                     {"100000", nullptr, "20000", "255000"}});
  // The four values are insets from the shape's edges. Left and right meet at 50 %; the top at -80
  // % and the bottom at 100 - 180 = -80 % meet too, so the gradient's focus is a point above the
  // shape.
  b.Add(b.Add(g, "a:path", {{"path", "circle"}}), "a:fillToRect",
        {{"l", "50000"}, {"t", "-80000"}, {"r", "50000"}, {"b", "180000"}});
  g = b.Add(backgrounds, "a:gradFill", {{"rotWithShape", "1"}});
  AddGradient(b, g, {{"0", "8000", nullptr, "300000"}, {"100000", nullptr, "30000", "200000"}});
  // Here all four insets meet at 50 %, the middle of the shape.
  b.Add(b.Add(g, "a:path", {{"path", "circle"}}), "a:fillToRect",
        {{"l", "50000"}, {"t", "50000"}, {"r", "50000"}, {"b", "50000"}});

  b.Add(theme, "a:objectDefaults");
  return b.ok ? 1 : 0;
}
