// Cross-message decoding state: sender ports across power-role swaps, Request -> Source_Capabilities
// links, and chunked extended messages.
#include <gtest/gtest.h>

#include "core/capture/capture_records.h"
#include "core/capture/packet_decoder.h"

namespace {

struct Hdr {
  int type;
  int objects = 0;
  bool source = false;  // power role bit 8
  bool dfp = false;     // data role bit 5
  bool extended = false;
  int rev = 2;  // 3.0
};

std::unique_ptr<CCCPacket> Msg(const Hdr& h, uint32_t os = qv::kTypeSop, uint16_t ext = 0,
                               const std::vector<uint8_t>& payload = {}) {
  auto p = std::make_unique<CCCPacket>();
  p->type = os;
  uint16_t w = static_cast<uint16_t>(h.type | (h.dfp ? 0x20 : 0) | (h.rev << 6) | (h.source ? 0x100 : 0) |
                                     (h.objects << 12) | (h.extended ? 0x8000 : 0));
  p->data[0] = static_cast<uint8_t>(w);
  p->data[1] = static_cast<uint8_t>(w >> 8);
  int n = 2;
  if (h.extended) {
    p->data[2] = static_cast<uint8_t>(ext);
    p->data[3] = static_cast<uint8_t>(ext >> 8);
    n = 4;
  }
  for (uint8_t b : payload) p->data[static_cast<size_t>(n++)] = b;
  p->byteCount = 2 + h.objects * 4;
  p->crcOk = true;
  return p;
}

// Feeds messages to one decoder state, keeping them alive, and answers each one's sender port.
struct Tracker {
  qv::DecoderState s;
  std::vector<std::unique_ptr<CCCPacket>> keep;
  uint32_t Send(const Hdr& h, uint32_t os = qv::kTypeSop) {
    keep.push_back(Msg(h, os));
    qv::TrackSenderPort(*keep.back(), s);
    return keep.back()->senderPort;
  }
};

uint16_t Ext(int size, int chunk, bool request = false, bool chunked = true) {
  return static_cast<uint16_t>(size | (request ? 0x400 : 0) | (chunk << 11) | (chunked ? 0x8000 : 0));
}

}  // namespace

TEST(SenderPort, TwoPowerRoleSwapsRestoreThePortTable) {
  Tracker t;
  auto& s = t.s;
  auto send = [&](const Hdr& h, uint32_t os = qv::kTypeSop) { return t.Send(h, os); };
  // Port 1 starts as Source and DFP.
  EXPECT_EQ(send({1, 2, true, true}), 1u);  // Source_Capabilities
  EXPECT_EQ(s.dfpPort, 1u);
  EXPECT_EQ(s.ufpPort, 2u);
  for (int swap = 0; swap < 2; ++swap) {
    const uint32_t src = s.sourcePort, snk = s.sinkPort;
    EXPECT_EQ(send({10, 0, false, swap == 1}), snk);  // PR_Swap from the Sink
    send({3, 0, true, swap == 0});                    // Accept
    EXPECT_EQ(send({6, 0, false, swap == 0}), src);   // PS_RDY from the old Source, now Sink
    EXPECT_EQ(send({6, 0, true, swap == 1}), snk);    // PS_RDY from the new Source
    EXPECT_FALSE(s.swapInProgress);
    EXPECT_EQ(s.sourcePort, snk);
    EXPECT_EQ(s.sinkPort, src);
  }
  EXPECT_EQ(s.sourcePort, 1u);
  EXPECT_EQ(s.sinkPort, 2u);
  // SOP' from a cable plug is port 3; without the cable-plug bit it is the Source port here.
  EXPECT_EQ(send({1, 1, true}, qv::kTypeSopPrime), 3u);
  EXPECT_EQ(send({1, 1, false}, qv::kTypeSopPrime), 1u);
}

