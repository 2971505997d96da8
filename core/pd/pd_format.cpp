/*
 * Builds message text pieces without printf: decimal, hex and fixed-point numbers, time spans,
 * packet durations and the VBUS/CC readings. Every reading formatter first calls
 * EnsureVbusSnapshot. That copies the store's latest sample at or before the message's time into
 * the packet once, under the store's recursive lock, and then sets `hasVbus` with a release store
 * that LoadHasVbus pairs with an acquire load. Each Format function runs its Append counterpart on
 * a fresh string.
 */
#include "core/pd/pd_format.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>

#include "core/capture/capture_store.h"

namespace qv {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Wrapping the plain `hasVbus` member in an atomic_ref is only valid when the required alignment
// is no stricter than that of bool itself.
static_assert(std::atomic_ref<bool>::required_alignment <= alignof(bool));

// `hasVbus` is read and published atomically; the six values are written before it is set and read after.
bool LoadHasVbus(const CCCPacket& p) {
  return std::atomic_ref<bool>(const_cast<bool&>(p.hasVbus)).load(std::memory_order_acquire);
}

// "%2d" / "%3d" / "%03d" of a value 0..999.
void AppendPadded(std::string& out, unsigned v, int width, char pad) {
  // Digits are collected lowest first and then written back reversed; the loop stops after three
  // digits, which is why the value must stay within 0..999. Example: v = 7, width 3, pad '0' gives
  // "007".
  char buf[3];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && n < 3);
  for (int i = n; i < width; ++i) out.push_back(pad);
  while (n > 0) out.push_back(buf[--n]);
}

}  // namespace

void AppendDec(std::string& out, int64_t v) {
  // 24 chars hold any int64 with its sign, so to_chars cannot run out of room here.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// The do-while runs at least once, so v = 0 still gives "0". Padding is capped at 8 zeros, so the
// caller's buffer needs at most 8 chars. Example: v = 0x1A, digits 4 gives "001A".
char* PutHex(char* out, uint32_t v, int digits) {
  char buf[8];
  int n = 0;
  do {
    buf[n++] = kDigits[v & 0xF];
    v >>= 4;
  } while (v != 0);
  for (int i = n; i < std::min(digits, 8); ++i) *out++ = '0';
  while (n > 0) *out++ = buf[--n];
  return out;
}

void AppendHex(std::string& out, uint32_t v, int digits) {
  char buf[8];
  out.append(buf, PutHex(buf, v, digits));
}

char* PutHexBytes(char* out, const uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    *out++ = kDigits[data[i] >> 4];
    *out++ = kDigits[data[i] & 0xF];
  }
  return out;
}

void AppendHexBytes(std::string& out, const uint8_t* data, size_t n) {
  const size_t at = out.size();
  // The string is grown once and then written in place at two chars per byte, high nibble first.
  out.resize(at + 2 * n);
  PutHexBytes(out.data() + at, data, n);
}

void AppendFixed(std::string& out, double v, int decimals) {
  // to_chars with a precision gives the text printf("%.*f") gives, digit for digit.
  char buf[352];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  // When the text does not fit the buffer, to_chars reports an error and nothing is appended.
  if (r.ec == std::errc()) out.append(buf, r.ptr);
}

void AppendTimeSpan(std::string& out, int64_t microseconds) {
  char sign = ' ';
  // Negating in unsigned arithmetic also handles the most negative int64 without signed overflow.
  uint64_t v = static_cast<uint64_t>(microseconds);
  if (microseconds < 0) {
    sign = '-';
    v = 0 - v;
  }
  const uint64_t ns = v * 1000;
  const uint64_t s = ns / 1000000000;
  const uint64_t h = s / 3600;
  const unsigned m = static_cast<unsigned>((s / 60) % 60);
  const unsigned sec = static_cast<unsigned>(s % 60);
  // Example: 61,500,250 µs gives s = 61, m = 1, sec = 1, ms = 500 and us = 250. That prints as "
  // 1min  1s 500ms 250us", with the blank sign first.
  const unsigned ms = static_cast<unsigned>((ns - s * 1000000000) / 1000000);
  const unsigned us = static_cast<unsigned>((ns % 1000000) / 1000);
  out.push_back(sign);
  if (h != 0) {
    AppendDec(out, static_cast<int>(h));  // printed as "%d" of an int, as the format does
    out += "h ";
    AppendPadded(out, m, 2, ' ');
    out += "min ";
    AppendPadded(out, sec, 2, ' ');
    out += "s ";
    AppendPadded(out, ms, 3, '0');
    out += "ms ";
    AppendPadded(out, us, 3, '0');
    out += "us";
  } else if (m != 0) {
    AppendPadded(out, m, 2, ' ');
    out += "min ";
    AppendPadded(out, sec, 2, ' ');
    out += "s ";
    AppendPadded(out, ms, 3, '0');
    out += "ms ";
    AppendPadded(out, us, 3, '0');
    out += "us";
  } else {
    AppendPadded(out, sec, 2, ' ');
    out += "s ";
    AppendPadded(out, ms, 3, ' ');
    out += "ms ";
    AppendPadded(out, us, 3, ' ');
    out += "us";
  }
}

