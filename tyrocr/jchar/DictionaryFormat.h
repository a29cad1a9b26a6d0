// The records of a recognition dictionary file: the 64-byte file header,
// the 880-byte character record, and the header record that a loaded
// dictionary builds over them (the classifier reads it through
// Dictionary::GetDictHeader). Files keep the byte order of the machine that
// wrote them; the magic tells which.
#pragma once
#include <cstdint>

// The file header, in host order once loaded.
struct JOCR_DICT_FILEHEAD_t {
  uint16_t magic;            // 0x8559; 0x5985 when written in the other byte order
  uint16_t version;          // 5
  uint8_t reserved4[4];      // not interpreted, never converted
  uint32_t size;             // total size of the file
  uint16_t records;          // N: 880-byte records
  uint16_t param14;          // carried from the source dictionary
  uint16_t param16;          // carried from the source dictionary
  uint16_t centreLength;     // u16 values of one prototype centre
  uint16_t classes;          // M: records 0 to M-1 are the classes
  uint16_t variantCapacity;  // most records that may name a partner class
  uint16_t param24;          // carried
  uint16_t param26;          // carried
  uint16_t codePage;         // 932, 936, 949, 950, or 0
  uint8_t pad30[2];
  uint32_t classBitsOffset;     // M u32 class bits
  uint32_t centresOffset;       // prototype centres (u16)
  uint32_t membersOffset;       // prototype member list (u16 class indexes)
  uint32_t memberPosOffset;     // prototype member offsets (u16)
  uint32_t kanaClusterOffset;   // u16 class indexes ended by 0xFFFF
  uint32_t sizeListsOffset;     // 54 lists of u16 class indexes, each ended by 0xFFFF
  uint32_t postDicOffset;       // embedded post-processing dictionary, 0 for none
  uint8_t reserved60[4];
};
static_assert(sizeof(JOCR_DICT_FILEHEAD_t) == 64);

// One character record.
struct JOCR_MESH_DICT_t {
  uint8_t eigen[10][64];   // ten eigenvectors of the mesh feature
  uint8_t periMean[64];    // mean of the peripheral feature
  uint8_t meshMean[64];    // mean of the mesh feature (49 used)
  uint8_t meshSel[20];     // indexes (0 to 63) into meshMean
  uint8_t pad788[12];
  uint8_t periSel[20];     // indexes (0 to 63) into periMean
  uint8_t pad820[12];
  uint16_t weight[10];     // weights of the eigenvectors
  int32_t partner;         // the class a vertical variant stands for; negative for none;
                           // with kWornAlternate set, the class a worn alternate stands for
  uint32_t penalty;
  uint32_t condition;      // 0 to 4
  uint32_t value864;       // carried for the classifier
  uint16_t value868;       // carried for the classifier
  uint16_t code;           // UTF-16 code of the class
  uint16_t constant;       // constant term of the distance
  uint16_t meanWeight;
  uint16_t eigenWeight;
  uint8_t pad878[2];
};
static_assert(sizeof(JOCR_MESH_DICT_t) == 880);

// One vertical-writing variant: the record and the record of its partner.
struct JOCR_TY_ENTRY_t {
  int32_t index;
  const JOCR_MESH_DICT_t* record;
  const JOCR_MESH_DICT_t* partner;
};

// The header record of a loaded dictionary.
struct JOCR_DICT_HEADER_t {
  JOCR_DICT_FILEHEAD_t head;
  uint32_t flags;  // kConverted: the file came in the other byte order
  const uint8_t* file;
  const JOCR_MESH_DICT_t* records;
  JOCR_TY_ENTRY_t* variants;  // room for head.variantCapacity entries
  int32_t variantCount;       // entries filled
  uint8_t* coarseMesh;        // 32 bytes a record, 20 used
  uint8_t* coarsePeri;        // 32 bytes a record, 20 used
  int32_t protoCount;
  const uint16_t* centres;
  const uint16_t* members;
  const uint16_t* memberPos;
  const void* postDic;  // null when there is none
  // Per class (head.classes entries): the record of its worn alternate, -1
  // for none; null when the file has no alternates.
  int32_t* alternates;

  static constexpr uint32_t kConverted = 1;
};

namespace dicfile {
constexpr uint16_t kMagic = 0x8559;
constexpr uint16_t kMagicSwapped = 0x5985;
constexpr uint16_t kVersion = 5;
constexpr uint16_t kVersionSwapped = 0x0500;
constexpr uint32_t kMaxSize = 0x08000000;
constexpr uint32_t kHeadSize = 64;
constexpr uint32_t kRecordSize = 880;
constexpr int kSizeLists = 54;
constexpr uint16_t kListEnd = 0xFFFF;
// Class indexes share the code map with the shared-glyph mark.
constexpr int kSharedGlyph = 0x4000;
constexpr int kMaxClasses = 0x4000;
// A record whose partner carries this bit is a worn alternate of the class
// in the low 16 bits: a model of the class's faded print that the
// classifier reads beside the class's own record in every line, keeping
// the nearer of the two. Files without such records read as before.
constexpr int32_t kWornAlternate = 0x40000000;
}  // namespace dicfile
