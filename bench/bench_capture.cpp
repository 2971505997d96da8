// The capture thread's throughput: simulated probe frames (dense traffic, samples every millisecond) go
// through the connection, the capture thread (16 KiB reads, live readouts, record-file writes) into a real
// record file. Prints the rate, the rate of a plain write of the same bytes in the same chunks, their ratio,
// and whether the rate reaches the 40 MB/s a high-speed bulk pipe can deliver at most.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/capture/pl_doc.h"
#include "core/device/capture_control.h"
#include "core/sim/sim_scenario.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kTotalBytes = 256ull << 20;
constexpr double kTargetMBps = 40.0;

// A probe that hands out a prepared stream as fast as it is read, `total` bytes in all.
class CStreamProbe final : public qv::ProbeLink {
 public:
  CStreamProbe(const std::vector<uint8_t>& frames, uint64_t total) : frames(frames), total(total) {}
  qv::ProbeOpenResult Open(int index) override {
    return index == 0 ? qv::ProbeOpenResult::kOpened : qv::ProbeOpenResult::kNoDevice;
  }
  std::string DevicePath() const override { return "bench"; }
  int GetDescriptor(uint8_t type, uint8_t index, uint16_t, uint8_t* buf, int size) override {
    std::string d;
    if (type == qv::kDescriptorDevice) d = std::string("\x12\x01", 2) + std::string(16, '\0');
    if (type == qv::kDescriptorString && index == qv::kFirmwareStringIndex)
      d = qv::MakeStringDescriptor("1.10");
    if (type == qv::kDescriptorString && index == qv::kSerialStringIndex)
      d = qv::MakeStringDescriptor("0123456789ABCDEF01234567");
    int n = std::min<int>(size, static_cast<int>(d.size()));
    std::memcpy(buf, d.data(), static_cast<size_t>(n));
    return d.empty() ? -1 : n;
  }
  int Read(uint8_t* buf, int size, int timeoutMs) override {
    if (!armed.load() || served >= total) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 1)));
      return 0;
    }
    size_t n = std::min<size_t>(static_cast<size_t>(size), frames.size() - pos);
    std::memcpy(buf, frames.data() + pos, n);
    pos = (pos + n) % frames.size();
    served += n;
    return static_cast<int>(n);
  }
  bool Write(const uint8_t*, int) override { return true; }
  void Abort() override {}
  void Close() override {}

  std::atomic<bool> armed{false};

 private:
  const std::vector<uint8_t>& frames;
  uint64_t total;
  size_t pos = 0;
  uint64_t served = 0;
};

double PlainWriteSeconds(const std::vector<uint8_t>& frames, const std::string& path) {
  auto t0 = Clock::now();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return -1;
  std::setvbuf(f, nullptr, _IONBF, 0);
  uint8_t header[64] = {0xF0, 0xFF};
  std::fwrite(header, 1, sizeof header, f);
  uint64_t written = 0;
  size_t pos = 0;
  while (written < kTotalBytes) {
    size_t n = std::min<size_t>(16384, frames.size() - pos);
    std::fwrite(frames.data() + pos, 1, n, f);
    pos = (pos + n) % frames.size();
    written += n;
  }
  std::fseek(f, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof header, f);
  std::fclose(f);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main() {
  // 16 MiB of dense traffic, repeated; whole 16 KiB transfers as the pipe delivers them.
  std::vector<uint8_t> frames;
  qv::sim::CSimSession session(qv::sim::MakeScenario("stress", 7));
  for (int64_t t = 100000; frames.size() < (16u << 20); t += 100000) session.GenerateUntil(t, frames);
  frames.resize((16u << 20));
  size_t sampleFrames = 0;
  for (size_t i = 0; i < frames.size(); i += 64) {
    uint16_t h = static_cast<uint16_t>(frames[i] | (frames[i + 1] << 8));
    if ((h & 0x2000) && h != 0xFFF0) ++sampleFrames;
  }

  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("qv-bench-capture-" + std::to_string(::getpid()));
  fs::create_directories(dir);

  CStreamProbe probe(frames, kTotalBytes);
  CPLDoc doc;
  CCaptureControl ctl(probe, doc);
  qv::CaptureConfig cfg;
  cfg.record.folder = dir.string();
  cfg.record.baseName = "bench";
  cfg.record.maxFileSizeMB = 9999;
  cfg.calibration.ratio[qv::kVbusMv] = 1010000;  // a real ratio, so the calibration does its float work
  ctl.SetConfig(cfg);
  ctl.connection.readTimeoutMs = 5;
  ctl.Start();
  ctl.Tick();
  std::string error;
  if (!ctl.IsConnected() || !ctl.Run(error)) {
    std::fprintf(stderr, "bench_capture: cannot start the capture: %s\n", error.c_str());
    return 1;
  }
  auto t0 = Clock::now();
  probe.armed = true;
  while (ctl.writer.captureBytes.load() < kTotalBytes)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  double captureSec = std::chrono::duration<double>(Clock::now() - t0).count();
  ctl.Stop();
  while (ctl.thread.capturing.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  double finishSec = std::chrono::duration<double>(Clock::now() - t0).count();
  int32_t vbus = ctl.thread.calibrated[qv::kVbusMv].load();
  ctl.Close();

  double plainSec = PlainWriteSeconds(frames, (dir / "plain.plc").string());
  fs::remove_all(dir);

  double mb = static_cast<double>(kTotalBytes) / 1e6;
  double rate = mb / finishSec;
  double plainRate = mb / plainSec;
  std::printf("bench_capture: %.0f MB of frames (%.1f%% sample frames) through the capture thread\n", mb,
              100.0 * static_cast<double>(sampleFrames) / static_cast<double>(frames.size() / 64));
  std::printf("  capture thread : %8.1f MB/s  (%.3f s, file finished at %.3f s; last VBUS readout %d mV)\n",
              mb / captureSec, captureSec, finishSec, vbus);
  std::printf("  plain write    : %8.1f MB/s  (%.3f s)\n", plainRate, plainSec);
  std::printf("  ratio capture / plain write: %.2f\n", rate / plainRate);
  std::printf("  target %.0f MB/s: %s\n", kTargetMBps, rate >= kTargetMBps ? "met" : "NOT met");
  return rate >= kTargetMBps ? 0 : 1;
}
