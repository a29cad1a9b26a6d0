// RecogLayout on the engine's page image object.
#include <vector>

#include "jchar/layout/TYRLayout.h"
#include "velko/core/TYRException.h"
#include "velko/geometry/TYRRectList.h"
#include "velko/image/ITYRImage.h"

// image1, when given, supplies the pixels in place of the current image, but the resolution and
// the reversed rectangles still come from image, so both must share one scale and origin.
void TYRLayout::RecogLayout(ITYRImage& image, const TYR::ITYRRect& area, TYR::tagTYRRegn** out,
                            const tagTYR_IMAGE* image1, bool reversed, bool) {
  const tagTYR_IMAGE* page = image1 ? image1 : image.GetCurrentImage();
  if (!page || !page->bits) throw TYRException(2, u"no 1-bit image to analyse", __FILE__, __LINE__);
  std::vector<layout::LayRect> areas;
  const TYRRectList* list = reversed ? image.GetReversedRects() : nullptr;
  if (list)
    for (const TYRLinkRect* r = list->GetFirst(); r; r = r->GetNextRect()) {
      layout::LayRect a;
      a.Set2(r->Left(), r->Top(), r->Right(), r->Bottom());
      areas.push_back(a);
    }
  // A null pointer tells the other overload that there is no list, as distinct from an empty one.
  RecogLayout(image.DPI(), *page, area, out, list ? &areas : nullptr);
}
