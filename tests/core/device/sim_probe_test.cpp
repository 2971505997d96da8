#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "core/capture/pl_doc.h"
#include "core/device/capture_control.h"
#include "core/device/probe_protocol.h"
#include "core/device/sim_probe_link.h"

using namespace qv;
namespace fs = std::filesystem;

namespace {

struct Sample {
  uint32_t time;
  uint16_t vbus, cc1, cc2;
};

// Reads from the open probe until `count` samples came; returns them.
std::vector<Sample> Drain(CSimProbeLink& link, size_t count) {
  std::vector<Sample> out;
  std::vector<uint8_t> buf(kProbeReadSize);
  while (out.size() < count) {
    int n = link.Read(buf.data(), kProbeReadSize, 50);
    EXPECT_GE(n, 0);
    if (n < 0) break;
    EXPECT_EQ(n % 64, 0);
    for (int off = 0; off + 64 <= n; off += 64) {
      uint16_t h = ReadU16(&buf[static_cast<size_t>(off)]);
      if (!(h & 0x2000) || h == 0xFFF0) continue;
      for (int k = 0; k < std::min(h & 15, 3); ++k) {
        const uint8_t* s = &buf[static_cast<size_t>(off + 2 + 16 * k)];
        out.push_back({ReadU32(s), ReadU16(s + 4), ReadU16(s + 8), ReadU16(s + 12)});
      }
    }
  }
  return out;
}

TEST(SimProbe, StreamsIdentifiesAndFollowsCommands) {
  SimProbeOptions o;
  o.timeScale = 5;
  CSimProbeLink link(o);
  ASSERT_TRUE(link.Valid());
  EXPECT_FALSE(CSimProbeLink(SimProbeOptions{"nosuch"}).Valid());

  CProbeConnection conn(link);
  ASSERT_TRUE(conn.CheckConnection(10));
  EXPECT_EQ(conn.Identity().firmwareText, "1.10");
  EXPECT_EQ(conn.Identity().serialText.size(), 24u);
  EXPECT_EQ(conn.Identity().serialText.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(link.CommandLog(), (std::vector<uint32_t>{6, 1, 1}));

  // Samples every 10 ms; command 6 switches to 2 ms.
  auto before = Drain(link, 20);
  EXPECT_EQ(before.back().time - before[before.size() - 2].time, 10000u);
  ASSERT_TRUE(conn.SetSampleInterval(2));
  auto after = Drain(link, 60);
  EXPECT_EQ(after.back().time - after[after.size() - 2].time, 2000u);

  // The probe's own Ra on CC1 pulls the line down next to the sink's Rd; removed, the level comes back.
  int cc1 = after.back().cc1;
  ASSERT_GT(cc1, 300);
  ASSERT_TRUE(conn.SetCcTermination(0, kTermRa));
  EXPECT_LT(Drain(link, 60).back().cc1, cc1 * 3 / 4);
  ASSERT_TRUE(conn.SetCcTermination(0, kTermNone));
  EXPECT_NEAR(Drain(link, 60).back().cc1, cc1, 50);

  // Unplugged: reads and presence fail; plugged again, a fresh stream connects.
  link.SetPlugged(false);
  uint8_t buf[64];
  EXPECT_EQ(link.Read(buf, sizeof buf, 10), -1);
  EXPECT_FALSE(conn.CheckConnection(10));
  EXPECT_FALSE(conn.CheckConnection(10));
  link.SetPlugged(true);
  EXPECT_TRUE(conn.CheckConnection(10));
  EXPECT_LT(link.StreamTimeUs(), 100000);
}

TEST(SimProbe, OldFirmwareIsRefusedUntilReplugged) {
  SimProbeOptions o;
  o.firmware = "1.00";
  CSimProbeLink link(o);
  CProbeConnection conn(link);
  EXPECT_FALSE(conn.CheckConnection(10));
  EXPECT_TRUE(conn.FirmwareRefused());
  link.SetFirmware("1.01");  // updated in place, but not re-plugged: still refused
  EXPECT_FALSE(conn.CheckConnection(10));
  link.SetPlugged(false);
  EXPECT_FALSE(conn.CheckConnection(10));
  link.SetPlugged(true);
  EXPECT_TRUE(conn.CheckConnection(10));
  EXPECT_EQ(conn.Identity().firmwareNumber, 0x0101);
}

TEST(SimProbe, CapturedFileDecodesToTheMessagesTheScenarioSent) {
  fs::path dir = fs::temp_directory_path() / ("qv-simcapture-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  SimProbeOptions o;
  o.timeScale = 4;
  o.recordSent = true;
  CSimProbeLink link(o);
  CPLDoc doc;
  {
    CCaptureControl ctl(link, doc);
    CaptureConfig cfg;
    cfg.record.folder = dir.string();
    cfg.record.baseName = "live";
    ctl.SetConfig(cfg);
    ctl.Start();
    ctl.Tick();
    ASSERT_TRUE(ctl.IsConnected());
    std::string error;
    ASSERT_TRUE(ctl.Run(error)) << error;
    // About three seconds of the scenario (attach, contract, VDMs, PR_Swap, EPR entry and its chunks),
    // waited for by what was decoded, not by the clock: a loaded machine generates in large steps.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((link.StreamTimeUs() < 3000000 || doc.store.PacketCount() <= 40) &&
           std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ctl.Tick();
    }
    ctl.Stop();
    while (ctl.thread.capturing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ctl.Tick();
  }
  CPLDoc reread;
  ASSERT_TRUE(reread.OpenDocument((dir / "live.plc").string()));
  fs::remove_all(dir);

  auto sent = link.SentMessages();
  ASSERT_GT(reread.store.PacketCount(), 40);
  EXPECT_EQ(reread.store.PacketCount(), doc.store.PacketCount());  // the live decode saw the same
  // The decoded messages are a gap-free run of what was sent, byte for byte, every CRC good.
  auto same = [](const CCCPacket& p, const sim::SentMessage& s) {
    return p.type == static_cast<uint32_t>(s.message.orderedSet) && p.ccLine == s.line &&
           p.byteCount == static_cast<int32_t>(s.message.bytes.size()) &&
           std::equal(s.message.bytes.begin(), s.message.bytes.end(), p.data.begin());
  };
  const CCCPacket* first = reread.store.PacketAt(0);
  size_t k = 0;
  while (k < sent.size() && !same(*first, sent[k])) ++k;
  ASSERT_LT(k, sent.size()) << "first decoded message was never sent";
  std::set<int> extendedTypes, dataTypes, controlTypes;
  for (int64_t i = 0; i < reread.store.PacketCount(); ++i) {
    const CCCPacket& p = *reread.store.PacketAt(i);
    ASSERT_LT(k + static_cast<size_t>(i), sent.size());
    EXPECT_TRUE(same(p, sent[k + static_cast<size_t>(i)])) << "message " << i;
    EXPECT_TRUE(p.crcOk) << "message " << i;
    (p.IsExtended()      ? extendedTypes
     : p.IsDataMessage() ? dataTypes
                         : controlTypes)
        .insert(p.GetMessageType());
  }
  EXPECT_TRUE(controlTypes.count(qv::kCtrlPrSwap));
  EXPECT_TRUE(dataTypes.count(qv::kDataVendorDefined));
  EXPECT_TRUE(dataTypes.count(qv::kDataEprMode));
  EXPECT_TRUE(extendedTypes.count(qv::kExtEprSourceCapabilities));
}

}  // namespace
