/*
 * Reads a sigrok session archive for the importer. Open loads the zip module and archive, reads
 * the "metadata" member (refused above 1 MiB), and takes the sample rate, bytes per sample,
 * channel names, logic data prefix and device name from its [device ...] sections. ChunksOf
 * gathers the members of a numbered chunk series in numeric order. StreamMembers decompresses them
 * one after another, carrying a sample split across two chunks into the next read so the callback
 * only ever sees whole samples. ReadLogic and ReadAnalog both rely on the archive and prefixes
 * that only a successful Open sets.
 */
#include "core/import/sigrok_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/util/fd.h"
#include "core/util/strfmt.h"

namespace qv {

namespace {

constexpr size_t kReadBlock = 1 << 20;

// Carriage returns are trimmed as well, so metadata with CRLF line ends reads the same.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// "probe12" with prefix "probe" -> 12; 0 when the key is something else.
int KeyIndex(const std::string& key, const char* prefix) {
  // At least one digit must follow the prefix, and digits stop counting past 100000 so the int
  // cannot overflow; "probe0" also gives 0 and is no channel.
  const size_t n = std::strlen(prefix);
  if (key.size() <= n || key.compare(0, n, prefix) != 0) return 0;
  int v = 0;
  for (size_t i = n; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9' || v > 100000) return 0;
    v = v * 10 + (key[i] - '0');
  }
  return v;
}

// The chunk number of `name` in the series PREFIX-N (0 for the single member PREFIX), -1 when not in it.
long long ChunkNumber(const std::string& name, const std::string& prefix) {
  // With prefix "logic-1", "logic-1-3" gives 3 but "logic-10" gives -1, since the character after
  // the prefix is not '-'.
  if (name == prefix) return 0;
  if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 ||
      name[prefix.size()] != '-')
    return -1;
  long long v = 0;
  for (size_t i = prefix.size() + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || v > (1LL << 40)) return -1;
    v = v * 10 + (name[i] - '0');
  }
  return v;
}

}  // namespace

bool LooksLikeSigrokSession(const std::string& path) {
  // Only a regular file is a session: a FIFO without a writer or a device must never block the open (the
  // record-file check refuses those with its own words).
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The extension counts only in the last path component, so "dir.sr/file" does not match on its
  // name.
  const size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos &&
      EndsWithNoCase(path.substr(dot), ".sr"))
    return true;
  // O_NONBLOCK keeps the open from waiting; the four bytes checked are the zip local-header
  // signature "PK\3\4".
  const CFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  unsigned char sig[4] = {};
  return fd.fd >= 0 && ::read(fd.fd, sig, sizeof sig) == 4 && sig[0] == 'P' && sig[1] == 'K' && sig[2] == 3 &&
         sig[3] == 4;
}

uint64_t ParseSigrokSampleRate(const std::string& text) {
  // Whole and fractional digits are kept apart so that "2.4 MHz" is exactly 2400000.
  const std::string t = Trim(text);
  size_t i = 0;
  uint64_t whole = 0, frac = 0, fracScale = 1;
  bool digits = false;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, digits = true) {
    // The cap keeps whole × scale within 64 bits even for GHz.
    if (whole > (1ULL << 50)) return 0;
    whole = whole * 10 + static_cast<uint64_t>(t[i] - '0');
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, digits = true) {
      // Fraction digits beyond nine are ignored rather than overflowing fracScale.
      if (fracScale >= 1000000000ULL) continue;
      frac = frac * 10 + static_cast<uint64_t>(t[i] - '0');
      fracScale *= 10;
    }
  }
  if (!digits) return 0;
  std::string unit = Trim(t.substr(i));
  for (char& c : unit) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  uint64_t scale = 0;
  if (unit.empty() || unit == "hz") scale = 1;
  if (unit == "khz") scale = 1000;
  if (unit == "mhz") scale = 1000000;
  if (unit == "ghz") scale = 1000000000;
  if (scale == 0) return 0;
  // "2.4 MHz" gives whole 2, frac 4 and fracScale 10: 2·1e6 + 4·1e6 / 10 = 2400000. The unit is
  // case-insensitive, and no unit means Hz.
  return whole * scale + frac * scale / fracScale;
}

