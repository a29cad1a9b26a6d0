// How much memory the system can still give this process without
// swapping: the kernel's estimate of available memory, lowered to what the
// memory control group limits of the process leave, where it has any.
// Cached file pages count as available, as the kernel gives them back.
#pragma once
#include <cstdint>
#include <string>

namespace wjimage {
// Bytes available; the largest value when the system says nothing.
uint64_t AvailableMemory();
// The same, read below another root folder (its "proc" and "sys").
uint64_t AvailableMemoryUnder(const std::string& root);
}  // namespace wjimage
