// Conversion of the recognition dictionary of the older engine generation
// (jocr1.dic, jocr2.dic, jocr3.dic, the text tables and jpost.dic of one
// folder) into the current recognition dictionary format, and of its
// post-processing dictionary into the language file. A developer tool: every
// path is given explicitly, nothing is read from or written to the current
// folder, and the output files are written only when the whole conversion
// succeeded (each replaced atomically).
#pragma once
#include <string>

namespace dicconv {

struct Paths {
  std::string oldDir;   // folder of the old files
  std::string out;      // the new recognition dictionary ("jnew.dic")
  std::string outLang;  // the new language file ("jnew_lang.dic"), code page 932 only
  std::string current;  // TranslateDic: the current recognition dictionary
};

// Statuses: 0 done; 512 an old file missing, short or inconsistent (also an
// old variant code outside 0xF040-0xF054, too many table values, a broken
// jpost.dic, an output that cannot be written); 1 no memory; 100 the member
// lists do not form 100 prototypes. TranslateDic also gives 512 when the
// current dictionary does not load.
int TranslateDic(const Paths& paths);
int TranslateDic2(const Paths& paths, unsigned codePage);

// Code page 932: an old code of the range 0x859F-0x8845 to the NEC special
// character it stands for (other codes unchanged).
unsigned MapOldCode(unsigned code);

// Thrown inside the conversion: "Classes file is not correct." (a class
// table whose length does not suit the class count).
struct ClassesError {
  const char* what;
};

}  // namespace dicconv
