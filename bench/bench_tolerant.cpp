// The tolerant decode path: what it costs on ordinary captures, and what it keeps on a jittery line.
//   bench_tolerant [--mb N] [--dir DIR] [--keep] [--only long|stress]
// 1. Makes a `long` and a `stress` capture of N MiB (default 64) and decodes each with the setting off and
//    on, rounds alternating, best of five each: the ratio of the decode rates (target at least 0.8).
// 2. A jitter sweep: messages sent with every edge moved by a whole number of ticks up to +-0, +-1, +-2
//    at 2.4 MHz (divider 20) and 4 MHz (divider 12); the share of good messages each path keeps.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_capture_file.h"
#include "core/capture/capture_store.h"
#include "core/capture/packet_decoder.h"
#include "core/capture/pl_doc.h"
#include "core/sim/pd_encoder.h"
#include "core/sim/sim_random.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double DecodeSeconds(const std::string& path, bool tolerant, int64_t& packets, int64_t& recovered) {
  CPLDoc doc;
  qv::DecodeOptions o;
  o.tolerant = tolerant;
  doc.pass.SetOptions(o);
  auto t0 = std::chrono::steady_clock::now();
  doc.OpenDocument(path);
  auto t1 = std::chrono::steady_clock::now();
  packets = doc.store.PacketCount();
  recovered = 0;
  for (const auto& p : doc.store.Packets()) recovered += p->recovered ? 1 : 0;
  return Seconds(t0, t1);
}

// Share of `count` random messages at this jitter that come back with their bytes and a good CRC.
void JitterShare(int divider, int jitterTicks, int count, double& strictShare, double& tolerantShare,
                 int& wrong) {
  qv::sim::CSimRandom rng(static_cast<uint64_t>(divider * 1000 + jitterTicks));
  int kept[2] = {0, 0};
  CCaptureStore store;
  for (int m = 0; m < count; ++m) {
    const int objects = static_cast<int>(rng.Range(0, 7));
    std::vector<uint8_t> bytes(static_cast<size_t>(2 + 4 * objects));
    for (auto& b : bytes) b = static_cast<uint8_t>(rng.Next());
    bytes[1] = static_cast<uint8_t>((bytes[1] & 0x8F) | (objects << 4));
    qv::sim::MessageOptions opt;
    opt.line.jitterTicks = jitterTicks;
    const auto bits = qv::sim::BuildLineBits(qv::sim::OrderedSet::kSop, bytes, opt);
    const double ui = rng.Uniform(3.03, 3.7);
    qv::sim::CSimRandom edgeRng = rng.Fork();
    const auto edges = qv::sim::BmcEdgeOffsets(bits, divider, ui, 0.0, -1, 1, edgeRng, opt.line);
    for (int tolerant = 0; tolerant < 2; ++tolerant) {
      CCCPacket p;
      p.tickDivider = divider;
      p.edges.reset(new EdgeCell[qv::kMaxEdgeCells]);
      for (size_t i = 1; i < edges.size() && p.edgeCount < qv::kMaxEdgeCells; ++i)
        p.edges[p.edgeCount++] = NewCell(static_cast<uint8_t>(edges[i] - edges[i - 1]));
      qv::DecoderState decoder;
      qv::DecodeOptions o;
      o.tolerant = tolerant != 0;
      qv::DecodePacket(p, 0, decoder, store, o);
      if (!p.crcOk) continue;
      if (p.byteCount == static_cast<int>(bytes.size()) &&
          std::memcmp(p.data.data(), bytes.data(), bytes.size()) == 0)
        ++kept[tolerant];
      else
        ++wrong;
    }
  }
  strictShare = static_cast<double>(kept[0]) / count;
  tolerantShare = static_cast<double>(kept[1]) / count;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [mb, dir, keep, only] = qv::bench::ParseSynthOptions(argc, argv, 64);
  bool ok = true;
  for (const char* scenario : {"long", "stress"}) {
    if (!only.empty() && only != scenario) continue;
    const std::string path = dir + "/bench_tolerant_" + scenario + ".plc";
    if (!qv::bench::WriteScenarioCapture(path, scenario, mb, "bench_tolerant")) return 2;
    double tOff = 1e9, tOn = 1e9;
    int64_t packets = 0, packetsOn = 0, recovered = 0, none = 0;
    for (int round = 0; round < 5; ++round) {
      tOff = std::min(tOff, DecodeSeconds(path, false, packets, none));
      tOn = std::min(tOn, DecodeSeconds(path, true, packetsOn, recovered));
    }
    const double ratio = tOff / tOn;
    std::printf("%s: %lld messages, %lld recovered with the setting on\n", scenario,
                static_cast<long long>(packets), static_cast<long long>(recovered));
    std::printf("  setting off %8.0f messages/s\n", static_cast<double>(packets) / tOff);
    std::printf("  setting on  %8.0f messages/s  ratio to off %.3f (target at least 0.8)\n",
                static_cast<double>(packetsOn) / tOn, ratio);
    ok = ok && ratio >= 0.8 && packets == packetsOn;
    if (!keep) std::filesystem::remove(path);
  }

  std::printf("jitter sweep: share of good messages kept (strict / tolerant), 2000 messages each\n");
  int wrong = 0;
  for (int divider : {20, 12}) {
    for (int jitter = 0; jitter <= 2; ++jitter) {
      double strictShare = 0, tolerantShare = 0;
      JitterShare(divider, jitter, 2000, strictShare, tolerantShare, wrong);
      std::printf("  divider %2d (%.1f MHz) +-%d tick: strict %5.1f %%  tolerant %5.1f %%%s\n", divider,
                  48.0 / divider, jitter, strictShare * 100, tolerantShare * 100,
                  divider == 20 && jitter == 1 ? " (target at least 95 %)" : "");
      if (divider == 20 && jitter == 1) ok = ok && tolerantShare >= 0.95;
    }
  }
  std::printf("good CRC with wrong bytes: %d (target 0)\n", wrong);
  ok = ok && wrong == 0;
  std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
  return ok ? 0 : 1;
}
