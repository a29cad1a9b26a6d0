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

// A file that keeps every record and table of `shipped` (a dictionary
// without worn alternates) and takes the worn alternates of `fresh` (one
// written above for the same class set): a new recipe for the alternates
// leaves the clean models, and so every clean reading, as they were.
// Throws std::runtime_error when the two do not hold the same classes.
std::vector<uint8_t> AddAlternatesOnto(const std::vector<uint8_t>& shipped, const std::vector<uint8_t>& fresh);

// `shipped` with the kanji records of `fresh` (written for the same
// classes): a new recipe for the kanji leaves every other record (kana,
// signs, digits, Latin letters, vertical variants, worn alternates) and
// the tables as they were, and so the readings of the marks, the kana and
// worn print that the engine's rules were made on. Throws
// std::runtime_error when the two do not hold the same classes.
std::vector<uint8_t> KanjiOnto(const std::vector<uint8_t>& shipped, const std::vector<uint8_t>& fresh);

// The median norm weight (the scale of the distance) of a dictionary's
// classes; throws std::runtime_error for a file too short for its records.
double TypicalScale(const std::vector<uint8_t>& dic);

}  // namespace dicgen
