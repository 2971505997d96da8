#include <gtest/gtest.h>

#include "core/capture/capture_store.h"
#include "core/capture/packet_decoder.h"

namespace {

// The store files packets as the decode pass hands them over: by time.
std::unique_ptr<CCCPacket> Packet(uint64_t time, int line = 0) {
  auto p = std::make_unique<CCCPacket>();
  p->time = time;
  p->ccLine = line;
  return p;
}

struct CollectSink : qv::StatusSink {
  std::vector<std::string> texts;
  void SetStatusText(const std::string& t) override { texts.push_back(t); }
};

void AddSample(CCaptureStore& s, uint64_t time, uint16_t mv, int16_t ma) {
  CVbusInfo v;
  v.time = time;
  v.vbusMv = mv;
  v.vbusMa = ma;
  s.AppendSample(v, time);
}

}  // namespace

TEST(CaptureStore, FilesPacketsInTimeOrder) {
  CCaptureStore s;
  s.InsertPacket(Packet(50, 0));
  s.InsertPacket(Packet(250, 0));
  s.InsertPacket(Packet(250, 1));  // same time: after the earlier arrival
  s.InsertPacket(Packet(150, 1));  // a CC2 run closing late goes before the later CC1 run
  s.InsertPacket(Packet(10, 1));   // before everything
  const uint64_t want[][2] = {{10, 1}, {50, 0}, {150, 1}, {250, 0}, {250, 1}};
  ASSERT_EQ(s.PacketCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.Packets()[i]->time, want[i][0]) << i;
    EXPECT_EQ(s.Packets()[i]->ccLine, static_cast<int>(want[i][1])) << i;
    EXPECT_EQ(s.Packets()[i]->index, i);
  }
  EXPECT_EQ(s.PacketAt(5), nullptr);
  EXPECT_EQ(s.PacketAt(-1), nullptr);
}

TEST(CaptureStore, OutOfOrderArrivalsFileAsOneByOneInsertsWouldAtBoundedWork) {
  // Two lines whose times lie far apart (or a flipped stamp bit) make every message of one line go before
  // the other's. Order and numbering must be those of inserting one by one after the last entry at or
  // before each (equal times in arrival order, renumbering from the insertion point; a trim leaves the
  // numbers of the entries before it stale), and the work must stay linear when the list is read rarely.
  struct Case {
    const char* name;
    int count;
    uint64_t far;   // added to the times of the even arrivals
    uint64_t lag;   // taken from the times of the odd arrivals
    int readEvery;  // 0: read only at the end
    int trimAt;     // -1: never; else trim to a limit of count / 4 once, after this many inserts
  };
  const Case cases[] = {
      {"far-apart line bases", 8000, uint64_t{1} << 40, 0, 0, -1},
      {"flipped stamp bit on a busy line", 8000, uint64_t{1} << 31, 0, 0, -1},
      {"a run closing after later runs of the other line", 6000, 0, 25, 0, -1},
      {"equal times across lines", 6000, 0, 20, 0, -1},
      {"read while filing", 3000, uint64_t{1} << 40, 0, 97, -1},
      {"trim between arrivals", 3000, 0, 25, 0, 1501},
  };
  struct Entry {
    uint64_t time, arrival;
    int32_t index;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCaptureStore s;
    std::vector<Entry> model;
    for (int i = 0; i < c.count; ++i) {
      if (i == c.trimAt) {
        qv::StoreLimits limits;
        limits.maxPackets = c.count / 4;
        limits.autoRemovePackets = true;
        s.RefreshLimits(limits);
        s.Trim();
        model.erase(model.begin(), model.end() - c.count / 4);
      }
      const uint64_t time =
          1000 + static_cast<uint64_t>(i / 2) * 10 + (i % 2 == 0 ? c.far : 0) - (i % 2 == 1 ? c.lag : 0);
      auto p = Packet(time, i % 2);
      p->absTime = static_cast<uint64_t>(i);  // the arrival, to check the order by
      s.InsertPacket(std::move(p));
      size_t pos = model.size();
      while (pos > 0 && model[pos - 1].time > time) --pos;
      model.insert(model.begin() + static_cast<ptrdiff_t>(pos), {time, static_cast<uint64_t>(i), 0});
      for (size_t k = pos; k < model.size(); ++k) model[k].index = static_cast<int32_t>(k);
      if (c.readEvery != 0 && i % c.readEvery == 0) {
        ASSERT_NE(s.PacketAt(0), nullptr);
      }
    }
    ASSERT_EQ(s.PacketCount(), static_cast<int64_t>(model.size()));
    for (size_t i = 0; i < model.size(); ++i) {
      const CCCPacket* p = s.PacketAt(static_cast<int64_t>(i));
      ASSERT_EQ(p->absTime, model[i].arrival) << i;
      ASSERT_EQ(p->index, model[i].index) << i;
    }
    if (c.readEvery == 0) {
      EXPECT_LE(s.FilingSteps(), 3u * static_cast<uint64_t>(c.count));
    }
  }
}

