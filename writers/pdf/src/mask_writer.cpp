#include "mask_writer.h"

#include "zq/zqpdf.h"

namespace zqpdf {

int PlaceMasks(CPdfPageWriter&, const _TYR_MONO_IMAGE_DATA*) { return ZQPDF_OK; }
int WriteMaskObjects(CPdfPageWriter&) { return ZQPDF_OK; }

}  // namespace zqpdf
