/*
 * Turns edit-field text into numbers that are always finite and in range for their type, and
 * limits them to a given span.
 */
#include "settingsdlg/field_values.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "settings/settings_text.h"

int ReadDecimalInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at each digit keeps the next multiplication from overflowing, however long the text
    // is.
    if (value > std::numeric_limits<int>::max()) value = std::numeric_limits<int>::max();  // saturate
  }
  return static_cast<int>(negative ? -value : value);
}

double ReadDecimalFraction(const std::string& text) {
  const double value = ParseDecimal(text);
  // NaN would pass through ClampDouble unchanged, since both its comparisons are false.
  return std::isfinite(value) ? value : 0.0;
}

int ClampInt(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

double ClampDouble(double value, double low, double high) {
  return value < low ? low : value > high ? high : value;
}
