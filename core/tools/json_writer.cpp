#include "core/tools/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace qv {

namespace {

// Bytes the library copies unchanged into a string: printable ASCII other than '"' and '\\'.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c <= 0x7E; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

bool IsPlain(std::string_view text) {
  for (const char c : text)
    if (!kPlain[static_cast<unsigned char>(c)]) return false;
  return true;
}

}  // namespace

void CJsonWriter::Flush() {
  out_.append(buffer_, used_);
  used_ = 0;
}

void CJsonWriter::Spill(const char* text, size_t n) {
  Flush();
  if (n > kBufferSize) {
    out_.append(text, n);
    return;
  }
  std::memcpy(buffer_, text, n);
  used_ = n;
}

void CJsonWriter::Int(int64_t v) {
  Separate();
  char buf[24];
  Put(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

void CJsonWriter::UInt(uint64_t v) {
  Separate();
  char buf[24];
  Put(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

void CJsonWriter::Double(double v) {
  Separate();
  if (!std::isfinite(v)) {
    Put("null", 4);
    return;
  }
  // The library's own shortest round-trip printer, as its serializer calls it.
  char buf[64];
  Put(buf, static_cast<size_t>(nlohmann::detail::to_chars(buf, buf + sizeof buf, v) - buf));
}

void CJsonWriter::Fixed(double v, int decimals) {
  Separate();
  if (!std::isfinite(v)) {
    Put("null", 4);
    return;
  }
  // to_chars with a precision prints what printf does, digit for digit.
  char buf[352];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec == std::errc())
    Put(buf, static_cast<size_t>(r.ptr - buf));
  else
    Put("null", 4);
}

void CJsonWriter::String(std::string_view text) {
  Separate();
  if (IsPlain(text)) {
    if (text.size() + 2 > kBufferSize) {
      Put('"');
      Put(text.data(), text.size());
      Put('"');
      return;
    }
    char* at = Room(text.size() + 2);
    *at++ = '"';
    // An empty view may hold no pointer at all, which memcpy must not be given.
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at += text.size();
    *at++ = '"';
    used_ = static_cast<size_t>(at - buffer_);
    return;
  }
  Flush();
  out_ += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace qv
