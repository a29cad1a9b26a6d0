// T.4/T.6 code tables and their decoding trees.
#include "fax_tables.h"
#include <cstring>
#include <vector>

namespace wjimage::fax {
namespace {
// One table row: the code is spelled as text, first transmitted bit first, and run holds the run
// length, or the Mode number in kModeEntries.
struct Entry {
  int run;
  const char* bits;
};

// The constructor loads this table and kBlackTerm with a literal count of 64, so each must keep
// exactly one row for every run from 0 to 63.
const Entry kWhiteTerm[] = {
    {0, "00110101"},  {1, "000111"},    {2, "0111"},      {3, "1000"},      {4, "1011"},      {5, "1100"},
    {6, "1110"},      {7, "1111"},      {8, "10011"},     {9, "10100"},     {10, "00111"},    {11, "01000"},
    {12, "001000"},   {13, "000011"},   {14, "110100"},   {15, "110101"},   {16, "101010"},   {17, "101011"},
    {18, "0100111"},  {19, "0001100"},  {20, "0001000"},  {21, "0010111"},  {22, "0000011"},  {23, "0000100"},
    {24, "0101000"},  {25, "0101011"},  {26, "0010011"},  {27, "0100100"},  {28, "0011000"},  {29, "00000010"},
    {30, "00000011"}, {31, "00011010"}, {32, "00011011"}, {33, "00010010"}, {34, "00010011"}, {35, "00010100"},
    {36, "00010101"}, {37, "00010110"}, {38, "00010111"}, {39, "00101000"}, {40, "00101001"}, {41, "00101010"},
    {42, "00101011"}, {43, "00101100"}, {44, "00101101"}, {45, "00000100"}, {46, "00000101"}, {47, "00001010"},
    {48, "00001011"}, {49, "01010010"}, {50, "01010011"}, {51, "01010100"}, {52, "01010101"}, {53, "00100100"},
    {54, "00100101"}, {55, "01011000"}, {56, "01011001"}, {57, "01011010"}, {58, "01011011"}, {59, "01001010"},
    {60, "01001011"}, {61, "00110010"}, {62, "00110011"}, {63, "00110100"},
};
const Entry kWhiteMakeup[] = {
    {64, "11011"},       {128, "10010"},      {192, "010111"},     {256, "0110111"},    {320, "00110110"},
    {384, "00110111"},   {448, "01100100"},   {512, "01100101"},   {576, "01101000"},   {640, "01100111"},
    {704, "011001100"},  {768, "011001101"},  {832, "011010010"},  {896, "011010011"},  {960, "011010100"},
    {1024, "011010101"}, {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"},
    {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"}, {1600, "010011010"},
    {1664, "011000"},    {1728, "010011011"},
};
const Entry kBlackTerm[] = {
    {0, "0000110111"},    {1, "010"},           {2, "11"},            {3, "10"},            {4, "011"},
    {5, "0011"},          {6, "0010"},          {7, "00011"},         {8, "000101"},        {9, "000100"},
    {10, "0000100"},      {11, "0000101"},      {12, "0000111"},      {13, "00000100"},     {14, "00000111"},
    {15, "000011000"},    {16, "0000010111"},   {17, "0000011000"},   {18, "0000001000"},   {19, "00001100111"},
    {20, "00001101000"},  {21, "00001101100"},  {22, "00000110111"},  {23, "00000101000"},  {24, "00000010111"},
    {25, "00000011000"},  {26, "000011001010"}, {27, "000011001011"}, {28, "000011001100"}, {29, "000011001101"},
    {30, "000001101000"}, {31, "000001101001"}, {32, "000001101010"}, {33, "000001101011"}, {34, "000011010010"},
    {35, "000011010011"}, {36, "000011010100"}, {37, "000011010101"}, {38, "000011010110"}, {39, "000011010111"},
    {40, "000001101100"}, {41, "000001101101"}, {42, "000011011010"}, {43, "000011011011"}, {44, "000001010100"},
    {45, "000001010101"}, {46, "000001010110"}, {47, "000001010111"}, {48, "000001100100"}, {49, "000001100101"},
    {50, "000001010010"}, {51, "000001010011"}, {52, "000000100100"}, {53, "000000110111"}, {54, "000000111000"},
    {55, "000000100111"}, {56, "000000101000"}, {57, "000001011000"}, {58, "000001011001"}, {59, "000000101011"},
    {60, "000000101100"}, {61, "000001011010"}, {62, "000001100110"}, {63, "000001100111"},
};
const Entry kBlackMakeup[] = {
    {64, "0000001111"},      {128, "000011001000"},   {192, "000011001001"},   {256, "000001011011"},
    {320, "000000110011"},   {384, "000000110100"},   {448, "000000110101"},   {512, "0000001101100"},
    {576, "0000001101101"},  {640, "0000001001010"},  {704, "0000001001011"},  {768, "0000001001100"},
    {832, "0000001001101"},  {896, "0000001110010"},  {960, "0000001110011"},  {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"}, {1280, "0000001010010"},
    {1344, "0000001010011"}, {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
};
// Loaded for both colours, so these rows must not share a prefix with any white or black code.
const Entry kExtendedMakeup[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};
const Entry kModeEntries[] = {
    {kPass, "0001"},      {kHorizontal, "001"}, {kV0, "1"},          {kVR1, "011"},       {kVR2, "000011"},
    {kVR3, "0000011"},    {kVL1, "010"},        {kVL2, "000010"},    {kVL3, "0000010"},
};

// Turns the text into a right-aligned value and a length. The length is essential because leading
// zeros count: "0111" gives bits 7 and length 4, while "000111" gives bits 7 and length 6.
Code ToCode(const char* bits) {
  Code c{0, 0};
  for (const char* p = bits; *p; ++p) {
    c.bits = static_cast<uint16_t>((c.bits << 1) | (*p == '1'));
    ++c.length;
  }
  return c;
}

struct Tables {
  // The largest run, 2560, lands in slot 63 + 40 = 103, within the 105 entries.
  Code white[41 + 64], black[41 + 64];  // index: run < 64 -> run, else 63 + run / 64
  Code modes[kModeCount];
  // Both arrays are indexed by the Tree enum, so its values must stay 0 to 2.
  std::vector<Node> trees[3];
  std::vector<int32_t> lookup[3];

  // Writes the code into every table entry whose leading bits match it, so a decoder can index
  // with 13 bits without knowing the length first. White run 2, "0111", leaves 9 spare bits:
  // entries 3584 to 4095 all become (2 << 4) | 4 = 36.
  static void AddLookup(std::vector<int32_t>& table, const char* bits, int value) {
    Code c = ToCode(bits);
    // Must not go negative: a code longer than kLookupBits would not fit the table. The length
    // must also stay below 16 to fit the low four bits of an entry.
    int spare = kLookupBits - c.length;
    uint32_t first = uint32_t{c.bits} << spare;
    for (uint32_t k = 0; k < (1u << spare); ++k) table[first + k] = (value << 4) | c.length;
  }

  // Walks from the root along the code's bits, making the nodes that are missing, and puts the
  // value on the last one. Codes with a common beginning share those nodes.
  static void Add(std::vector<Node>& tree, const char* bits, int value) {
    // Node 0 is the root and must already exist.
    int n = 0;
    for (const char* p = bits; *p; ++p) {
      int b = *p == '1';
      if (tree[n].child[b] < 0) {
        // The index is taken before push_back, when size() is still the position the new node will
        // get. Links are indices because growing the vector moves its nodes.
        tree[n].child[b] = static_cast<int32_t>(tree.size());
        tree.push_back(Node{{-1, -1}, kNone});
      }
      n = tree[n].child[b];
    }
    tree[n].value = value;
  }
  // Maps 63 to 63, 64 to 64 and 128 to 65. A run above 63 must be a multiple of 64: 100 would also
  // give slot 64, the code for 64.
  static int Slot(int run) { return run < 64 ? run : 63 + run / 64; }

  Tables() {
    // Roots and empty lookup entries come first, since Add starts at node 0 and AddLookup writes
    // by index without growing the table.
    for (auto& t : trees) t.push_back(Node{{-1, -1}, kNone});
    for (auto& l : lookup) l.assign(size_t{1} << kLookupBits, -1);
    // Enters each row three times, for encoding, tree decoding and direct lookup, so the three
    // views cannot disagree.
    auto fill = [&](int colour, Code* codes, const Entry* e, size_t n) {
      for (size_t i = 0; i < n; ++i) {
        codes[Slot(e[i].run)] = ToCode(e[i].bits);
        Add(trees[colour], e[i].bits, e[i].run);
        AddLookup(lookup[colour], e[i].bits, e[i].run);
      }
    };
    fill(kWhite, white, kWhiteTerm, 64);
    fill(kWhite, white, kWhiteMakeup, sizeof kWhiteMakeup / sizeof kWhiteMakeup[0]);
    fill(kWhite, white, kExtendedMakeup, sizeof kExtendedMakeup / sizeof kExtendedMakeup[0]);
    fill(kBlack, black, kBlackTerm, 64);
    fill(kBlack, black, kBlackMakeup, sizeof kBlackMakeup / sizeof kBlackMakeup[0]);
    fill(kBlack, black, kExtendedMakeup, sizeof kExtendedMakeup / sizeof kExtendedMakeup[0]);
    for (const Entry& e : kModeEntries) {
      modes[e.run] = ToCode(e.bits);
      Add(trees[fax::kModes], e.bits, e.run);
      AddLookup(lookup[fax::kModes], e.bits, e.run);
    }
  }
};

// Built on the first call; C++ makes concurrent first calls wait for the one building it.
const Tables& TheTables() {
  static const Tables t;
  return t;
}
}  // namespace

// Gives one code per call, so the caller splits a run: 200 white pixels take the make-up code for
// 192 and then the terminating code for 8.
Code RunCode(bool black, int run) {
  const Tables& t = TheTables();
  return (black ? t.black : t.white)[Tables::Slot(run)];
}

Code ModeCode(Mode mode) { return TheTables().modes[mode]; }

// The walk starts at element 0. The pointer stays valid because the vectors never change after
// construction.
const Node* TreeNodes(Tree tree) { return TheTables().trees[tree].data(); }

const int32_t* LookupTable(Tree tree) { return TheTables().lookup[tree].data(); }

}  // namespace wjimage::fax
