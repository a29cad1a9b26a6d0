// Reading numbers from the dialogs' edit fields, as the C library reads
// them: leading blanks, an optional sign, then digits (or a fraction); what
// follows is ignored and a text without a number reads as 0.
#pragma once
#include <string>

int ReadDecimalInt(const std::string& text);
double ReadDecimalFraction(const std::string& text);
int ClampInt(int value, int low, int high);
double ClampDouble(double value, double low, double high);

// The new position of a scroll bar or slider after a scroll event
// (line and page steps, or the thumb position), clamped to
// low .. high - page + 1.
enum ScrollCode { SCROLL_LINE_LEFT, SCROLL_LINE_RIGHT, SCROLL_PAGE_LEFT, SCROLL_PAGE_RIGHT, SCROLL_THUMB, SCROLL_OTHER };
int ScrollPosition(int current, ScrollCode code, int thumb, int low, int high, int page);