// A PR_Swap that is not accepted leaves the port table alone, and the PS_RDY of the next contract comes from
// the Source. A Soft_Reset must end the swap too: otherwise the Accept answering it counts as the swap's and
// that PS_RDY flips the table.
TEST(SenderPort, SwapEndedWithoutPowerChangeKeepsThePortTable) {
  struct Case {
    const char* what;
    int answer;      // control message type from the Source after PR_Swap, 0: none
    bool hardReset;  // a Hard Reset follows the PR_Swap instead
  };
  for (const Case& c : {Case{"Wait", 12, false}, Case{"Reject", 4, false}, Case{"Soft_Reset", 13, false},
                        Case{"Hard Reset", 0, true}}) {
    SCOPED_TRACE(c.what);
    Tracker t;
    auto& s = t.s;
    auto send = [&](const Hdr& h, uint32_t os = qv::kTypeSop) { return t.Send(h, os); };
    send({1, 1, true, true});                    // Source_Capabilities from port 1
    EXPECT_EQ(send({10, 0, false, false}), 2u);  // PR_Swap from the Sink
    if (c.answer) {
      EXPECT_EQ(send({c.answer, 0, true, true}), 1u);
    }
    if (c.hardReset) send({0}, qv::kTypeHardReset);
    EXPECT_FALSE(s.swapInProgress);
    EXPECT_EQ(send({3, 0, false, false}), 2u);  // Accept from the Sink (of the Soft_Reset)
    EXPECT_EQ(send({1, 1, true, true}), 1u);    // the contract again
    EXPECT_EQ(send({6, 0, true, true}), 1u);    // PS_RDY from the Source
    EXPECT_EQ(s.sourcePort, 1u);
    EXPECT_EQ(s.sinkPort, 2u);
  }
}

// A message that fails its CRC was not taken by the other end: it changes no tracking state.
TEST(SenderPort, MessageWithBadCrcChangesNothing) {
  qv::DecoderState s;
  auto bad = [&](const Hdr& h) {
    auto p = Msg(h);
    p->crcOk = false;
    qv::TrackSenderPort(*p, s);
    return p;
  };
  auto caps = bad({1, 1, true, true});
  EXPECT_EQ(caps->senderPort, 1u);  // still attributed from its header
  EXPECT_EQ(s.dfpPort, 0u);         // but teaches nothing
  EXPECT_EQ(s.lastSourceCaps, nullptr);
  bad({10, 0, false, false});  // PR_Swap
  EXPECT_FALSE(s.swapInProgress);
}

TEST(SenderPort, RequestLinksTheSourceCapabilitiesItAnswers) {
  qv::DecoderState s;
  auto early = Msg({2, 1, false});
  qv::TrackSenderPort(*early, s);
  EXPECT_EQ(early->sourceCapsRef, nullptr);  // no Source_Capabilities yet
  auto caps = Msg({1, 3, true, true});
  qv::TrackSenderPort(*caps, s);
  auto request = Msg({2, 1, false});
  qv::TrackSenderPort(*request, s);
  EXPECT_EQ(request->sourceCapsRef, caps.get());
}

TEST(Reassembly, ChunkedMessageAnsweredChunkByChunk) {
  qv::DecoderState s;
  std::vector<uint8_t> data(40);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
  auto c0 = Msg({17, 7, true, true, true}, qv::kTypeSop, Ext(40, 0), {data.begin(), data.begin() + 26});
  auto req = Msg({17, 1, false, false, true}, qv::kTypeSop, Ext(0, 1, true));
  auto c1 = Msg({17, 4, true, true, true}, qv::kTypeSop, Ext(40, 1), {data.begin() + 26, data.end()});
  for (auto* p : {c0.get(), req.get(), c1.get()}) qv::Reassemble(*p, s);
  EXPECT_TRUE(c0->ownsChunkBuffer);
  EXPECT_EQ(c0->chunkLength, 26);
  EXPECT_EQ(req->chunkBuffer, nullptr);  // the chunk request leaves the reassembly alone
  EXPECT_FALSE(c1->ownsChunkBuffer);
  EXPECT_EQ(c1->chunkBuffer, c0->chunkBuffer);
  EXPECT_EQ(c1->chunkOffset, 26u);
  EXPECT_EQ(c1->chunkLength, 14);
  EXPECT_EQ(c1->chunkTotal, 40u);
  EXPECT_EQ(std::vector<uint8_t>(c1->chunkBuffer, c1->chunkBuffer + 40), data);
  EXPECT_EQ(s.expectedChunk, -1);  // complete
  c0.reset();                      // the buffer lives on with the chunk that still uses it
  EXPECT_EQ(c1->chunkBuffer[39], 40);
}

