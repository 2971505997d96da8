/*
 * Builds strings from printf formats by formatting into a 256-byte stack buffer first and, only
 * when the text is longer, formatting a second time straight into the string; also compares
 * suffixes without ASCII case.
 */
#include "core/util/strfmt.h"

#include <cstdio>

namespace qv {

namespace {
void AppendV(std::string& out, const char* fmt, va_list args) {
  char buf[256];
  va_list copy;
  // vsnprintf uses up a va_list, so the first pass works on a copy and the second pass can still
  // read args.
  va_copy(copy, args);
  int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
  va_end(copy);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buf) {
    out.append(buf, static_cast<size_t>(n));
    return;
  }
  size_t old = out.size();
  // One extra byte for the terminator vsnprintf writes; the resize after the call drops it again.
  out.resize(old + static_cast<size_t>(n) + 1);
  std::vsnprintf(out.data() + old, static_cast<size_t>(n) + 1, fmt, args);
  out.resize(old + static_cast<size_t>(n));
}
}  // namespace

std::string FormatV(const char* fmt, va_list args) {
  std::string s;
  AppendV(s, fmt, args);
  return s;
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = FormatV(fmt, args);
  va_end(args);
  return s;
}

void AppendFormat(std::string& out, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  AppendV(out, fmt, args);
  va_end(args);
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  s.remove_prefix(s.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i)
    if (lower(s[i]) != lower(suffix[i])) return false;
  return true;
}

}  // namespace qv
