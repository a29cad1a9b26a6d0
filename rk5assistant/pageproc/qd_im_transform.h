// Geometry operations of the device image library on 8- and 24-bit pages:
// rotation by any angle, clipping, margins and size matching. Each writes its
// result into the work record's view and exchanges the two records' data
// and buffer sizes; the FM forms exchange the files as well, so that the
// result is in the first record and the work record keeps the old buffer.
// Both records must be mapped over their whole pixel area.
#pragma once
#include <cstdint>

#include "device/qd_im_image.h"

// Turns the page by the angle (degrees, -180..180) around the centre
// (top-down pixel coordinates), which lands at the top-left corner of the
// result. Mode 0 takes the nearest source pixel, 1 interpolates between
// four (modes 2 and 3 as 1). Pixels from outside the page get the colour.
int32_t QdIm_RotateImage(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t mode, int32_t red, int32_t green,
                         int32_t blue, int32_t centreX, int32_t centreY, double angle);
int32_t QdIm_RotateImageFM(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t mode, int32_t red, int32_t green,
                           int32_t blue, int32_t centreX, int32_t centreY, double angle);
// Keeps the top-down rectangle left..right x top..bottom (inclusive).
int32_t QdIm_ClipImage(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);
int32_t QdIm_ClipImageFM(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t left, int32_t top, int32_t right,
                         int32_t bottom);
// Places the page at the margins of a new width x height page whose other
// bytes are the fill byte.
int32_t QdIm_GenerateMargin(QD_IM_IMAGE* image, QD_IM_IMAGE* work, uint8_t fill, int32_t newWidth,
                            int32_t newHeight, int32_t leftMargin, int32_t topMargin);
int32_t QdIm_GenerateMarginFM(QD_IM_IMAGE* image, QD_IM_IMAGE* work, uint8_t fill, int32_t newWidth,
                              int32_t newHeight, int32_t leftMargin, int32_t topMargin);
// Pads both pages to the larger width and height, each centred across the
// joining direction and pushed against the join. Without back first the
// front is on top (top and bottom) or on the left (side by side). The work
// record is mapped for the operation; each page is mapped while it is
// padded and left unmapped afterwards.
int32_t QdIm_MatchImageSizeFM(QD_IM_IMAGE* front, QD_IM_IMAGE* back, QD_IM_IMAGE* work, uint8_t fill,
                              int32_t topAndBottom, int32_t backFirst);
// Cuts a top-down rectangle (left, top, right, bottom) to the page, keeping
// it at least one pixel.
void ClampRectToImage(const QD_IM_IMAGE* image, int32_t rect[4]);
// Turns the page by quarter turns: 0 copies, 1 clockwise as the page is
// seen, 2 half a turn, 3 counter-clockwise.
int32_t QdIm_Rotate90Image(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t code);
int32_t QdIm_Rotate90ImageFM(QD_IM_IMAGE* image, QD_IM_IMAGE* work, int32_t code);
