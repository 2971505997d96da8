// Rate of rendering every list column for 100,000 messages (cells per second; the list, find, filters and
// the export all go through this), and the fast time-span formatter against its printf format.
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/capture/capture_store.h"
#include "core/pd/idle_time.h"
#include "core/pd/pd_columns.h"
#include "core/pd/pd_format.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converts the difference between two steady-clock points to seconds as a double.
double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Packs the fields into 16 bits: type in bits 0-4, bits 5 and 8 always set, rev from bit 6, id
// masked to bits 9-11, numDo from bit 12 and ext at bit 15. For example, Hdr(1, 5, 2, 0) gives 1 +
// 32 + 128 + 256 + 20480 = 20897.
uint16_t Hdr(int type, int numDo, int rev, int id, bool ext = false) {
  return static_cast<uint16_t>((type & 0x1F) | (1 << 5) | (rev << 6) | (1 << 8) | ((id & 7) << 9) |
                               (numDo << 12) | (ext << 15));
}

// A decoded-looking message: header and objects, a CRC, bits and symbols of a realistic length.
std::unique_ptr<CCCPacket> Make(CCaptureStore& store, int i, uint32_t os, uint16_t header,
                                const std::vector<uint32_t>& objects, std::mt19937& rng) {
  auto p = std::make_unique<CCCPacket>();
  p->store = &store;
  p->index = i;
  // Messages are 1700 time units apart, starting at 20000.
  p->time = 20000 + static_cast<uint64_t>(i) * 1700;
  p->type = os;
  p->preambleFound = true;
  // Hard resets never have a good CRC, and about one other message in 50 fails at random.
  p->crcOk = os != qv::kTypeHardReset && (rng() % 50) != 0;
  p->eopFound = true;
  p->ccLine = static_cast<int>(rng() % 2);
  p->tickDivider = 20;
  p->edgeCount = 300 + static_cast<int>(rng() % 200);
  p->durationTicks = 1800 + static_cast<int>(rng() % 3000);
  p->preambleLength = 64;
  p->unitInterval = 3.2f + static_cast<float>(rng() % 100) / 1000.0f;
  p->receivedCrc = static_cast<uint32_t>(rng());
  p->data[0] = static_cast<uint8_t>(header);
  p->data[1] = static_cast<uint8_t>(header >> 8);
  int n = 2;
  for (uint32_t o : objects) {
    for (int b = 0; b < 4; ++b) p->data[n++] = static_cast<uint8_t>(o >> (8 * b));
  }
  // The header and object bytes are written for every message, but a hard reset reports zero of
  // them.
  p->byteCount = os == qv::kTypeHardReset ? 0 : n;
  // For five objects, n = 22, so there are 4 + 44 + 9 = 57 symbols and 64 + 5 * 57 = 349 bits. A
  // zero-byte hard reset gets 13 symbols.
  p->symbolCount = 4 + 2 * p->byteCount + 8 + 1;
  p->symbols = qv::NewSmallBytes(static_cast<size_t>(p->symbolCount), true);
  // The first three symbols are 17, the fourth is 18 and the rest are random from 0 to 15. The
  // last one is then overwritten.
  for (int s = 0; s < p->symbolCount; ++s)
    p->symbols[s] = static_cast<uint8_t>(s < 3 ? 17 : s == 3 ? 18 : rng() % 16);
  p->symbols[p->symbolCount - 1] = 48;
  p->bitCount = 64 + 5 * p->symbolCount;
  std::vector<uint8_t> bitValues(static_cast<size_t>(p->bitCount));
  for (auto& b : bitValues) b = static_cast<uint8_t>(rng() & 1);
  p->SetBits(bitValues.data(), p->bitCount);
  return p;
}

// One sample every 17000 units is ten times sparser than the messages' 1700. That gives count / 10
// + 2 samples over about the same span as the messages.
void Fill(CCaptureStore& store, int count) {
  std::mt19937 rng(1);
  // A fixed seed makes every run build the same capture.
  for (int i = 0; i < count / 10 + 2; ++i) {
    CVbusInfo s;
    s.time = static_cast<uint64_t>(i) * 17000;
    s.vbusMv = static_cast<uint16_t>(5000 + rng() % 15000);
    s.vbusMa = static_cast<int16_t>(rng() % 3000);
    s.cc1Mv = 1100;
    s.cc2Mv = 0;
    store.AppendSample(s, s.time);
  }
  const uint32_t fixed = (100u << 10) | 300u | (1u << 25);
  const uint32_t pps = (3u << 30) | (210u << 17) | (33u << 8) | 60u;
  const std::vector<uint32_t> caps = {fixed, (180u << 10) | 300u, (300u << 10) | 300u, (400u << 10) | 225u,
                                      pps};
  const CCCPacket* lastCaps = nullptr;
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<CCCPacket> p;
    // The slot i % 10 picks the message. Slots 1, 3, 5 and 7 take the default.
    switch (i % 10) {
      case 0:
        p = Make(store, i, qv::kTypeSop, Hdr(1, 5, 2, i), caps, rng);
        // The pointer is taken before the unique_ptr moves into the store, and later messages
        // refer to it.
        lastCaps = p.get();
        break;
      case 2:
        p = Make(store, i, qv::kTypeSop, Hdr(2, 1, 2, i), {(2u << 28) | (150u << 10) | 300u}, rng);
        // Slot 2 always follows a slot 0 in the same ten, so lastCaps is set by then.
        p->sourceCapsRef = lastCaps;
        break;
      case 4:
        p = Make(store, i, qv::kTypeSopPrime, Hdr(15, 5, 1, i),
                 {0xFF00A041, (3u << 27) | 0x20C2, 0, 0x00010002, (2u << 18) | (1u << 13) | (1u << 5) | 1u},
                 rng);
        break;
      case 6:
        p = Make(store, i, qv::kTypeSop, Hdr(15, 3, 1, i), {0xFF00A042, 0xFF018087, 0x00001234}, rng);
        break;
      case 8:
        p = Make(store, i, qv::kTypeSop, Hdr(6, 0, 2, i), {}, rng);
        break;
      case 9:
        // Only every thousandth message (i = 9, 1009, ...) is a hard reset.
        p = Make(store, i, i % 1000 == 9 ? qv::kTypeHardReset : qv::kTypeSop, Hdr(3, 0, 2, i), {}, rng);
        break;
      default:
        p = Make(store, i, qv::kTypeSop, Hdr(1, 0, 2, i), {}, rng);  // GoodCRC
        break;
    }
    store.InsertPacket(std::move(p));
  }
  // Runs once, after every message is in the store.
  qv::FillIdleTimes(store);
}