TEST(CaptureStore, LookupByDisplayTime) {
  CCaptureStore s;
  for (uint64_t t : {100, 200, 300}) s.InsertPacket(Packet(t));
  s.SetTimeOrigin(50, false);
  int64_t idx = -1;
  EXPECT_EQ(s.PacketAtTime(49), nullptr);  // before the first (display time 50)
  EXPECT_EQ(s.PacketAtTime(50, &idx), s.Packets()[0].get());
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(s.PacketAtTime(249, &idx), s.Packets()[1].get());
  EXPECT_EQ(s.PacketAtTime(10000, &idx), s.Packets()[2].get());
}

TEST(CaptureStore, TimeOriginRelativeAddsUp) {
  CCaptureStore s;
  EXPECT_EQ(s.SetTimeOrigin(2000000, true), 2000000);
  s.SetTimeOrigin(1000000, true);
  EXPECT_EQ(s.TimeOrigin(), 3000000u);
  EXPECT_EQ(s.SetTimeOrigin(0, false), -3000000);
  EXPECT_EQ(s.TimeOrigin(), 0u);
}

TEST(CaptureStore, TrimRemovesATenthPastTheLimitAndEachFlagGovernsItsOwnList) {
  qv::StoreLimits lim;
  lim.maxPackets = 100;
  lim.maxSamples = 100;
  lim.autoRemovePackets = true;
  CCaptureStore s(lim);
  for (int i = 0; i < 110; ++i) s.InsertPacket(Packet(static_cast<uint64_t>(i)));
  for (int i = 0; i < 111; ++i) AddSample(s, static_cast<uint64_t>(i), 5000, 0);
  s.SetMarkerA(s.Packets()[3].get());
  s.Trim();
  EXPECT_EQ(s.PacketCount(), 110);  // not above the limit x 1.1
  s.InsertPacket(Packet(110));
  s.Trim();
  EXPECT_EQ(s.PacketCount(), 100);  // grew to 111, then the oldest 11 went
  EXPECT_TRUE(s.PacketsRemoved());
  EXPECT_EQ(s.Packets()[0]->time, 11u);
  EXPECT_EQ(s.MarkerA(), nullptr);  // its packet is gone
  // Samples are not auto-removed (their flag is clear): the list is full instead.
  EXPECT_EQ(s.SampleCount(), 111);
  EXPECT_TRUE(s.SamplesFull());
  EXPECT_FALSE(s.PacketsFull());
}

TEST(CaptureStore, TrimForgetsReferencesToRemovedPackets) {
  qv::StoreLimits lim;
  lim.maxPackets = 10;
  lim.autoRemovePackets = true;
  CCaptureStore s(lim);
  for (int i = 0; i < 12; ++i) s.InsertPacket(Packet(static_cast<uint64_t>(i)));
  s.Packets()[11]->sourceCapsRef = s.Packets()[0].get();
  const CCCPacket* lastSourceCaps = s.Packets()[1].get();  // the decoder's, outside the store
  s.Trim(&lastSourceCaps);
  ASSERT_EQ(s.PacketCount(), 10);
  EXPECT_EQ(s.Packets()[9]->sourceCapsRef, nullptr);
  EXPECT_EQ(lastSourceCaps, nullptr);
}

