/*
 * Open chooses among plugged probes only and keeps the chosen probe's position in the row, and the
 * other link calls serve that probe until it is unplugged. GetDescriptor answers from its firmware
 * and serial texts. Read pops one queued chunk per call. Write logs every frame it receives. One
 * mutex guards all state, so the test thread can push chunks, unplug or swap probes and read the
 * log while the connection runs on another thread.
 */
#pragma once
// A scripted ProbeLink for the device tests: a row of probes (firmware, serial, busy, plugged), a queue of
// byte chunks the open probe delivers, and a log of the commands written to it.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/device/probe_link.h"
#include "core/device/probe_protocol.h"

struct FakeProbe {
  std::string firmware = "1.10";
  std::string serial = "0123456789ABCDEF01234567";
  bool busy = false;
  bool plugged = true;
};

class CFakeProbeLink final : public qv::ProbeLink {
 public:
  using Probe = FakeProbe;
  CFakeProbeLink() : probes{FakeProbe{}} {}
  explicit CFakeProbeLink(std::vector<Probe> probes) : probes(std::move(probes)) {}

  // The index counts plugged probes only, so with {unplugged, plugged, plugged}, Open(1) opens
  // position 2. A busy probe at that count gives kInUse without trying a later one, and an index
  // past the plugged count gives kNoDevice.
  qv::ProbeOpenResult Open(int index) override {
    std::lock_guard<std::mutex> g(lock);
    int present = -1;
    for (size_t i = 0; i < probes.size(); ++i) {
      if (!probes[i].plugged) continue;
      if (++present == index) {
        if (probes[i].busy) return qv::ProbeOpenResult::kInUse;
        open = static_cast<int>(i);
        ++opens;
        return qv::ProbeOpenResult::kOpened;
      }
    }
    return qv::ProbeOpenResult::kNoDevice;
  }
  std::string DevicePath() const override { return open >= 0 ? "fake:" + std::to_string(open) : ""; }
  // Besides an 18-byte device descriptor that is zero past its length and type bytes, it serves
  // the firmware and serial strings. The copy is cut to size and the copied count is returned, and
  // any other request gives -1.
  int GetDescriptor(uint8_t type, uint8_t index, uint16_t, uint8_t* buf, int size) override {
    std::lock_guard<std::mutex> g(lock);
    if (!Usable()) return -1;
    std::string d;
    if (type == qv::kDescriptorDevice) {
      d.assign(18, '\0');
      d[0] = 18;
      d[1] = 1;
    } else if (type == qv::kDescriptorString && index == qv::kFirmwareStringIndex) {
      // Only firmware reads are counted, which shows whether a refused probe is identified again.
      ++identityReads;
      d = qv::MakeStringDescriptor(probes[open].firmware);
    } else if (type == qv::kDescriptorString && index == qv::kSerialStringIndex) {
      d = qv::MakeStringDescriptor(probes[open].serial);
    } else {
      return -1;
    }
    int n = std::min<int>(size, static_cast<int>(d.size()));
    std::memcpy(buf, d.data(), static_cast<size_t>(n));
    return n;
  }
  // Each call hands out one chunk, whatever its length, and bytes beyond size are dropped rather
  // than kept for the next read.
  int Read(uint8_t* buf, int size, int timeoutMs) override {
    {
      std::lock_guard<std::mutex> g(lock);
      if (!Usable()) return -1;
      if (!chunks.empty()) {
        std::vector<uint8_t> c = std::move(chunks.front());
        chunks.pop_front();
        int n = std::min<int>(size, static_cast<int>(c.size()));
        std::memcpy(buf, c.data(), static_cast<size_t>(n));
        return n;
      }
    }
    // It sleeps outside the lock so Push is not blocked, then reports 0 bytes as a timeout would.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 2)));
    return 0;
  }
  bool Write(const uint8_t* buf, int size) override {
    std::lock_guard<std::mutex> g(lock);
    if (!Usable()) return false;
    commands.emplace_back(buf, buf + size);
    return true;
  }
  void Abort() override {}
  void Close() override {
    std::lock_guard<std::mutex> g(lock);
    open = -1;
  }

  // Test side.
  void Push(std::vector<uint8_t> chunk) {
    std::lock_guard<std::mutex> g(lock);
    chunks.push_back(std::move(chunk));
  }
  size_t Pending() {
    std::lock_guard<std::mutex> g(lock);
    return chunks.size();
  }
  void SetPlugged(size_t i, bool plugged) {
    std::lock_guard<std::mutex> g(lock);
    probes[i].plugged = plugged;
  }
  void SetProbe(size_t i, Probe p) {
    std::lock_guard<std::mutex> g(lock);
    probes[i] = std::move(p);
  }
  std::vector<std::vector<uint8_t>> Commands() {
    std::lock_guard<std::mutex> g(lock);
    return commands;
  }
  int IdentityReads() {
    std::lock_guard<std::mutex> g(lock);
    return identityReads;
  }
  int OpenIndex() {
    std::lock_guard<std::mutex> g(lock);
    return open;
  }

 private:
  // Unplugging leaves open set, so OpenIndex still reports the probe until Close is called. In the
  // meantime this check makes GetDescriptor, Read and Write fail.
  bool Usable() const { return open >= 0 && probes[open].plugged; }

  std::mutex lock;
  std::vector<Probe> probes;
  int open = -1;
  int opens = 0;
  int identityReads = 0;
  std::deque<std::vector<uint8_t>> chunks;
  std::vector<std::vector<uint8_t>> commands;
};

// One sample frame with up to three samples (count field as given, which may exceed 3).
struct TestSample {
  uint32_t time;
  uint16_t vbusMv;
  int16_t vbusRaw = 0;
  uint16_t cc1Mv = 0;
  int16_t cc1Raw = 0;
  uint16_t cc2Mv = 0;
  int16_t cc2Raw = 0;
};

// The first word is 0x2000 ORed with the count field, followed by up to three 16-byte samples from
// byte 2. Two samples give 0x2002, with the second sample at byte 18. A countField of 5 with three
// samples writes 0x2005 but still only three samples.
inline std::vector<uint8_t> SampleFrame(const std::vector<TestSample>& samples, int countField = -1) {
  std::vector<uint8_t> f(64, 0);
  qv::WriteU16(f.data(), static_cast<uint16_t>(0x2000 | (countField >= 0 ? countField : samples.size())));
  for (size_t k = 0; k < samples.size() && k < 3; ++k) {
    uint8_t* s = f.data() + 2 + 16 * k;
    qv::WriteU32(s, samples[k].time);
    qv::WriteU16(s + 4, samples[k].vbusMv);
    qv::WriteU16(s + 6, static_cast<uint16_t>(samples[k].vbusRaw));
    qv::WriteU16(s + 8, samples[k].cc1Mv);
    qv::WriteU16(s + 10, static_cast<uint16_t>(samples[k].cc1Raw));
    qv::WriteU16(s + 12, samples[k].cc2Mv);
    qv::WriteU16(s + 14, static_cast<uint16_t>(samples[k].cc2Raw));
  }
  return f;
}
