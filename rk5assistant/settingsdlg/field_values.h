// Reading numbers from the dialogs' edit fields, as the C library reads
// them: leading blanks, an optional sign, then digits (or a fraction); what
// follows is ignored and a text without a number reads as 0.
#pragma once
#include <string>

int ReadDecimalInt(const std::string& text);
double ReadDecimalFraction(const std::string& text);
int ClampInt(int value, int low, int high);
double ClampDouble(double value, double low, double high);

