// Time spans and the printf-free number pieces: the text must be the very text of the printf format.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "core/pd/pd_format.h"

namespace {

// The time-span rule written directly with printf, as the reference for the fast formatter.
std::string ReferenceTimeSpan(int64_t v) {
  // Sign and magnitude are split first. Negating in unsigned arithmetic gives the magnitude even
  // for the most negative int64_t, which has no positive counterpart.
  char sign = ' ';
  uint64_t u = static_cast<uint64_t>(v);
  if (v < 0) {
    sign = '-';
    u = 0 - u;
  }
  // ns is computed modulo 2^64, so from 18446744073709552 µs on the product wraps, and every field
  // derived from it follows the wrapped count. The formatter must match this.
  const uint64_t ns = u * 1000, s = ns / 1000000000, h = s / 3600;
  const int m = static_cast<int>((s / 60) % 60), sec = static_cast<int>(s % 60);
  const int ms = static_cast<int>((ns - s * 1000000000) / 1000000),
            us = static_cast<int>((ns % 1000000) / 1000);
  char buf[96];
  // h is narrowed to int for %d, so hours beyond the int range must print as the same narrowed
  // number.
  if (h != 0) {
    std::snprintf(buf, sizeof buf, "%c%dh %2dmin %2ds %03dms %03dus", sign, static_cast<int>(h), m, sec, ms,
                  us);
  } else if (m != 0) {
    std::snprintf(buf, sizeof buf, "%c%2dmin %2ds %03dms %03dus", sign, m, sec, ms, us);
  } else {
    // Under one minute, the milliseconds and microseconds are space-padded (%3d) rather than
    // zero-padded: 1234567 µs gives "  1s 234ms 567us".
    std::snprintf(buf, sizeof buf, "%c%2ds %3dms %3dus", sign, sec, ms, us);
  }
  return buf;
}

// The cases cover each form in turn, seconds, minutes and hours, with a minus sign taking the
// place of the leading space for negative values.
TEST(FormatTimeSpan, FormsBySize) {
  struct Case {
    int64_t us;
    const char* text;
  } cases[] = {
      {0, "  0s   0ms   0us"},
      {5, "  0s   0ms   5us"},
      {-5, "- 0s   0ms   5us"},
      {1234567, "  1s 234ms 567us"},
      {59999999, " 59s 999ms 999us"},
      {60000000, "  1min  0s 000ms 000us"},
      {-61000000, "- 1min  1s 000ms 000us"},
      {3599999999, " 59min 59s 999ms 999us"},
      {3600000000, " 1h  0min  0s 000ms 000us"},
      {-(100 * 3600000000LL + 61002003), "-100h  1min  1s 002ms 003us"},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::FormatTimeSpan(c.us), c.text) << c.us;
}

TEST(FormatTimeSpan, SameTextAsThePrintfFormat) {
  // The list holds the extremes, the most negative value plus one, and the edges where ms and s
  // first become nonzero.
  std::vector<int64_t> values = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                                 std::numeric_limits<int64_t>::min() + 1, 999, 1000, 999999, 1000000,
                                 // hours that no longer fit an int, and the wrap of µs × 1000
                                 int64_t{2147483648} * 3600000000LL, int64_t{18446744073709551} + 1};
  // A fixed seed keeps the values the same on each run, and a shift of 0 to 62 spreads their
  // magnitudes over the whole range.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const int shift = static_cast<int>(rng() % 63);
    values.push_back(static_cast<int64_t>(rng()) >> shift);
  }
  std::string out = "x";
  for (int64_t v : values) {
    ASSERT_EQ(qv::FormatTimeSpan(v), ReferenceTimeSpan(v)) << v;
    qv::AppendTimeSpan(out, v);  // appends, leaves what is there
  }
  // The first value, the int64_t minimum, is negative, so the output continues the leading x with
  // a minus sign.
  EXPECT_EQ(out.substr(0, 2), "x-");
}

TEST(NumberPieces, SameTextAsPrintf) {
  std::mt19937 rng(11);
  char buf[64];
  for (int i = 0; i < 20000; ++i) {
    // A right shift of 0 to 31 bits spreads the values over every hex width, including ones wider
    // than the requested width of 2, where all digits must still print.
    const uint32_t u = rng() >> (rng() % 32);
    const int32_t d = static_cast<int32_t>(rng());
    std::string s;
    qv::AppendHex(s, u, 8);
    std::snprintf(buf, sizeof buf, "%08X", u);
    ASSERT_EQ(s, buf);
    s.clear();
    qv::AppendHex(s, u, 2);
    std::snprintf(buf, sizeof buf, "%02X", u);
    ASSERT_EQ(s, buf);
    s.clear();
    qv::AppendDec(s, d);
    std::snprintf(buf, sizeof buf, "%d", d);
    ASSERT_EQ(s, buf);
    // Readings: mV or mA over 1000 in single precision, at 2 and 3 decimals.
    const float f = static_cast<float>(static_cast<int16_t>(rng())) / 1000.0f;
    for (int decimals : {2, 3}) {
      s.clear();
      qv::AppendFixed(s, f, decimals);
      std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(f));
      ASSERT_EQ(s, buf) << f;
    }
  }
}

}  // namespace