std::string FormatTimeSpan(int64_t microseconds) {
  std::string s;
  AppendTimeSpan(s, microseconds);
  return s;
}

int32_t PacketDurationUs(const CCCPacket& p) {
  // 32-bit signed arithmetic, with the product wrapping as it would in 32 bits.
  const uint32_t product = static_cast<uint32_t>(p.durationTicks) * static_cast<uint32_t>(p.tickDivider);
  // Example: 480 ticks with divider 2 gives 960 / 48 = 20 µs; the signed division truncates toward
  // zero.
  return static_cast<int32_t>(product) / 48;
}

bool HasVbusSnapshot(const CCCPacket& p) { return LoadHasVbus(p); }

bool EnsureVbusSnapshot(const CCCPacket& p) {
  // This fast path skips the lock once a snapshot has been published.
  if (LoadHasVbus(p)) return true;
  CCaptureStore* store = p.store;
  if (store == nullptr) return false;
  std::lock_guard<std::recursive_mutex> guard(store->Lock());
  // Checking again under the lock keeps a second thread from refilling a snapshot that another
  // thread has just published.
  if (LoadHasVbus(p)) return true;
  const CVbusInfo* s = store->SampleAtOrBefore(p.time);
  // With no sample yet, `hasVbus` stays false, so a later call looks the sample up again.
  if (!s) return false;
  CCCPacket& w = const_cast<CCCPacket&>(p);
  CopyReadings(w, *s);
  // The flag is published only after CopyReadings, so any reader that sees true also sees the
  // copied values.
  std::atomic_ref<bool>(w.hasVbus).store(true, std::memory_order_release);
  return true;
}

// Readings are computed in single precision, like the sample text forms of the store, so that a message and
// the sample it took its values from read alike. A reversed current is negated as an integer (no "-0.000").
void AppendVbusVoltage(std::string& out, const CCCPacket& p) {
  if (!EnsureVbusSnapshot(p)) return;
  AppendFixed(out, static_cast<float>(p.vbusMv) / 1000.0f, 2);
}

void AppendVbusCurrent(std::string& out, const CCCPacket& p, bool reverseCurrent) {
  if (!EnsureVbusSnapshot(p)) return;
  const int ma = reverseCurrent ? -p.vbusMa : p.vbusMa;
  AppendFixed(out, static_cast<float>(ma) / 1000.0f, 3);
}

void AppendVbusPower(std::string& out, const CCCPacket& p, bool reverseCurrent) {
  if (!EnsureVbusSnapshot(p)) return;
  const int ma = reverseCurrent ? -p.vbusMa : p.vbusMa;
  // Power in W is mA × mV / 1e6 in float. Example: 3000 mA at 5000 mV gives 15.000.
  const float w = static_cast<float>(ma) * static_cast<float>(p.vbusMv) / 1000.0f / 1000.0f;
  AppendFixed(out, w, 3);
}

void AppendCcVoltage(std::string& out, const CCCPacket& p, int line) {
  if (!EnsureVbusSnapshot(p)) return;
  // Any line other than 0 selects CC2.
  AppendFixed(out, static_cast<float>(line == 0 ? p.cc1Mv : p.cc2Mv) / 1000.0f, 2);
}

void AppendCcCurrent(std::string& out, const CCCPacket& p, int line, bool reverseCurrent) {
  if (!EnsureVbusSnapshot(p)) return;
  const int raw = line == 0 ? p.cc1Ma : p.cc2Ma;
  const int ma = reverseCurrent ? -raw : raw;
  AppendFixed(out, static_cast<float>(ma) / 1000.0f, 3);
}

std::string FormatVbusVoltage(const CCCPacket& p) {
  std::string s;
  AppendVbusVoltage(s, p);
  return s;
}

std::string FormatVbusCurrent(const CCCPacket& p, bool reverseCurrent) {
  std::string s;
  AppendVbusCurrent(s, p, reverseCurrent);
  return s;
}

std::string FormatVbusPower(const CCCPacket& p, bool reverseCurrent) {
  std::string s;
  AppendVbusPower(s, p, reverseCurrent);
  return s;
}

std::string FormatCcVoltage(const CCCPacket& p, int line) {
  std::string s;
  AppendCcVoltage(s, p, line);
  return s;
}

std::string FormatCcCurrent(const CCCPacket& p, int line, bool reverseCurrent) {
  std::string s;
  AppendCcCurrent(s, p, line, reverseCurrent);
  return s;
}

}  // namespace qv
