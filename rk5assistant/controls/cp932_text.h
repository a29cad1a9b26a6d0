// Code page 932 bytes (the settings files' texts) to and from the widgets'
// QString.
#pragma once
#include <QString>
#include <string>
#include <string_view>

QString FromCp932(std::string_view bytes);
// Characters without a code become '?'.
std::string ToCp932(const QString& text);
