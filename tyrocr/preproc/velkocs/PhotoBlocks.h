// PhotoBlocks: the blocks of a grey page that lie in a photograph. A block
// of print holds two tones, ink and its ground, with few levels between
// them (the edges of the strokes); a block of a photograph holds a spread
// of tones. Where blocks of spread tones crowd, the area is a photograph,
// and its own block thresholds would turn its texture into fine strokes
// that read as type.
#pragma once
#include <vector>

#include "platform/export.h"
#include "velko/image/TYRImageDesc.h"

// One flag a block (blocksX x blocksY, row by row) of the one-byte channel
// from `offset` on: whether it lies in a photograph. textured holds a flag a
// block for the blocks whose own two classes are apart (their threshold
// in thresholds).
DLL_EXPORT std::vector<unsigned char> FindPhotoBlocks(const tagTYR_IMAGE& channel, int offset, int blockSize, int blocksX,
                                           int blocksY, const std::vector<unsigned char>& textured,
                                           const unsigned char* thresholds);

// One threshold for the photograph blocks' pixels, between the photograph's
// dark and light tones (a pixel below it is ink); 0 when there is none.
DLL_EXPORT int PhotoThreshold(const tagTYR_IMAGE& channel, int offset, int blockSize, int blocksX, int blocksY,
                              const std::vector<unsigned char>& photo);