bool CSigrokSession::ReadMember(const std::string& name, std::string& out) {
  const std::vector<ZipEntry>& entries = archive->Entries();
  const auto it =
      std::find_if(entries.begin(), entries.end(), [&](const ZipEntry& e) { return e.name == name; });
  // A missing member returns false with error untouched, which lets Open give its own message.
  if (it == entries.end()) return false;
  const std::unique_ptr<ZipEntryReader> f = archive->Open(static_cast<size_t>(it - entries.begin()), error);
  if (!f) {
    error = "the session's '" + name + "' cannot be read: " + error;
    return false;
  }
  out.clear();
  uint8_t block[4096];
  for (;;) {
    const int64_t n = f->Read(block, sizeof block);
    if (n < 0) {
      error = "the session's '" + name + "' is damaged: " + f->Error();
      return false;
    }
    if (n == 0) return true;
    out.append(reinterpret_cast<const char*>(block), static_cast<size_t>(n));
    // The limit is checked after each block, so the text may pass 1 MiB by up to one block before
    // it is refused.
    if (out.size() > (1u << 20)) {
      error = "the session's '" + name + "' is too large to be its metadata";
      return false;
    }
  }
}

bool CSigrokSession::Open(const std::string& path) {
  if (!ZipModuleError().empty()) {
    error = ZipModuleError();
    return false;
  }
  archive = OpenZipArchive(path, error);
  if (!archive) {
    error = "not a sigrok session (no readable zip archive): " + error;
    return false;
  }
  std::string meta;
  if (!ReadMember("metadata", meta)) {
    if (error.empty()) error = "not a sigrok session: it has no metadata";
    return false;
  }

  // The first device section that names its logic data is the capture; later devices are not read.
  std::string section, device, prefix;
  bool done = false;
  size_t pos = 0;
  // The <= lets a last line without a newline be read.
  while (pos <= meta.size() && !done) {
    size_t end = meta.find('\n', pos);
    if (end == std::string::npos) end = meta.size();
    const std::string line = Trim(meta.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      if (!prefix.empty()) done = true;
      section = line;
      logic.clear();
      analog.clear();
      sampleRate = 0;
      unitSize = 1;
      continue;
    }
    // Keys outside "[device ...]" sections are ignored.
    if (section.rfind("[device ", 0) != 0) continue;
    // The text between "[device " and "]", so "[device 1]" gives "1" and the analog prefix
    // "analog-1".
    device = Trim(section.substr(8, section.size() - 9));
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (key == "capturefile") prefix = value;
    if (key == "samplerate") sampleRate = ParseSigrokSampleRate(value);
    if (key == "unitsize") {
      // Anything but a plain number is refused below as an unreadable sample width.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), unitSize);
      // Trailing text after the number also gives 0, which the width check below refuses.
      if (ec != std::errc() || end != value.data() + value.size()) unitSize = 0;
    }
    // "probeN" and "analogN" keys become the logic and analog channels, numbered N.
    if (const int k = KeyIndex(key, "probe"); k > 0) logic.push_back({k, value});
    if (const int k = KeyIndex(key, "analog"); k > 0) analog.push_back({k, value});
  }
  if (prefix.empty()) {
    error = "not a sigrok session: its metadata names no logic data (capturefile)";
    return false;
  }
  if (sampleRate == 0) {
    error = "the session's metadata gives no sample rate";
    return false;
  }
  if (unitSize != 1 && unitSize != 2 && unitSize != 4 && unitSize != 8) {
    error = Format("the session's logic data has %d bytes per sample; 1, 2, 4 or 8 are read", unitSize);
    return false;
  }
  logicPrefix = prefix;
  analogPrefix = "analog-" + device;
  logicChunks = ChunksOf(prefix);
  // A capturefile naming no member of the archive is refused here, so ReadLogic always has chunks
  // to stream.
  if (logicChunks.empty()) {
    error = "the session holds no logic data ('" + prefix + "')";
    return false;
  }
  return true;
}

