// Converting a 100 MB sigrok session (1-byte samples at 24 MHz, deflated chunks as sigrok writes them, PD
// bursts on CC1 and CC2 every 10 ms) into a record file, against reading its uncompressed logic data
// out of the session (inflating it, nothing else), measured in the same run, for a deflated and a stored
// session. Rounds alternate and each side takes its best. The target: the conversion runs at >= 1/4 of the
// read's speed. A plain read of the same bytes from a file is printed for comparison.
//
// Usage: bench_import [ROUNDS]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/import/session_import.h"
#include "core/import/sigrok_session.h"
#include "tests/core/capture/session_file.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Idle lines with a burst of BMC-like toggles (80/40 samples, about 300 kbit/s) every 10 ms, alternating
// between CC1 and CC2, and an unrelated channel toggling slowly.
std::vector<uint8_t> MakeLogic(size_t bytes) {
  std::vector<uint8_t> logic(bytes, 0);
  uint8_t level[2] = {0, 0};
  uint32_t x = 7;
  constexpr size_t kPeriod = 240000, kBurst = 24000;
  for (size_t at = 0; at < bytes; at += kPeriod) {
    const int line = static_cast<int>((at / kPeriod) % 2);
    for (size_t i = at + 1000; i < std::min(bytes, at + 1000 + kBurst);) {
      x = x * 1664525u + 1013904223u;
      i += (x >> 31) != 0 ? 40 : 80;
      level[line] ^= 1;
      for (size_t k = i; k < std::min(bytes, i + 80); ++k)
        logic[k] = static_cast<uint8_t>(level[line] << line);
    }
  }
  for (size_t i = 0; i < bytes; ++i) logic[i] |= static_cast<uint8_t>(((i >> 16) & 1) << 5);
  return logic;
}

double ReadPlain(const std::string& path) {
  std::vector<char> buf(1 << 20);
  const auto a = Clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY);
  while (::read(fd, buf.data(), buf.size()) > 0) {
  }
  ::close(fd);
  return Seconds(a, Clock::now());
}

// The session's logic data read out of the archive (inflated where deflated), and nothing done with it.
double ReadSession(const std::string& path) {
  const auto a = Clock::now();
  qv::CSigrokSession session;
  uint64_t sum = 0;
  if (session.Open(path))
    session.ReadLogic([&](const uint8_t* p, size_t n) {
      sum += p[n - 1];
      return true;
    });
  const double t = Seconds(a, Clock::now());
  return sum == ~uint64_t{0} ? 0 : t;
}

double Convert(const std::string& session, const std::string& out, qv::SessionImportReport& r) {
  const auto a = Clock::now();
  const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  r = qv::ImportSigrokSession(session, fd, {});
  ::close(fd);
  return Seconds(a, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path tmp = fs::temp_directory_path() / ("qv_bench_import_" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  const size_t bytes = size_t{100} << 20;
  importtest::Session s;
  s.sampleRate = "24 MHz";
  s.channels = {"CC1", "CC2", "D2", "D3", "D4", "D5", "D6", "D7"};
  s.logic = MakeLogic(bytes);
  s.chunkBytes = 4 << 20;
  const std::string plain = (tmp / "logic.bin").string();
  const std::string deflated = (tmp / "deflated.sr").string();
  const std::string stored = (tmp / "stored.sr").string();
  const std::string out = (tmp / "out.plc").string();
  {
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    std::fwrite(s.logic.data(), 1, s.logic.size(), f);
    std::fclose(f);
  }
  const bool made = importtest::Write(deflated, s);
  s.deflate = false;
  if (!made || !importtest::Write(stored, s)) {
    std::fprintf(stderr, "bench_import: cannot write the sessions in %s\n", tmp.c_str());
    return 1;
  }
  s.logic = {};
  double read = 1e9, conv = 1e9, convStored = 1e9, readDeflated = 1e9, readStored = 1e9;
  qv::SessionImportReport r;
  ReadPlain(plain);
  for (int i = 0; i < rounds; ++i) {
    read = std::min(read, ReadPlain(plain));
    readDeflated = std::min(readDeflated, ReadSession(deflated));
    readStored = std::min(readStored, ReadSession(stored));
    conv = std::min(conv, Convert(deflated, out, r));
    convStored = std::min(convStored, Convert(stored, out, r));
  }
  if (!r.Ok()) {
    std::fprintf(stderr, "bench_import: %s\n", r.error.c_str());
    return 1;
  }
  const double mb = static_cast<double>(bytes) / 1048576.0;
  std::printf("session: %.0f MiB of logic data (%.1f MiB deflated), %s\n", mb,
              static_cast<double>(fs::file_size(deflated)) / 1048576.0, r.Summary().c_str());
  std::printf("plain read of the logic data: %.1f ms (%.0f MiB/s)\n", read * 1e3, mb / read);
  std::printf("conversion, deflated session: %.1f ms (%.0f MiB/s)\n", conv * 1e3, mb / conv);
  std::printf("conversion, stored session:   %.1f ms (%.0f MiB/s)\n", convStored * 1e3, mb / convStored);
  std::printf("reading the logic data out of the session: deflated %.1f ms, stored %.1f ms\n",
              readDeflated * 1e3, readStored * 1e3);
  std::printf(
      "ratio (conversion speed / reading the session's logic data): deflated %.2f, stored %.2f "
      "(target >= 0.25)\n",
      readDeflated / conv, readStored / convStored);
  std::printf(
      "ratio (conversion speed / a plain read of the same bytes from a file): deflated %.2f, stored %.2f\n",
      read / conv, read / convStored);
  fs::remove_all(tmp);
  return readDeflated / conv >= 0.25 && readStored / convStored >= 0.25 ? 0 : 1;
}
