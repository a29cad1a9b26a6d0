// A slide part: the shape tree with one writer per kind of shape. Running
// numbers count per slide (text boxes, pictures, lines with filled
// rectangles, tables with groups) and give the ids 3000, 6000, 9000 and
// 12000 upwards and the names with the number plus one.
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "zqooxml/ooxml_object.h"
#include "zqooxml/ooxml_values.h"
#include "zqpptx/pptx_namespaces.h"
#include "zqpptx/pptx_shapes.h"

namespace {

// Builds the XML tree of one slide in memory and writes it out at the end. Save makes the root and
// the group header, then hands each shape to the writer for its kind, which adds elements through
// small shared helpers. The writers return a code: 0 goes on, another value ends the loop, and
// then no part is saved. One Counters object serves the slide and its groups, which keeps ids and
// names apart across both. Elements are added in the order the schema asks for, so the sequence of
// ADD lines matters.
constexpr int kOk = 0, kNoElement = 1, kNoImage = 6, kEmptyLine = 7;

// The first three id ranges are 3000 wide, so ids stay apart while a slide has no more than 3000
// text boxes, pictures, or lines with rectangles.
struct Counters {
  int textBoxes = 0, pictures = 0, lines = 0, frames = 0;
};

// An element or a code-1 failure; every writer checks with this.
#define ADD(var, parent, name)                        \
  CZqOOXMLElement* var = (parent)->AddChild(name);    \
  if (var == nullptr) return kNoElement

// The format must take exactly one int; a result over 39 characters would be cut, which the labels
// here stay well below.
std::string Format(const char* format, int n) {
  char text[40];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// Hands back the outer element, not p:cNvPr, because the caller still has to append the properties
// of its own kind and p:nvPr behind it.
int AddNonVisual(CZqOOXMLElement* parent, const char* name, int id, const std::string& label, CZqOOXMLElement** pr) {
  ADD(nv, parent, name);
  ADD(c, nv, "p:cNvPr");
  c->SetAttribute("id", id);
  c->SetAttribute("name", label.c_str());
  *pr = nv;
  return kOk;
}

// The name varies since shapes use a:xfrm and a graphic frame p:xfrm. Corners become offset and
// size: (100,200,400,260) gives x 100, y 200, cx 300, cy 60.
int AddTransform(CZqOOXMLElement* parent, const char* name, const CRect& r) {
  ADD(xfrm, parent, name);
  ADD(off, xfrm, "a:off");
  off->SetAttribute("x", static_cast<int>(r.left));
  off->SetAttribute("y", static_cast<int>(r.top));
  ADD(ext, xfrm, "a:ext");
  ext->SetAttribute("cx", static_cast<int>(r.right - r.left));
  ext->SetAttribute("cy", static_cast<int>(r.bottom - r.top));
  return kOk;
}

int AddRectGeometry(CZqOOXMLElement* spPr, const char* preset) {
  ADD(geom, spPr, "a:prstGeom");
  geom->SetAttribute("prst", preset);
  ADD(av, geom, "a:avLst");
  return kOk;
}

// p:sp of a line or rectangle: locked shape type, placed, with the preset
// geometry; hands back the shape and its p:spPr.
int AddLockedShape(CZqOOXMLElement* parent, const std::string& label, int id, const CRect& r, const char* preset,
                   CZqOOXMLElement** shape, CZqOOXMLElement** properties) {
  ADD(sp, parent, "p:sp");
  CZqOOXMLElement* nv;
  if (int e = AddNonVisual(sp, "p:nvSpPr", id, label, &nv)) return e;
  ADD(cNvSpPr, nv, "p:cNvSpPr");
  ADD(locks, cNvSpPr, "a:spLocks");
  locks->SetAttribute("noChangeShapeType", "1");
  ADD(nvPr, nv, "p:nvPr");
  ADD(spPr, sp, "p:spPr");
  if (int e = AddTransform(spPr, "a:xfrm", r)) return e;
  if (int e = AddRectGeometry(spPr, preset)) return e;
  *shape = sp;
  *properties = spPr;
  return kOk;
}

// a:ln w="9525" without fill, with a mitre join and both ends.
int AddHiddenOutline(CZqOOXMLElement* spPr) {
  ADD(ln, spPr, "a:ln");
  ln->SetAttribute("w", 9525);
  ADD(noFill, ln, "a:noFill");
  ADD(miter, ln, "a:miter");
  miter->SetAttribute("lim", 800000);
  ADD(head, ln, "a:headEnd");
  ADD(tail, ln, "a:tailEnd");
  return kOk;
}

// An empty text body of a line or rectangle, its body properties given.
int AddEmptyBody(CZqOOXMLElement* sp, CZqOOXMLElement** bodyPr) {
  // The body properties go back to the caller, as lines and rectangles set different attributes on
  // them.
  ADD(body, sp, "p:txBody");
  ADD(pr, body, "a:bodyPr");
  ADD(lst, body, "a:lstStyle");
  ADD(p, body, "a:p");
  ADD(end, p, "a:endParaRPr");
  end->SetAttribute("lang", "ja-JP");
  end->SetAttribute("altLang", "en-US");
  *bodyPr = pr;
  return kOk;
}

// The paragraphs and runs of a string: one paragraph per line, the first
// one even when it is empty (a string that begins with a line break starts
// with an empty paragraph), and at least one. hAlign applies in text boxes
// only (a cell passes -1), as does the smallest size of 1 point.
int AddParagraphs(CZqOOXMLElement* body, CZqOOXMLPowerPointString& text, int hAlign, bool textBox) {
  // run, t, runText and runFont describe the run being filled; a null run means that the next
  // character must open one.
  CZqOOXMLElement* run = nullptr;
  CZqOOXMLPowerPointFont runFont;
  std::string runText;
  CZqOOXMLElement* t = nullptr;
  CZqOOXMLElement* para = nullptr;
  int k = 0;
  // ADD inside this lambda returns from the lambda only, so both calls must pass its code on.
  auto openParagraph = [&]() {
    CZqOOXMLElement* p = para = body->AddChild("a:p");
    if (p == nullptr) return kNoElement;
    // Ends the run of the paragraph before; without this, text after a line break in the same font
    // would land in the old paragraph.
    run = nullptr;
    CZqOOXMLElement* pPr = nullptr;
    if (hAlign == HALIGN_CENTER || hAlign == HALIGN_RIGHT) {
      ADD(made, p, "a:pPr");
      made->SetAttribute("algn", hAlign == HALIGN_CENTER ? "ctr" : "r");
      pPr = made;
    }
    // k counts paragraphs, empty ones included, and so matches the index given to SetLineSpace.
    // Zero means no spacing and writes nothing.
    const int spacing = text.GetLineSpaceHundredths(k++);
    if (spacing > 0) {
      // Reuses the a:pPr made for the alignment, since a paragraph may have only one.
      if (pPr == nullptr) {
        ADD(made, p, "a:pPr");
        pPr = made;
      }
      ADD(lnSpc, pPr, "a:lnSpc");
      ADD(pts, lnSpc, "a:spcPts");
      pts->SetAttribute("val", spacing);
    }
    return kOk;
  };
  if (int e = openParagraph()) return e;
  for (int i = 0; i < text.GetLength(); ++i) {
    CZqOOXMLPowerPointChar ch = text.GetAt(i);
    if (ch.IsReturn()) {
      if (int e = openParagraph()) return e;
      continue;
    }
    CZqOOXMLPowerPointFont font = ch.GetFont();
    // A run goes on as long as the font stays equal: three characters in fonts A, A, B give two
    // runs, the first with two characters.
    if (run == nullptr || !font.Equals(runFont)) {
      run = para->AddChild("a:r");
      if (run == nullptr) return kNoElement;
      runFont = font;
      runText.clear();
      ADD(rPr, run, "a:rPr");
      rPr->SetAttribute("lang", "ja-JP");
      rPr->SetAttribute("altLang", "en-US");
      float size = font.GetFontSize();
      if (textBox && size < 1.0f) size = 1.0f;
      // sz is in hundredths of a point, rounded: 10.5 gives 1050. A size of 0.5 gives 100 in a
      // text box but 50 in a cell.
      rPr->SetAttribute("sz", static_cast<int>(std::lround(size * 100.0)));
      if (font.IsBold()) rPr->SetAttribute("b", "1");
      if (font.IsItalic()) rPr->SetAttribute("i", "1");
      if (font.IsUnderline()) rPr->SetAttribute("u", "sng");
      ADD(fill, rPr, "a:solidFill");
      ADD(clr, fill, "a:srgbClr");
      clr->SetAttribute("val", OOXMLColorHex(font.GetFontColor()).c_str());
      ADD(latin, rPr, "a:latin");
      latin->SetAttribute("typeface", font.GetFontNameE());
      ADD(ea, rPr, "a:ea");
      ea->SetAttribute("typeface", font.GetFontName());
      t = run->AddChild("a:t");
      if (t == nullptr) return kNoElement;
    }
    runText += ch.GetCharS().str();
    // The whole text of the run so far is set again for each character, so this relies on SetText
    // replacing what it set before.
    t->SetText(runText.c_str());
  }
  return kOk;
}

// The rectangle is passed in rather than read from the box, because inside a group it is already
// moved to the group's origin. n counts from zero, so the first box gets id 3000 and the name Text
// Box 1.
int WriteTextBox(CZqOOXMLElement* parent, CZqOOXMLPowerPointTextBox* box, int n, const CRect& r) {
  ADD(sp, parent, "p:sp");
  CZqOOXMLElement* nv;
  if (int e = AddNonVisual(sp, "p:nvSpPr", 3000 + n, Format("Text Box %d", n + 1), &nv)) return e;
  ADD(cNvSpPr, nv, "p:cNvSpPr");
  cNvSpPr->SetAttribute("txBox", "1");
  ADD(nvPr, nv, "p:nvPr");
  ADD(spPr, sp, "p:spPr");
  if (int e = AddTransform(spPr, "a:xfrm", r)) return e;
  if (int e = AddRectGeometry(spPr, "rect")) return e;
  ADD(noFill, spPr, "a:noFill");
  if (int e = AddHiddenOutline(spPr)) return e;
  ADD(effects, spPr, "a:effectLst");
  ADD(body, sp, "p:txBody");
  ADD(bodyPr, body, "a:bodyPr");
  // Wrapping, horizontal text and top alignment are the defaults of a:bodyPr, so just the other
  // choices are written.
  if (!box->IsWrap()) bodyPr->SetAttribute("wrap", "none");
  bodyPr->SetAttribute("lIns", static_cast<int>(box->GetMarginLeft()));
  bodyPr->SetAttribute("tIns", static_cast<int>(box->GetMarginTop()));
  bodyPr->SetAttribute("rIns", static_cast<int>(box->GetMarginRight()));
  bodyPr->SetAttribute("bIns", static_cast<int>(box->GetMarginBottom()));
  if (box->GetTextBoxDirection() == TEXTBOX_VERTICAL) bodyPr->SetAttribute("vert", "eaVert");
  if (box->GetVAlign() == VALIGN_MIDDLE) bodyPr->SetAttribute("anchor", "ctr");
  if (box->GetVAlign() == VALIGN_BOTTOM) bodyPr->SetAttribute("anchor", "b");
  ADD(lst, body, "a:lstStyle");
  CZqOOXMLPowerPointString text = box->GetText();
  return AddParagraphs(body, text, box->GetHAlign(), true);
}

int WritePicture(CZqOOXMLElement* parent, CZqOOXMLPowerPointImage* image, int n, const CRect& r) {
  // Checked before the first element is added, so a missing file leaves no half-made p:pic; the
  // code then makes Save fail with error 6.
  if (::access(image->GetImageFilePath(), F_OK) != 0) return kNoImage;
  ADD(pic, parent, "p:pic");
  CZqOOXMLElement* nv;
  if (int e = AddNonVisual(pic, "p:nvPicPr", 6000 + n, Format("Picture %d", n + 1), &nv)) return e;
  // Child 0 is the p:cNvPr that AddNonVisual added first.
  nv->GetChild(0)->SetAttribute("descr", "table");
  ADD(cNvPicPr, nv, "p:cNvPicPr");
  ADD(locks, cNvPicPr, "a:picLocks");
  locks->SetAttribute("noChangeAspect", "1");
  locks->SetAttribute("noChangeArrowheads", "1");
  ADD(nvPr, nv, "p:nvPr");
  ADD(blipFill, pic, "p:blipFill");
  ADD(blip, blipFill, "a:blip");
  // The id must match the slide's relationships: the first picture uses rId2, the second rId3,
  // with pictures in groups counted in the order they are reached.
  blip->SetAttribute("r:embed", Format("rId%d", n + 2).c_str());
  ADD(src, blipFill, "a:srcRect");
  ADD(stretch, blipFill, "a:stretch");
  ADD(fillRect, stretch, "a:fillRect");
  ADD(spPr, pic, "p:spPr");
  if (int e = AddTransform(spPr, "a:xfrm", r)) return e;
  if (int e = AddRectGeometry(spPr, "rect")) return e;
  ADD(noFill, spPr, "a:noFill");
  return kOk;
}

int WriteLine(CZqOOXMLElement* parent, CZqOOXMLPowerPointLine* line, int n, const CRect& r) {
  // One extent may be zero, as in a horizontal or vertical line; the line is refused with code 7
  // when neither is positive.
  if (r.right - r.left <= 0 && r.bottom - r.top <= 0) return kEmptyLine;
  CZqOOXMLElement *sp, *spPr;
  if (int e = AddLockedShape(parent, Format("Line %d", n + 1), 9000 + n, r, "line", &sp, &spPr)) return e;
  ADD(noFill, spPr, "a:noFill");
  ADD(ln, spPr, "a:ln");
  ln->SetAttribute("w", static_cast<int>(line->GetWidth()));
  if (line->GetType() == PPT_LINE_DOUBLE) {
    ln->SetAttribute("cap", "sq");
    ln->SetAttribute("cmpd", "dbl");
  }
  ADD(fill, ln, "a:solidFill");
  ADD(clr, fill, "a:srgbClr");
  clr->SetAttribute("val", OOXMLColorHex(line->GetColor()).c_str());
  ADD(round, ln, "a:round");
  ADD(head, ln, "a:headEnd");
  ADD(tail, ln, "a:tailEnd");
  CZqOOXMLElement* bodyPr;
  if (int e = AddEmptyBody(sp, &bodyPr)) return e;
  bodyPr->SetAttribute("vert", "eaVert");
  for (const char* inset : {"lIns", "tIns", "rIns", "bIns"}) bodyPr->SetAttribute(inset, 0);
  return kOk;
}

int WriteFillRect(CZqOOXMLElement* parent, CZqOOXMLPowerPointFillRect* rect, int n, const CRect& r) {
  CZqOOXMLElement *sp, *spPr;
  if (int e = AddLockedShape(parent, Format("Rectangle %d", n + 1), 9000 + n, r, "rect", &sp, &spPr)) return e;
  ADD(fill, spPr, "a:solidFill");
  ADD(clr, fill, "a:srgbClr");
  clr->SetAttribute("val", OOXMLColorHex(rect->GetColor()).c_str());
  if (int e = AddHiddenOutline(spPr)) return e;
  CZqOOXMLElement* bodyPr;
  if (int e = AddEmptyBody(sp, &bodyPr)) return e;
  bodyPr->SetAttribute("wrap", "none");
  bodyPr->SetAttribute("anchor", "ctr");
  return kOk;
}

int WriteTable(CZqOOXMLElement* parent, CZqOOXMLPowerPointTable* table, int n) {
  ADD(frame, parent, "p:graphicFrame");
  CZqOOXMLElement* nv;
  if (int e = AddNonVisual(frame, "p:nvGraphicFramePr", 12000 + n, Format("Group %d", n + 1), &nv)) return e;
  ADD(cNv, nv, "p:cNvGraphicFramePr");
  ADD(locks, cNv, "a:graphicFrameLocks");
  locks->SetAttribute("noGrp", "1");
  ADD(nvPr, nv, "p:nvPr");
  // The frame size is summed from columns and rows, and the table's own rectangle supplies just
  // left and top: widths 100 and 200 with heights 40 and 40 give a frame of 300 by 80.
  long width = 0, height = 0;
  for (int c = 0; c < table->GetColumns(); ++c) width += table->GetColumnWidth(c);
  for (int r = 0; r < table->GetRows(); ++r) height += table->GetRowHeight(r);
  const CRect at = table->GetRect();
  if (int e = AddTransform(frame, "p:xfrm", CRect(at.left, at.top, at.left + width, at.top + height))) return e;
  ADD(graphic, frame, "a:graphic");
  ADD(data, graphic, "a:graphicData");
  data->SetAttribute("uri", kPptTableUri);
  ADD(tbl, data, "a:tbl");
  ADD(tblPr, tbl, "a:tblPr");
  ADD(grid, tbl, "a:tblGrid");
  // The grid has to list the columns before the first row, as rows carry heights but no widths.
  for (int c = 0; c < table->GetColumns(); ++c) {
    ADD(col, grid, "a:gridCol");
    col->SetAttribute("w", static_cast<int>(table->GetColumnWidth(c)));
  }
  for (int r = 0; r < table->GetRows(); ++r) {
    ADD(tr, tbl, "a:tr");
    tr->SetAttribute("h", static_cast<int>(table->GetRowHeight(r)));
    for (int c = 0; c < table->GetColumns(); ++c) {
      CZqOOXMLPowerPointCell* cell = table->GetCell(c, r);
      if (cell == nullptr) return kOk;  // what was written stays
      ADD(tc, tr, "a:tc");
      ADD(body, tc, "a:txBody");
      ADD(bodyPr, body, "a:bodyPr");
      ADD(lst, body, "a:lstStyle");
      CZqOOXMLPowerPointString text = cell->GetText();
      if (int e = AddParagraphs(body, text, -1, false)) return e;
    }
  }
  return kOk;
}

// The top left corner of by becomes the origin and the size is unchanged: (150,70,200,90) moved by
// (100,50,400,250) gives (50,20,100,40).
CRect Moved(const CRect& r, const CRect& by) {
  return CRect(r.left - by.left, r.top - by.top, r.right - by.left, r.bottom - by.top);
}

int WriteGroup(CZqOOXMLElement* parent, CZqOOXMLPowerPointGroup* group, Counters* n) {
  ADD(grp, parent, "p:grpSp");
  CZqOOXMLElement* nv;
  if (int e = AddNonVisual(grp, "p:nvGrpSpPr", 12000 + n->frames, Format("Group %d", n->frames + 1), &nv)) return e;
  // Raised only here, since the id and the name above both need the old value.
  ++n->frames;
  ADD(cNv, nv, "p:cNvGrpSpPr");
  ADD(locks, cNv, "a:grpSpLocks");
  ADD(nvPr, nv, "p:nvPr");
  ADD(grpSpPr, grp, "p:grpSpPr");
  grpSpPr->SetAttribute("bwMode", "auto");
  const CRect u = group->GetRect();
  ADD(xfrm, grpSpPr, "a:xfrm");
  ADD(off, xfrm, "a:off");
  off->SetAttribute("x", static_cast<int>(u.left));
  off->SetAttribute("y", static_cast<int>(u.top));
  ADD(ext, xfrm, "a:ext");
  ext->SetAttribute("cx", static_cast<int>(u.right - u.left));
  ext->SetAttribute("cy", static_cast<int>(u.bottom - u.top));
  // The child space starts at 0,0 and is as large as the group, so children are drawn unscaled and
  // their coordinates have to be relative to the group, which Moved sees to.
  ADD(chOff, xfrm, "a:chOff");
  chOff->SetAttribute("x", 0);
  chOff->SetAttribute("y", 0);
  ADD(chExt, xfrm, "a:chExt");
  chExt->SetAttribute("cx", static_cast<int>(u.right - u.left));
  chExt->SetAttribute("cy", static_cast<int>(u.bottom - u.top));
  for (int i = 0; i < group->GetObjectCount(); ++i) {
    CZqOOXMLPowerPointObject* child = group->GetObject(i);
    const CRect r = Moved(child->GetRect(), u);
    int e = kOk;
    if (child->IsTextBox()) {
      e = WriteTextBox(grp, static_cast<CZqOOXMLPowerPointTextBox*>(child), n->textBoxes++, r);
    } else if (child->IsImage()) {
      e = WritePicture(grp, static_cast<CZqOOXMLPowerPointImage*>(child), n->pictures++, r);
    } else if (child->IsLine()) {
      e = WriteLine(grp, static_cast<CZqOOXMLPowerPointLine*>(child), n->lines++, r);
    } else if (child->IsFillRect()) {
      e = WriteFillRect(grp, static_cast<CZqOOXMLPowerPointFillRect*>(child), n->lines++, r);
    } else {
      break;  // a nested group ends the children
    }
    if (e != kOk) return e;
  }
  return kOk;
}

}  // namespace

// Answers 1 for success, unlike the writers above, whose kOk is 0. These elements have to stand
// before the first shape in p:spTree; id 1 lies below the id ranges of the shapes.
int AddGroupHeader(CZqOOXMLElement* spTree) {
  CZqOOXMLElement* nv = spTree->AddChild("p:nvGrpSpPr");
  CZqOOXMLElement* c = nv != nullptr ? nv->AddChild("p:cNvPr") : nullptr;
  if (c == nullptr) return 0;
  c->SetAttribute("id", "1");
  c->SetAttribute("name", "");
  return nv->AddChild("p:cNvGrpSpPr") != nullptr && nv->AddChild("p:nvPr") != nullptr &&
                 spTree->AddChild("p:grpSpPr") != nullptr
             ? 1
             : 0;
}

// A return of 0 has an error recorded on the slide first: the writer's own code, or 1 when the
// root, the header or the final save fails.
int CZqOOXMLPowerPointSlide::Save(const char* path) {
  CZqOOXMLObject part;
  CZqOOXMLElement* tree = nullptr;
  if (CZqOOXMLElement* sld = part.AddElement("p:sld")) {
    sld->SetAttribute("xmlns:a", kPptNsDrawing);
    sld->SetAttribute("xmlns:r", kPptNsRelationships);
    sld->SetAttribute("xmlns:p", kPptNsPresentation);
    CZqOOXMLElement* cSld = sld->AddChild("p:cSld");
    tree = cSld != nullptr ? cSld->AddChild("p:spTree") : nullptr;
  }
  int code = tree != nullptr && AddGroupHeader(tree) ? kOk : kNoElement;
  Counters n;
  // Shapes are written in list order, which is also their stacking order, the last on top. A shape
  // of none of these kinds leaves the code as it is and is passed over.
  for (int i = 0; code == kOk && i < GetObjectCount(); ++i) {
    CZqOOXMLPowerPointObject* shape = GetObject(i);
    const CRect r = shape->GetRect();
    if (shape->IsTextBox()) {
      code = WriteTextBox(tree, static_cast<CZqOOXMLPowerPointTextBox*>(shape), n.textBoxes++, r);
    } else if (shape->IsImage()) {
      code = WritePicture(tree, static_cast<CZqOOXMLPowerPointImage*>(shape), n.pictures++, r);
    } else if (shape->IsLine()) {
      code = WriteLine(tree, static_cast<CZqOOXMLPowerPointLine*>(shape), n.lines++, r);
    } else if (shape->IsTable()) {
      code = WriteTable(tree, static_cast<CZqOOXMLPowerPointTable*>(shape), n.frames++);
    } else if (shape->IsGroup()) {
      // A group takes the counters by pointer so that shapes after it go on counting where its
      // children stopped.
      code = WriteGroup(tree, static_cast<CZqOOXMLPowerPointGroup*>(shape), &n);
    }
  }
  if (code != kOk) {
    SetError(code, "slide shape", __FILE__, __LINE__);
    return 0;
  }
  if (!part.Save(path)) {
    SetError(kNoElement, "slide part", __FILE__, __LINE__);
    return 0;
  }
  return 1;
}
