#include "CharClass.h"

namespace ocrgate {

uint16_t ClassFlags(uint32_t argument) {
  const uint16_t f = static_cast<uint16_t>(argument);
  return f == 0 ? 0xFFFF : f;
}

unsigned EngineClassMask(uint16_t flags) {
  unsigned f = flags;
  // Normalise in this order: symbols of both widths go together, 0x100
  // means both 0x10 and 0x20, 0x1 means 0x800 and 0x1000, 0x2 is 0x1000.
  if (f & (0x2000 | 0x8000)) f |= 0x2000 | 0x8000;
  if (f & 0x100) f = (f & ~0x100u) | 0x30;
  if (f & 0x1) f = (f & ~0x1u) | 0x1800;
  if (f & (0x1000 | 0x2)) f = (f & ~0x2u) | 0x1000;

  struct Bit {
    unsigned flag, mask;
  };
  static constexpr Bit kBits[] = {{0x800, 0x18},    {0x1000, 0x4},     {0x2000, 0x1},     {0x8000, 0x2},
                                  {0x200, 0x100},   {0x400, 0x200},    {0x10, 0x10000},   {0x20, 0x20000}};
  unsigned mask = 0;
  for (const Bit& b : kBits)
    if (f & b.flag) mask |= b.mask;
  return mask;
}

}  // namespace ocrgate
