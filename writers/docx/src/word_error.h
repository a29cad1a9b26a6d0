// How the word-processing writer records an error: each report names the
// unit that made it, the class of the object (ZqOOXMLWordDocument,
// ZqOOXMLWordPage, ...), in place of the source file that the other
// writers name.
#pragma once
#include "zqooxmlword/word_document.h"
#include "zqooxmlword/word_model.h"

inline const char* WordUnit(const CZqOOXMLWordDocument*) { return "ZqOOXMLWordDocument"; }
inline const char* WordUnit(const CZqOOXMLWordPage*) { return "ZqOOXMLWordPage"; }
inline const char* WordUnit(const CZqOOXMLWordLine*) { return "ZqOOXMLWordLine"; }
inline const char* WordUnit(const CZqOOXMLWordString*) { return "ZqOOXMLWordString"; }
inline const char* WordUnit(const CZqOOXMLWordSectionCol*) { return "ZqOOXMLWordSectionCol"; }
inline const char* WordUnit(const CZqOOXMLWordTable*) { return "ZqOOXMLWordTable"; }
inline const char* WordUnit(const CZqOOXMLWordTableCell*) { return "ZqOOXMLWordTableCell"; }

#define ZQWORD_ERROR(object, code, message) (object)->SetError((code), (message), WordUnit(object), __LINE__)
