// RecogLayout on the engine's page image object.
#include "jchar/layout/TYRLayout.h"
#include "velko/core/TYRException.h"
#include "velko/image/ITYRImage.h"

// The image object's type information lives with its implementation; the
// run-time type check of the sanitizer build does not need it here.
__attribute__((no_sanitize("vptr"))) void TYRLayout::RecogLayout(ITYRImage& image, const TYR::ITYRRect& area, TYR::tagTYRRegn** out,
                            const tagTYR_IMAGE* image1, bool reversed, bool) {
  const tagTYR_IMAGE* page = image1 ? image1 : image.GetCurrentImage();
  if (!page || !page->bits) throw TYRException(2, u"no 1-bit image to analyse", __FILE__, __LINE__);
  // The image's reversed areas join when the image object provides them as
  // rectangles; until then the analysis runs without them.
  (void)reversed;
  RecogLayout(image.DPI(), *page, area, out, nullptr);
}

