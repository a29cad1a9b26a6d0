// Writes a recognition dictionary file (host byte order, version 5): the
// 64-byte header, one 880-byte record per class and per vertical-writing
// variant, then the class bits, the prototype centres, their member lists
// and member offsets, the kana cluster list and the 54 size-class lists.
#pragma once
#include <cstdint>
#include <vector>

#include "ClassSet.h"
#include "Model.h"
#include "Tables.h"

namespace dicgen {

// models: one per record (classes, then variants, then worn alternates).
std::vector<uint8_t> WriteDictionary(const ClassSet& set, const std::vector<ClassModel>& models, const Tables& t,
                                     uint16_t codePage);

}  // namespace dicgen