TEST(CaptureStore, ClearShowsProgressAndKeepsLimits) {
  qv::StoreLimits lim;
  lim.maxPackets = 7;
  CCaptureStore s(lim);
  for (int i = 0; i < 250; ++i) AddSample(s, static_cast<uint64_t>(i), 5000, 0);
  s.ApplyFileMarks({.bookmarks = {5}}, 0);
  CollectSink sink;
  s.Clear(sink);
  const std::vector<std::string> want = {"Deleting VBUS Info... 0%", "Deleting VBUS Info... 40%",
                                         "Deleting VBUS Info... 80%"};
  EXPECT_EQ(sink.texts, want);
  EXPECT_EQ(s.SampleCount(), 0);
  EXPECT_TRUE(s.Marks().bookmarks.empty());
  EXPECT_EQ(s.Limits().maxPackets, 7);
}

TEST(CaptureStore, Energy) {
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, int16_t>> samples;  // (time µs, mA) at 5000 mV
    int64_t t1, t2;
    float forward, reverse;
  };
  const Case cases[] = {
      {"one second at +1 A", {{0, 1000}, {500000, 1000}, {1000000, 1000}}, 0, 1000000, 5000.0f, 0.0f},
      {"reverse current", {{0, -1000}, {1000000, -1000}}, 0, 1000000, 0.0f, 5000.0f},
      {"window inside, interpolated", {{0, 1000}, {1000000, 1000}}, 250000, 750000, 2500.0f, 0.0f},
      {"sign change splits into triangles", {{0, 1000}, {1000000, -1000}}, 0, 1000000, 1250.0f, 1250.0f},
      // Zero crossing at 0.75 s: 3 A falling to 0 on one side, 0 to -1 A on the other.
      {"uneven sign change", {{0, 3000}, {1000000, -1000}}, 0, 1000000, 5625.0f, 625.0f},
      // Crossing at 0.25 s, the window ending at 0.75 s (2 A).
      {"reverse to forward, cut by the window", {{0, -1000}, {1000000, 3000}}, 0, 750000, 2500.0f, 625.0f},
  };
  for (const Case& c : cases) {
    CCaptureStore s;
    for (auto [t, ma] : c.samples) AddSample(s, static_cast<uint64_t>(t), 5000, ma);
    float fwd = -1, rev = -1;
    ASSERT_TRUE(s.Energy(c.t1, c.t2, fwd, rev)) << c.name;
    EXPECT_NEAR(fwd, c.forward, 0.01) << c.name;
    EXPECT_NEAR(rev, c.reverse, 0.01) << c.name;
  }
  CCaptureStore s;
  AddSample(s, 100, 5000, 1000);
  float f, r;
  EXPECT_FALSE(s.Energy(50, 200, f, r));  // nothing at or before t1
}

TEST(Decoder, CrcAndLineCode) {
  const uint8_t goodCrc[] = {0x41, 0x00};  // a GoodCRC header seen on a real line with CRC A8BB6CBB
  EXPECT_EQ(qv::Crc32(goodCrc, 2), 0xA8BB6CBBu);
  EXPECT_EQ(qv::DecodeLineCode(0x1E), 0x0);
  EXPECT_EQ(qv::DecodeLineCode(0x1D), 0xF);
  EXPECT_EQ(qv::DecodeLineCode(0x18), qv::kSymSync1);
  EXPECT_EQ(qv::DecodeLineCode(0x0D), qv::kSymEop);
  EXPECT_EQ(qv::DecodeLineCode(0x00), qv::kSymInvalid);
}

TEST(CaptureStore, PacketsTakenOutAfterATimeChangeTheListsRevision) {
  // What caches walks of the list (the graph's PD band) must see the packets go, as after a trim.
  CCaptureStore s;
  for (uint64_t t : {10, 20, 30}) s.InsertPacket(Packet(t));
  const uint64_t before = s.PacketsRevision();
  EXPECT_EQ(s.RemovePacketsAfter(15), 2u);
  EXPECT_EQ(s.PacketCount(), 1);
  EXPECT_NE(s.PacketsRevision(), before);
  const uint64_t after = s.PacketsRevision();
  EXPECT_EQ(s.RemovePacketsAfter(15), 0u);  // nothing went: nothing changed
  EXPECT_EQ(s.PacketsRevision(), after);
}
