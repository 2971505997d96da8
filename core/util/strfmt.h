#pragma once
// printf-style text building: every user-visible text is made from its printf format through here, so a
// format like "%2.2f" means exactly what it says.
#include <cstdarg>
#include <string>
#include <string_view>

namespace qv {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, va_list args);
// Appends to out instead of returning a new string (no allocation when out has room).
void AppendFormat(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Whether `s` ends in `suffix`, ASCII letters compared without case: the extensions and unit suffixes users
// type (NAME.PLC, 5MS).
bool EndsWithNoCase(std::string_view s, std::string_view suffix);

}  // namespace qv
