// Namespace names and relationship types of the presentation parts, and
// the shape-tree header that slides, layouts and the master share.
#pragma once

class CZqOOXMLElement;

inline constexpr const char* kPptNsDrawing = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* kPptNsRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kPptNsPresentation = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr const char* kPptTableUri = "http://schemas.openxmlformats.org/drawingml/2006/table";
inline constexpr const char* kPptRelSlideMaster =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster";
inline constexpr const char* kPptRelSlideLayout =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout";
inline constexpr const char* kPptRelSlide = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide";
inline constexpr const char* kPptRelTheme = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
inline constexpr const char* kPptRelImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// p:nvGrpSpPr (p:cNvPr id="1" name="", p:cNvGrpSpPr, p:nvPr) and
// p:grpSpPr; 1, or 0 when an element cannot be made.
int AddGroupHeader(CZqOOXMLElement* spTree);