std::vector<SigrokMember> CSigrokSession::ChunksOf(const std::string& prefix) const {
  std::vector<std::pair<long long, SigrokMember>> found;
  const std::vector<ZipEntry>& entries = archive->Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const long long n = ChunkNumber(entries[i].name, prefix);
    if (n >= 0) found.push_back({n, {i, entries[i].name, entries[i].size}});
  }
  // The plain member PREFIX has number 0 and sorts before PREFIX-1.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SigrokMember> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

// The sum of the sizes the archive reports, not bytes actually read.
uint64_t CSigrokSession::LogicBytes() const {
  uint64_t n = 0;
  for (const auto& m : logicChunks) n += m.size;
  return n;
}

bool CSigrokSession::StreamMembers(const std::vector<SigrokMember>& members, size_t unit,
                                   const std::function<bool(const uint8_t*, size_t)>& fn) {
  // kReadBlock + unit bytes leave room for a carried partial sample (fewer than unit bytes) plus a
  // full read.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kReadBlock + unit]);
  if (!buffer) {
    error = "no memory to read the session";
    return false;
  }
  size_t carry = 0;  // bytes of a sample split between two chunks
  for (const auto& m : members) {
    const std::unique_ptr<ZipEntryReader> f = archive->Open(m.index, error);
    if (!f) {
      error = "the session's '" + m.name + "' cannot be read: " + error;
      return false;
    }
    uint64_t got = 0;
    for (;;) {
      const int64_t n = f->Read(buffer.get() + carry, kReadBlock);
      if (n < 0) {
        error = "the session's '" + m.name + "' is damaged: " + f->Error();
        return false;
      }
      if (n == 0) break;
      got += static_cast<uint64_t>(n);
      const size_t have = carry + static_cast<size_t>(n);
      // The largest multiple of unit: with unit 4, a carry of 2 and 1048575 new bytes, 1048576
      // bytes go to fn and 1 byte carries over.
      const size_t whole = have - have % unit;
      // A false from fn stops streaming without setting error; the caller owns that failure.
      if (whole > 0 && !fn(buffer.get(), whole)) return false;
      carry = have - whole;
      if (carry > 0) std::memmove(buffer.get(), buffer.get() + whole, carry);
    }
    // Reading fewer bytes than the archive lists for the member counts as a truncated chunk.
    if (got != m.size) {
      error = Format("the session's '%s' ends early: %llu of %llu bytes", m.name.c_str(),
                     static_cast<unsigned long long>(got), static_cast<unsigned long long>(m.size));
      return false;
    }
  }
  // Bytes left over after the last chunk are part of a sample that never ends.
  if (carry != 0) {
    error = Format("the session's logic data ends inside a sample (%zu of %zu bytes)", carry, unit);
    return false;
  }
  return true;
}

bool CSigrokSession::ReadLogic(const std::function<bool(const uint8_t*, size_t)>& fn) {
  return StreamMembers(logicChunks, static_cast<size_t>(unitSize), fn);
}

bool CSigrokSession::ReadAnalog(int index, const std::function<bool(const float*, size_t)>& fn) {
  // Chunks "analog-<device>-<index>-N"; when there are none, StreamMembers returns true without
  // calling fn.
  const auto chunks = ChunksOf(Format("%s-%d", analogPrefix.c_str(), index));
  return StreamMembers(chunks, sizeof(float), [&](const uint8_t* p, size_t n) {
    // Float32 little-endian as stored; copied out so that the values are aligned.
    std::vector<float> values(n / sizeof(float));
    std::memcpy(values.data(), p, values.size() * sizeof(float));
    return fn(values.data(), values.size());
  });
}

}  // namespace qv
