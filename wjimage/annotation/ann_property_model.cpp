// The start values and the OK of the annotation property sheets.
#include "ann_property_model.h"
#include "wjimage/cdib.h"

// Turns an object's pen and brush into the sheet's start values and writes them back on OK, with
// width 0 standing for no pen.
AnnPropertyModel AnnPropertyModel::For(const CAnnDrawObj& o) {
  AnnPropertyModel m;
  m.rectSheet = dynamic_cast<const CAnnDrawRect*>(&o) != nullptr;
  m.width = o.m_bPen ? o.m_logpen.lopnWidth.x : 0;
  int style = o.m_logpen.lopnStyle;
  // Styles outside 0 to 2, such as PS_INSIDEFRAME, show as solid.
  m.kind = style >= 0 && style <= 2 ? style : 0;
  m.none = o.m_bBrush == 0;
  m.penColour = o.m_logpen.lopnColor;
  return m;
}

void AnnPropertyModel::Apply(CAnnDrawObj& o) const {
  o.m_bPen = width != 0;
  // Width 0 leaves the stored width and style untouched.
  if (width != 0) {
    if (rectSheet && o.m_pDocument && o.m_pDocument->IsSelected(&o)) {
      o.m_pDocument->SetAnnLineProperty(0, width, kind);
    } else {
      o.m_logpen.lopnWidth = POINT{width, width};
      if (rectSheet) o.m_logpen.lopnStyle = kind;
    }
  }
  o.m_bBrush = none ? 0 : 1;
  o.m_logpen.lopnColor = penColour;
  o.Invalidate();
}
