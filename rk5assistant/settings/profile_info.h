// One scan profile: a named set of scanner settings, stored in a section of
// the profile file under keys of the fields' names. Strings are code page
// 932 bytes. Reading the file only ever yields values inside the ranges
// noted here, so users of a record may rely on them.
#pragma once
#include <string>

// Values of Type.
inline constexpr int PROFILE_TYPE_BUILTIN = 0;   // made from the job defaults
inline constexpr int PROFILE_TYPE_USER = 1;      // a user profile
inline constexpr int PROFILE_TYPE_NOT_STORED = 2;  // a job slot's own settings, or an unnamed list entry

struct ProfileInfo {
  std::string Name;            // empty for an unnamed entry
  int Type = 0;                // 0..2, see above
  int ScanType = 0;            // 0 one side, 1 both sides, 2 both sides merged
  std::string PaperName;       // a paper size's name
  int ScanMode = 1;            // 0 bi-level, 1 greyscale, 2 full colour, 3 automatic
  int Resolution = 1;          // 0 600, 1 300, 2 200, 3 150, 4 100 dpi
  int Rotation = 0;            // 0 none, 1 right 90, 2 180, 3 left 90, 4 automatic
  int TransferMode = 1;        // 0 pause, 1 keep feeding, 2 one sheet at a time
  int SlantAdjust = 0;         // 0/1
  int ColorShiftCorrect = 0;   // 0/1
  int RemoveMoire = 0;         // 0 none, 1 speed first, 2 quality first
  int FrameCut = 0;            // 0/1
  int BlankSkip = 0;           // 0/1
  int BlankSkipValue = 1;      // 1..20
  int SlipCheck = 1;           // 0/1
  int PageJoinType = 0;        // 0 horizontal, 1 vertical
  int ResultDisp = 0;          // 0/1
  int ScanContinue = 0;        // 0/1
  int ScanContinueLaunch = 0;  // 0/1
  int ColorDensity = 4;        // 1..7
  int ColorRatio = 2;          // 1..7
  int BwThreshold = 128;       // 1..255
  int Brightness = 0;          // -127..127
  int Contrast = 0;            // -127..127
  int DropOutColor = 0;        // 0 none, 1 red, 2 green, 3 blue
  int Gamma = 0;               // 0 standard, 1 master value, 2 per channel
  double GammaMaster = 1.0;    // 0.1..5.0, as the three below
  double GammaRed = 1.0;
  double GammaGreen = 1.0;
  double GammaBlue = 1.0;
  int CutOutUnit = 0;          // unit shown and entered: 0 mm, 1 inch
  int CutOutFront = 0;         // 0/1
  int CutOutBack = 0;          // 0/1
  // Crop rectangles in hundredths of an inch from the page's top-left
  // corner, whatever CutOutUnit says; never negative.
  int CutOutFrontSx = 0, CutOutFrontSy = 0, CutOutFrontEx = 0, CutOutFrontEy = 0;
  int CutOutBackSx = 0, CutOutBackSy = 0, CutOutBackEx = 0, CutOutBackEy = 0;
  // Bookkeeping of the store, not written to the file.
  int Modified = 0;            // write at the next save
  std::string SavedName;       // the name of the last load or save; cancel restores it
  int Added = 0;               // created since the last save; cancel deletes it

  // Copying copies every field, the bookkeeping included.
  // The values of a new record again.
  void Reset();
};