TEST(Reassembly, MissingMiddleChunkDropsTheMessage) {
  qv::DecoderState s;
  std::vector<uint8_t> part(26, 0xAB);
  auto c0 = Msg({17, 7, true, true, true}, qv::kTypeSop, Ext(60, 0), part);
  auto c2 = Msg({17, 3, true, true, true}, qv::kTypeSop, Ext(60, 2), {part.begin(), part.begin() + 8});
  qv::Reassemble(*c0, s);
  qv::Reassemble(*c2, s);
  EXPECT_EQ(c2->chunkBuffer, nullptr);
  EXPECT_EQ(s.reassembly, nullptr);
  EXPECT_EQ(s.expectedChunk, -1);
}

TEST(Reassembly, ChunkFailingItsCrcIsSkippedAndItsRetryTaken) {
  qv::DecoderState s;
  std::vector<uint8_t> data(40, 0x5A);
  auto c0 = Msg({17, 7, true, true, true}, qv::kTypeSop, Ext(40, 0), {data.begin(), data.begin() + 26});
  auto damaged = Msg({17, 4, true, true, true}, qv::kTypeSop, Ext(40, 1), std::vector<uint8_t>(14, 0xEE));
  damaged->crcOk = false;
  auto retry = Msg({17, 4, true, true, true}, qv::kTypeSop, Ext(40, 1), {data.begin() + 26, data.end()});
  for (auto* p : {c0.get(), damaged.get(), retry.get()}) qv::Reassemble(*p, s);
  EXPECT_EQ(damaged->chunkBuffer, nullptr);
  ASSERT_EQ(retry->chunkBuffer, c0->chunkBuffer);
  EXPECT_EQ(retry->chunkOffset, 26u);
  EXPECT_EQ(std::vector<uint8_t>(retry->chunkBuffer, retry->chunkBuffer + 40), data);
  EXPECT_EQ(s.expectedChunk, -1);  // complete
}

TEST(Reassembly, UnchunkedDataPointsIntoThePacket) {
  qv::DecoderState s;
  auto m = Msg({2, 2, true, true, true}, qv::kTypeSop, Ext(6, 0, false, false), {1, 2, 3, 4, 5, 6});
  qv::Reassemble(*m, s);
  EXPECT_EQ(m->chunkBuffer, m->data.data() + 4);
  EXPECT_EQ(m->chunkLength, 6);
  EXPECT_FALSE(m->ownsChunkBuffer);
  auto reset = Msg({13, 0});  // Soft_Reset forgets any reassembly
  s.expectedChunk = 3;
  qv::Reassemble(*reset, s);
  EXPECT_EQ(s.expectedChunk, -1);
}

TEST(Statistics, CountsByKind) {
  PacketStatistics st;
  auto caps = Msg({1, 2, true, true});
  caps->preambleFound = caps->eopFound = true;
  caps->unitInterval = 3.3f;
  qv::CountStatistics(*caps, st);
  CCCPacket hard;
  hard.type = qv::kTypeHardReset;
  qv::CountStatistics(hard, st);
  auto bad = Msg({3, 0});
  bad->crcOk = false;
  bad->unitInterval = 3.71f;
  qv::CountStatistics(*bad, st);
  EXPECT_EQ(st.total, 3);
  EXPECT_EQ(st.sopCount, 2);
  EXPECT_EQ(st.hardResetCount, 1);
  EXPECT_EQ(st.crcErrors, 1);
  EXPECT_EQ(st.dataTypeCount[1], 1);
  EXPECT_EQ(st.controlTypeCount[3], 0);  // bad CRC: not counted by type
  EXPECT_EQ(st.badUnitInterval, 2);      // the Hard Reset's UI is 0
  EXPECT_EQ(st.sourceRole, 1);
  EXPECT_EQ(st.sinkRole, 1);
}
