// How much memory the system can still give this process without
// swapping: the kernel's estimate of available memory, lowered to what is
// left under the process's memory control group limit when it has one.
#pragma once
#include <cstdint>

namespace wjimage {
// Bytes available; the largest value when the system says nothing.
uint64_t AvailableMemory();
}  // namespace wjimage
