// The code tables of ITU-T T.4 and T.6: run-length codes for white and
// black runs (terminating 0-63, make-up 64-1728, the shared extended
// make-up codes 1792-2560), the two-dimensional mode codes and EOL, with a
// decoding tree for each. Built once, read-only afterwards.
#pragma once
#include <cstdint>

namespace wjimage::fax {

struct Code {
  uint16_t bits;  // code value, most significant bit first
  uint8_t length;
};

// Mode codes of two-dimensional coding.
enum Mode : int { kPass = 0, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3, kModeCount };

// Code of a run: terminating (0-63) or make-up (multiples of 64 up to 2560).
Code RunCode(bool black, int run);
Code ModeCode(Mode mode);

// Decoding trees. A node's value is a run length (>= 0), a mode number,
// or kNone for an inner node.
inline constexpr int kNone = -1;
struct Node {
  int32_t child[2];  // node index or -1
  int32_t value;
};
enum Tree { kWhite = 0, kBlack = 1, kModes = 2 };
const Node* TreeNodes(Tree tree);

// Direct lookup of the codes of a tree by their next 13 bits (most
// significant first): (value << 4) | length, or -1 when no code of at most
// 13 bits starts there (EOL, fill bits, invalid codes).
inline constexpr int kLookupBits = 13;
const int32_t* LookupTable(Tree tree);

}  // namespace wjimage::fax