// The time-span rule written with its printf formats.
int PrintfTimeSpan(int64_t v, char (&buf)[96]) {
  const char sign = v < 0 ? '-' : ' ';
  // Negating in unsigned arithmetic keeps INT64_MIN representable.
  const uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // The input counts microseconds, because ns is u * 1000.
  const uint64_t ns = u * 1000, s = ns / 1000000000, h = s / 3600;
  const int m = static_cast<int>((s / 60) % 60), sec = static_cast<int>(s % 60);
  const int ms = static_cast<int>((ns - s * 1000000000) / 1000000),
            us = static_cast<int>((ns % 1000000) / 1000);
  // Hours, minutes and seconds each pick a format. For example, v = 61002003 prints "  1min  1s
  // 002ms 003us", and v = -1500 prints "- 0s   1ms 500us" with space padding rather than zeros.
  if (h != 0)
    return std::snprintf(buf, sizeof buf, "%c%dh %2dmin %2ds %03dms %03dus", sign, static_cast<int>(h), m,
                         sec, ms, us);
  if (m != 0) return std::snprintf(buf, sizeof buf, "%c%2dmin %2ds %03dms %03dus", sign, m, sec, ms, us);
  return std::snprintf(buf, sizeof buf, "%c%2ds %3dms %3dus", sign, sec, ms, us);
}

}  // namespace

int main() {
  constexpr int kMessages = 100000;
  CCaptureStore store;
  Fill(store, kMessages);

  std::string cell;
  // Every rendered length is added here and printed at the end.
  size_t chars = 0;
  double best = 0;
  for (int pass = 0; pass < 3; ++pass) {  // the first pass also fills the reading snapshots
    const auto t0 = Clock::now();
    for (const auto& p : store.Packets()) {
      for (int id = 0; id < qv::kColumnCount; ++id) {
        cell.clear();
        // Only the last pass passes true.
        qv::AppendColumnText(cell, *p, id, pass == 2);
        chars += cell.size();
      }
    }
    const double s = Seconds(t0, Clock::now());
    // The rate is cells per second: messages times columns over the elapsed time.
    const double rate = static_cast<double>(kMessages) * qv::kColumnCount / s;
    std::printf("pass %d: %d messages x %d columns in %.3f s: %.0f cells/s\n", pass, kMessages,
                qv::kColumnCount, s, rate);
    // Only the best of the three passes counts against the target.
    if (rate > best) best = rate;
  }

  // The same cells as CSV rows (all columns), as the export writes them.
  const qv::ColumnTable table = qv::GetDefaultColumnTable();
  // The column ids come from the default table, the one the export uses.
  const std::vector<int> ids = qv::GetCsvColumnIds(table, false);
  std::string row;
  auto t0 = Clock::now();
  for (const auto& p : store.Packets()) {
    row.clear();
    qv::AppendCsvCells(row, *p, ids, false);
    chars += row.size();
  }
  const double csvSeconds = Seconds(t0, Clock::now());
  std::printf("CSV cells: %.0f cells/s\n",
              static_cast<double>(kMessages) * static_cast<double>(ids.size()) / csvSeconds);

  // Time spans: the fast formatter against the printf format it replaces (same text checked on the way).
  std::vector<int64_t> spans;
  std::mt19937_64 rng(3);
  for (int i = 0; i < 1000000; ++i)
    spans.push_back(static_cast<int64_t>(rng() >> (rng() % 40 + 24)) - (1 << 20));
  t0 = Clock::now();
  for (int64_t v : spans) {
    cell.clear();
    qv::AppendTimeSpan(cell, v);
    chars += cell.size();
  }
  const double fast = Seconds(t0, Clock::now());
  char buf[96];
  t0 = Clock::now();
  for (int64_t v : spans) chars += static_cast<size_t>(PrintfTimeSpan(v, buf));
  const double slow = Seconds(t0, Clock::now());
  int mismatches = 0;
  // The correctness check is a separate untimed loop, so string comparisons add nothing to either
  // timing.
  for (int64_t v : spans) {
    PrintfTimeSpan(v, buf);
    mismatches += qv::FormatTimeSpan(v) != buf;
  }
  std::printf("time spans: fast %.0f/s, printf %.0f/s, ratio %.2f, mismatches %d\n",
              static_cast<double>(spans.size()) / fast, static_cast<double>(spans.size()) / slow, slow / fast,
              mismatches);

  // The run passes only with at least one million cells per second in the best pass and identical
  // text for every span. The exit code reflects this.
  const bool ok = best >= 1e6 && mismatches == 0;
  std::printf("%s: %.0f cells/s (target at least 1000000), %zu characters rendered\n", ok ? "PASS" : "FAIL",
              best, chars);
  return ok ? 0 : 1;
}
