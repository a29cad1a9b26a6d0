// The library's 16-bit class flags and the engine's class mask.
#pragma once
#include <cstdint>

namespace ocrgate {

constexpr uint16_t kKeepUserChars = 0x4000;

// The low 16 bits of a class argument; 0 stands for all (0xFFFF).
uint16_t ClassFlags(uint32_t argument);
// The engine mask of normalised flags (bit 0x4000 selects no class).
unsigned EngineClassMask(uint16_t flags);

}  // namespace ocrgate
