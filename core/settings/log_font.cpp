/*
 * Converts a LogFont to and from its fixed little-endian byte record, and its UTF-16 face name
 * array to and from UTF-8 strings. SetFaceName decodes UTF-8 into UTF-16 units through DecodeUtf8.
 * FaceName joins surrogate pairs back together and encodes UTF-8 through AppendUtf8. FromBytes
 * takes any record of the right size, and ClampToRanges bounds its numbers afterwards.
 */
#include "core/settings/log_font.h"

#include "core/util/little_endian.h"

namespace qv {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i]; malformed input yields U+FFFD and advances by one byte.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  // The bytes at i+1 through i+extra must exist. For example, a lone E2 at the end of the string
  // yields U+FFFD.
  if (i + extra >= s.size()) {  // truncated sequence
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    // Example: the bytes C3 A9 give extra 1 and cp 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (C0 80 decodes to 0, which is below kMin[1] = 0x80), values past
  // U+10FFFF, and encoded surrogates, which UTF-16 cannot hold as themselves.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += extra + 1;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::vector<uint8_t> LogFont::ToBytes() const {
  std::vector<uint8_t> b(kSize, 0);
  WriteI32(&b[0], height);
  WriteI32(&b[4], width);
  WriteI32(&b[8], escapement);
  WriteI32(&b[12], orientation);
  WriteI32(&b[16], weight);
  b[20] = italic;
  b[21] = underline;
  b[22] = strikeOut;
  b[23] = charSet;
  b[24] = outPrecision;
  b[25] = clipPrecision;
  b[26] = quality;
  b[27] = pitchAndFamily;
  // Writes the face name as UTF-16 code units, two bytes each from offset 28, including the
  // trailing zeros.
  for (size_t k = 0; k < kFaceNameLength; ++k) WriteU16(&b[28 + 2 * k], faceName[k]);
  return b;
}

bool LogFont::FromBytes(const std::vector<uint8_t>& b) {
  // Only the size is checked. Field values are taken as stored and bounded later by ClampToRanges.
  if (b.size() != kSize) return false;
  height = ReadI32(&b[0]);
  width = ReadI32(&b[4]);
  escapement = ReadI32(&b[8]);
  orientation = ReadI32(&b[12]);
  weight = ReadI32(&b[16]);
  italic = b[20];
  underline = b[21];
  strikeOut = b[22];
  charSet = b[23];
  outPrecision = b[24];
  clipPrecision = b[25];
  quality = b[26];
  pitchAndFamily = b[27];
  for (size_t k = 0; k < kFaceNameLength; ++k) faceName[k] = ReadU16(&b[28 + 2 * k]);
  return true;
}

void LogFont::ClampToRanges() {
  static constexpr ClampedField<LogFont> kFields[] = {
      {&LogFont::height, kSizeRange},      {&LogFont::width, kWidthRange},
      {&LogFont::escapement, kAngleRange}, {&LogFont::orientation, kAngleRange},
      {&LogFont::weight, kWeightRange},
  };
  ClampFields(*this, kFields);
}

std::string LogFont::FaceName() const {
  std::string out;
  // Stops at the first zero unit, or at the end of the array when no unit is zero.
  for (size_t k = 0; k < kFaceNameLength && faceName[k] != 0; ++k) {
    const char16_t u = faceName[k];
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < kFaceNameLength && faceName[k + 1] >= 0xDC00 &&
        faceName[k + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (faceName[k + 1] - 0xDC00));
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacement);  // a lone surrogate
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

void LogFont::SetFaceName(std::string_view utf8) {
  // Cleared first so that unused slots are zero. The limits below never write the last slot, so
  // FaceName always finds a terminator.
  faceName.fill(0);
  size_t n = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, i);
    // An embedded NUL ends the name, just as it ends FaceName's scan.
    if (cp == 0) break;
    if (cp >= 0x10000) {
      // A pair that would not fit ends the name, so it is never split into a lone surrogate.
      if (n + 2 > kFaceNameLength - 1) break;
      faceName[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      faceName[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      if (n + 1 > kFaceNameLength - 1) break;
      faceName[n++] = static_cast<char16_t>(cp);
    }
  }
}

LogFont DefaultGraphFont() {
  LogFont f;
  f.height = 16;
  f.SetFaceName("Arial");
  return f;
}

}  // namespace qv
