/*
 * Converts a sigrok session into a probe record file written to a descriptor. ImportSigrokSession
 * opens the session, picks the logic channels for CC1 and CC2, reads any VBUS/CC analog channels
 * thinned to one value per millisecond, and hands those to a sim::CFrameWriter as sample frames
 * before any edge. It then writes a placeholder header and streams the logic blocks through
 * CEdgeScanner, which turns changes of the line bits into edges at writer ticks. The writer is
 * advanced after every block and its bytes go out in writes of about a mebibyte. Finally it pads
 * idle time past the last edge, flushes, and rewrites the header at offset 0 with the record
 * length and source tag.
 */
#include "core/import/session_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/import/sigrok_session.h"
#include "core/sim/frame_writer.h"
#include "core/util/strfmt.h"

namespace qv {

namespace {

// 128-bit products keep index × clock arithmetic exact: a billion samples × 96 000 000 already
// exceeds 64 bits.
__extension__ using U128 = unsigned __int128;

constexpr uint64_t kTickClockHz = 48000000;
// Output bytes pile up in memory until this many are pending, then go out in one WriteAll.
constexpr size_t kFlushBytes = 1 << 20;
constexpr uint64_t kAnalogSampleHz = 1000;  // one sample frame entry per millisecond

// ASCII-only, so channel names compare the same way whatever the locale.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return s;
}

// The pointer points into `channels`, here the session's own list, so it stays valid while the
// session lives.
const SigrokChannel* FindChannel(const std::vector<SigrokChannel>& channels, const std::string& name) {
  for (const auto& c : channels)
    if (Upper(c.name) == Upper(name)) return &c;
  return nullptr;
}

std::string ChannelList(const std::vector<SigrokChannel>& channels) {
  std::string out;
  for (const auto& c : channels) out += (out.empty() ? "" : ", ") + c.name;
  return out.empty() ? std::string("none") : out;
}

// Keeps writing after short writes and retries on EINTR; any other error, or a write of zero
// bytes, returns false with errno left for the caller's message.
bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The supported divider nearest to 48 MHz / rate (the probe's divider is a byte plus one).
int NearestDivider(uint64_t rate) {
  // Rounds to nearest: 10 MHz gives (48e6 + 5e6) / 10e6 = 5, the nearest to 4.8; rates above 96
  // MHz give 0 and are raised to 1, very low rates stop at 256. Open refuses a rate of 0, so this
  // never divides by zero.
  const uint64_t d = (kTickClockHz + rate / 2) / rate;
  return d < 1 ? 1 : (d > 256 ? 256 : static_cast<int>(d));
}

// Which logic channel feeds each line: the user's choice, else CC1/CC2 by name, else a lone "CC" on CC1.
bool ChooseChannels(const CSigrokSession& s, const SessionImportOptions& o, const SigrokChannel* (&line)[2],
                    std::string& error) {
  const auto& logic = s.LogicChannels();
  const std::string* asked[2] = {&o.cc1, &o.cc2};
  // A name the user gave must exist; a missing one ends the import with the list of channels that
  // do.
  for (int l = 0; l < 2; ++l) {
    if (asked[l]->empty()) continue;
    line[l] = FindChannel(logic, *asked[l]);
    if (line[l] == nullptr) {
      error = Format("the session has no logic channel '%s'; its channels are: %s", asked[l]->c_str(),
                     ChannelList(logic).c_str());
      return false;
    }
  }
  // The name lookup runs only when neither line was named, so naming just CC1 leaves CC2 without a
  // channel.
  if (o.cc1.empty() && o.cc2.empty()) {
    line[0] = FindChannel(logic, "CC1");
    line[1] = FindChannel(logic, "CC2");
    if (line[0] == nullptr && line[1] == nullptr) line[0] = FindChannel(logic, "CC");
  }
  // At least one line must have a channel.
  if (line[0] == nullptr && line[1] == nullptr) {
    error = Format(
        "no logic channel is named CC1, CC2 or CC; the session's channels are: %s (choose them with "
        "quorvane-cli import --cc1 NAME --cc2 NAME)",
        ChannelList(logic).c_str());
    return false;
  }
  // Only checked when CC1 has a channel, so two empty lines are not taken for the same one.
  if (line[0] != nullptr && line[0] == line[1]) {
    error = "CC1 and CC2 cannot be the same channel '" + line[0]->name + "'";
    return false;
  }
  // Channel numbers count bits of a sample from 1; CEdgeScanner shifts 1 by index - 1, so with
  // 1-byte samples only channels 1 to 8 fit.
  for (const auto* c : line) {
    if (c != nullptr && (c->index < 1 || c->index > 8 * s.UnitSize())) {
      error = Format("channel '%s' (number %d) lies outside the session's %d-byte samples", c->name.c_str(),
                     c->index, s.UnitSize());
      return false;
    }
  }
  return true;
}

// The analog channels named like VBUS, CC1 and CC2, read at one value per millisecond (in mV).
struct AnalogSeries {
  std::vector<uint16_t> mv[3];  // VBUS, CC1, CC2
  int found = 0;
  uint64_t step = 1;  // logic samples between two values
};

bool ReadAnalogSeries(CSigrokSession& s, AnalogSeries& a, std::string& error) {
  // Logic samples per millisecond, for example 24000 at 24 MHz. Every step-th analog value,
  // counted from the channel's start, is kept.
  a.step = s.SampleRate() / kAnalogSampleHz;
  if (a.step == 0) a.step = 1;
  const char* names[3] = {"VBUS", "CC1", "CC2"};
  for (int k = 0; k < 3; ++k) {
    const SigrokChannel* ch = nullptr;
    for (const auto& c : s.AnalogChannels())
      if (Upper(c.name).find(names[k]) != std::string::npos) ch = &c;
    if (ch == nullptr) continue;
    uint64_t at = 0;
    std::vector<uint16_t>& out = a.mv[k];
    const bool ok = s.ReadAnalog(ch->index, [&](const float* v, size_t n) {
      for (size_t i = 0; i < n; ++i, ++at) {
        if (at % a.step != 0) continue;
        // Volts to mV, rounded. A non-finite value becomes 0, and the result is clamped into 16
        // bits, so 5.02 V becomes 5020 and -0.1 V becomes 0.
        const double mv = std::isfinite(v[i]) ? std::round(static_cast<double>(v[i]) * 1000.0) : 0.0;
        out.push_back(static_cast<uint16_t>(mv < 0 ? 0 : (mv > 65535 ? 65535 : mv)));
      }
      return true;
    });
    if (!ok) {
      error = s.Error();
      return false;
    }
    // A channel that yields no values is not counted and gives no sample frames.
    if (!out.empty()) ++a.found;
  }
  return true;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Scans logic samples for changes of the two line bits and hands each change to the frame writer at its tick.
class CEdgeScanner {
 public:
  CEdgeScanner(sim::CFrameWriter& w, int unit, uint64_t rate, const SigrokChannel* const (&line)[2])
      : writer(w), unit(static_cast<size_t>(unit)), rate(rate) {
    // bit[l] is the line's bit inside one sample. A line with no channel keeps 0 and so never sees
    // an edge.
    for (int l = 0; l < 2; ++l)
      if (line[l] != nullptr) bit[l] = 1ULL << (line[l]->index - 1);
    mask = bit[0] | bit[1];
    // Eight-byte samples need the full mask because shifting by 64 bits is undefined.
    unitMask = unit == 8 ? ~0ULL : (1ULL << (8 * unit)) - 1;
    perTick = static_cast<U128>(rate) * static_cast<U128>(w.TickDivider());
    // maskRep repeats the line mask for every sample packed in one 64-bit word, for example four
    // copies 16 bits apart when unit is 2.
    for (int k = 0; k < 8 / unit; ++k) maskRep |= mask << (8 * unit * k);
  }

  void Block(const uint8_t* p, size_t n) {
    const size_t count = n / unit;
    size_t i = 0;
    // The very first sample only sets the baseline, so the starting level is never reported as an
    // edge.
    if (samples == 0 && count > 0) {
      SetPrevious(Sample(p) & mask);
      i = 1;
    }
    const size_t perWord = 8 / unit;
    while (i < count) {
      // Eight bytes at a time while neither line changes: the idle line is the common case.
      if ((i * unit) % 8 == 0 && (i + perWord) <= count) {
        uint64_t w;
        std::memcpy(&w, p + i * unit, 8);
        // No sample in the word differs from the previous line levels, so the whole word is
        // skipped.
        if (((w ^ prevRep) & maskRep) == 0) {
          i += perWord;
          continue;
        }
      }
      const uint64_t v = Sample(p + i * unit) & mask;
      if (v != prev) {
        const uint64_t changed = v ^ prev;
        for (int l = 0; l < 2; ++l)
          if ((changed & bit[l]) != 0) Edge(l, samples + i);
        SetPrevious(v);
      }
      ++i;
    }
    samples += count;
  }

  // The tick of logic sample `index` (the nearest one).
  int64_t TickOf(uint64_t index) const {
    // Rounds index × 48 MHz / (rate × divider) to the nearest tick as floor((2·index·48e6 +
    // perTick) / (2·perTick)). At 10 MHz with divider 5, index 3 is 2.88 ticks: (288e6 + 50e6) /
    // 100e6 gives 3.
    const U128 num = static_cast<U128>(index) * (2 * static_cast<U128>(kTickClockHz)) + perTick;
    return writer.StartTick() + static_cast<int64_t>(num / (2 * perTick));
  }
  uint64_t Samples() const { return samples; }
  uint64_t Edges(int l) const { return edges[l]; }
  // worstNum is |tick·rate·divider − index·48e6|, so dividing by 48·rate gives microseconds.
  double WorstErrorUs() const { return static_cast<double>(worstNum) / (48.0 * static_cast<double>(rate)); }

 private:
  uint64_t Sample(const uint8_t* p) const {
    uint64_t v = 0;
    std::memcpy(&v, p, unit);  // little-endian as stored; this runs on little-endian hosts only
    return v & unitMask;
  }
  void SetPrevious(uint64_t v) {
    // prevRep must follow prev, or the fast path in Block would compare against stale levels.
    prev = v;
    prevRep = 0;
    for (size_t k = 0; k < 8 / unit; ++k) prevRep |= v << (8 * unit * k);
  }
  void Edge(int l, uint64_t index) {
    int64_t tick = TickOf(index);
    // Two changes within one tick (a sample rate above the tick clock) keep their order one tick apart.
    if (tick <= writer.LineLastEdgeTick(l)) tick = writer.LineLastEdgeTick(l) + 1;
    // An edge the writer refuses is neither counted nor measured.
    if (!writer.AddEdge(l, tick)) return;
    ++edges[l];
    // |tick time - sample time| in units of 1 / (48 * rate) microseconds.
    const U128 a = static_cast<U128>(tick - writer.StartTick()) * perTick;
    const U128 b = static_cast<U128>(index) * kTickClockHz;
    const U128 d = a > b ? a - b : b - a;
    if (d > worstNum) worstNum = static_cast<uint64_t>(d);
  }

  sim::CFrameWriter& writer;
  size_t unit;
  uint64_t rate;
  uint64_t bit[2] = {0, 0};
  uint64_t mask = 0, unitMask = 0, maskRep = 0;
  uint64_t prev = 0, prevRep = 0;
  uint64_t samples = 0;
  uint64_t edges[2] = {0, 0};
  U128 perTick = 1;
  uint64_t worstNum = 0;
};

}  // namespace

std::string SessionImportReport::Summary() const {
  // A zero worst error means every edge fell exactly on a tick.
  std::string timing = worstErrorUs == 0
                           ? std::string("one tick per sample")
                           : Format("edges moved to the nearest tick by at most %.3f us", worstErrorUs);
  return Format(
      "%llu samples at %.6g MHz -> tick divider %d (%s); CC1 = %s (%llu edges), CC2 = %s (%llu edges)%s",
      static_cast<unsigned long long>(samples), static_cast<double>(sampleRate) / 1e6, tickDivider,
      timing.c_str(), lineChannel[0].empty() ? "none" : lineChannel[0].c_str(),
      static_cast<unsigned long long>(edges[0]), lineChannel[1].empty() ? "none" : lineChannel[1].c_str(),
      static_cast<unsigned long long>(edges[1]),
      analogSeries > 0 ? Format("; %d analog series as samples", analogSeries).c_str() : "");
}

SessionImportReport ImportSigrokSession(const std::string& path, int outFd,
                                        const SessionImportOptions& options) {
  SessionImportReport r;
  CSigrokSession session;
  if (!session.Open(path)) {
    r.error = session.Error();
    return r;
  }
  const SigrokChannel* line[2] = {nullptr, nullptr};
  if (!ChooseChannels(session, options, line, r.error)) return r;
  AnalogSeries analog;
  // Analog values are read before the logic data because their sample frames are added to the
  // writer first.
  if (!ReadAnalogSeries(session, analog, r.error)) return r;

  r.sampleRate = session.SampleRate();
  r.tickDivider = NearestDivider(r.sampleRate);
  r.analogSeries = analog.found;
  for (int l = 0; l < 2; ++l)
    if (line[l] != nullptr) r.lineChannel[l] = line[l]->name;

  sim::CFrameWriter writer(r.tickDivider, sim::StartTickAt(0, r.tickDivider));
  // The first sample is the capture origin; without analog data it is the only one.
  size_t values = 0;
  // The longest series sets the number of sample frames; shorter series are padded with 0 mV.
  for (const auto& s : analog.mv) values = s.size() > values ? s.size() : values;
  if (values == 0) values = 1;
  for (size_t k = 0; k < values; ++k) {
    sim::SampleValues v;
    v.vbusMv = k < analog.mv[0].size() ? analog.mv[0][k] : 0;
    v.cc1Mv = k < analog.mv[1].size() ? analog.mv[1][k] : 0;
    v.cc2Mv = k < analog.mv[2].size() ? analog.mv[2][k] : 0;
    // The time of value k in µs: with step 24000 at 24 MHz, value k is at k × 1000 µs.
    writer.AddSample(static_cast<int64_t>(static_cast<U128>(k) * analog.step * 1000000 / r.sampleRate), v);
  }

  std::vector<uint8_t> out;
  out.reserve(2 * kFlushBytes);
  const auto header = sim::EmptyHeaderBlock();
  // The placeholder reserves the header's room at offset 0; the finished header replaces it
  // through pwrite at the end.
  bool writeOk = WriteAll(outFd, header.data(), header.size());
  auto flush = [&](bool all) {
    if (out.empty() || (!all && out.size() < kFlushBytes)) return;
    writeOk = writeOk && WriteAll(outFd, out.data(), out.size());
    r.recordBytes += out.size();
    out.clear();
  };
  // Ticks to µs: 48 ticks of the undivided clock make a microsecond, and the division rounds down.
  auto usOf = [&](int64_t tick) { return (tick - writer.StartTick()) * r.tickDivider / 48; };

  CEdgeScanner scan(writer, session.UnitSize(), r.sampleRate, line);
  const bool read = session.ReadLogic([&](const uint8_t* p, size_t n) {
    scan.Block(p, n);
    // The writer is moved up to the last logic sample seen so far, so its output grows with the
    // read and can be flushed in parts.
    if (scan.Samples() > 0) writer.Advance(usOf(scan.TickOf(scan.Samples() - 1)), out);
    flush(false);
    // Returning false on a failed write stops the session read early.
    return writeOk;
  });
  if (!read) {
    r.error =
        writeOk ? session.Error() : std::string("cannot write the record file: ") + std::strerror(errno);
    return r;
  }
  if (scan.Samples() == 0) {
    r.error = "the session holds no logic samples";
    return r;
  }
  // Idle wraps after the last sample until the frame holding each line's last edge is complete.
  const int64_t end = scan.TickOf(scan.Samples() - 1) + (sim::kEdgeBytesPerFrame + 1) * 256;
  // The extra microsecond makes up for usOf rounding down, so the tick `end` is reached.
  writer.Advance(usOf(end) + 1, out);
  writer.FlushSamples(out);
  flush(true);
  r.samples = scan.Samples();
  r.edges[0] = scan.Edges(0);
  r.edges[1] = scan.Edges(1);
  r.worstErrorUs = scan.WorstErrorUs();

  const auto finished = sim::ImportedHeaderBlock(r.recordBytes, "sigrok " + BaseName(path));
  if (!writeOk ||
      ::pwrite(outFd, finished.data(), finished.size(), 0) != static_cast<ssize_t>(finished.size())) {
    r.error = std::string("cannot write the record file: ") + std::strerror(errno ? errno : EIO);
    return r;
  }
  // recordBytes then counts the header as well as the records.
  r.recordBytes += finished.size();
  return r;
}

int ImportSigrokSessionToTemporary(const std::string& path, const SessionImportOptions& options,
                                   SessionImportReport& report) {
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR when it is set and not empty, else /tmp; mkostemp fills in the six X characters.
  std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorvane-import-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    report = {};
    report.error = std::string("no temporary file for the conversion: ") + std::strerror(errno);
    return -1;
  }
  ::unlink(name.c_str());
  report = ImportSigrokSession(path, fd, options);
  if (!report.Ok()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace qv
