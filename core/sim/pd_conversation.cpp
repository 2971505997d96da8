/*
 * Simulates a PD conversation by keeping each party's roles, per-SOP message IDs and unit
 * interval, and building every message header from that state at send time. Each send queues the
 * message on the signal generator at Now() on the conversation's line and moves Now() past its
 * duration. An acknowledged message is followed, after a random turnaround, by the receiver's
 * GoodCRC, and only then does the sender's ID advance. All pauses and the per-party unit intervals
 * come from the shared CSimRandom, so the order of calls fixes which random draws each step gets.
 */
#include "core/sim/pd_conversation.h"

#include <cmath>

namespace qv::sim {

// The three unit-interval draws happen here, before any message, so creating the conversation
// consumes random draws that later steps would otherwise get.
CPdConversation::CPdConversation(CSignalGenerator& generator, CSimRandom& random, int ccLine, int rev)
    : gen(generator), rng(random), line(ccLine), specRev(rev) {
  // Every transmitter has its own clock within the allowed range.
  for (double& ui : unitInterval) ui = rng.Uniform(3.15, 3.55);
}

void CPdConversation::Wait(int64_t minUs, int64_t maxUs) { now += rng.Range(minUs, maxUs); }

// Debug variants share a column with their plain SOP'/SOP'' kind; SOP and every other kind, resets
// included, use column 0.
int CPdConversation::SopIndex(OrderedSet os) const {
  switch (os) {
    case OrderedSet::kSopPrime:
    case OrderedSet::kSopPrimeDebug:
      return 1;
    case OrderedSet::kSopDoublePrime:
    case OrderedSet::kSopDoublePrimeDebug:
      return 2;
    default:
      return 0;
  }
}

// A cable plug always answers the VCONN source, a port's SOP'/SOP'' message goes to the cable, and
// anything in column 0 goes to the other port.
CPdConversation::Party CPdConversation::Receiver(Party from, OrderedSet os) const {
  if (from == kCable) return vconnSource;
  if (SopIndex(os) != 0) return kCable;
  return from == kPort1 ? kPort2 : kPort1;
}

// On SOP'/SOP'' the data role stays false and the power-role bit becomes the cable-plug flag, so a
// port sends 0 and the cable sends 1.
HeaderBits CPdConversation::Bits(Party from, OrderedSet os) const {
  HeaderBits h;
  h.specRev = specRev;
  h.messageId = messageId[from][SopIndex(os)];
  if (SopIndex(os) == 0) {
    h.powerRole = source[from];
    h.dataRole = dfp[from];
  } else {
    h.powerRole = from == kCable;  // cable plug flag
  }
  return h;
}

MessageOptions CPdConversation::Timing(Party from) const {
  MessageOptions o;
  o.unitIntervalUs = unitInterval[from];
  return o;
}

void CPdConversation::SwapPowerRoles() {
  source[0] = !source[0];
  source[1] = !source[1];
}

// A unit interval of zero or less falls back to the sender's own clock. Now() becomes the returned
// start plus the rounded-up duration, so a start of 1000 with a duration of 412.3 us leaves Now()
// at 1413 and the next message cannot overlap.
int64_t CPdConversation::SendRaw(Party from, const PdMessage& msg, const MessageOptions& opt) {
  MessageOptions o = opt;
  if (o.unitIntervalUs <= 0) o.unitIntervalUs = unitInterval[from];
  int64_t start = gen.QueueMessage(now, line, msg, o);
  now = start + static_cast<int64_t>(std::ceil(gen.MessageDurationUs(msg, o)));
  return start;
}

// The GoodCRC uses the receiver's roles but takes the ID from header bits 9..11 of the message it
// acknowledges. The sender's ID advances only when a reply was sent and wraps from 7 to 0. The
// 150..600 us pause follows every message, acknowledged or not.
int64_t CPdConversation::SendMessage(Party from, const PdMessage& msg, const MessageOptions& opt,
                                     bool reply) {
  int64_t start = SendRaw(from, msg, opt);
  if (reply) {
    Party to = Receiver(from, msg.orderedSet);
    HeaderBits h = Bits(to, msg.orderedSet);
    h.messageId = (msg.Header() >> 9) & 7;  // GoodCRC echoes the ID it acknowledges
    now += rng.Range(40, 150);              // receiver turnaround
    SendRaw(to, ControlMessage(msg.orderedSet, kCtrlGoodCrc, h));
    int& id = messageId[from][SopIndex(msg.orderedSet)];
    id = (id + 1) & 7;
  }
  now += rng.Range(150, 600);  // the sender's policy engine catching up
  return start;
}

// With no reply the ID stays, so a resend gets the same header. Time passes both the 150..600 us
// pause in SendMessage and this 900..1100 us wait.
int64_t CPdConversation::SendDamaged(Party from, const PdMessage& msg, const MessageOptions& damage) {
  const int64_t start = SendMessage(from, msg, damage, false);
  Wait(900, 1100);  // the sender's wait for a GoodCRC
  return start;
}

int64_t CPdConversation::SendControl(Party from, OrderedSet os, int type, bool reply) {
  return SendMessage(from, ControlMessage(os, type, Bits(from, os)), {}, reply);
}

int64_t CPdConversation::SendData(Party from, OrderedSet os, int type, const std::vector<uint32_t>& objects,
                                  bool reply) {
  return SendMessage(from, DataMessage(os, type, Bits(from, os), objects), {}, reply);
}

// Each chunk request is itself acknowledged, which advances the receiver's ID. A damaged chunk and
// its resend share the header built beforehand. The returned time is the start of chunk 0's
// undamaged send.
int64_t CPdConversation::SendExtended(Party from, OrderedSet os, int type, const std::vector<uint8_t>& data,
                                      int damagedChunk, const MessageOptions& damage) {
  const int chunks = ExtendedChunkCount(data.size());
  const Party to = Receiver(from, os);
  int64_t first = 0;
  for (int n = 0; n < chunks; ++n) {
    if (n > 0) SendMessage(to, ChunkRequest(os, type, Bits(to, os), n));
    const PdMessage chunk = ExtendedChunk(os, type, Bits(from, os), data, n);
    if (n == damagedChunk) SendDamaged(from, chunk, damage);
    const int64_t start = SendMessage(from, chunk);
    if (n == 0) first = start;
  }
  return first;
}

// Hard Reset gets no GoodCRC and no policy pause; every party's IDs on all SOP kinds go back to 0
// before the 1..3 ms pause.
int64_t CPdConversation::SendHardReset(Party from) {
  int64_t start = SendRaw(from, HardReset());
  for (auto& ids : messageId)
    for (int& id : ids) id = 0;
  now += rng.Range(1000, 3000);
  return start;
}

// Clearing the IDs first makes Soft_Reset go out with ID 0 and the Accept with the receiver's ID
// 0; the acknowledged Soft_Reset leaves the sender at 1.
int64_t CPdConversation::SendSoftReset(Party from, OrderedSet os) {
  for (auto& ids : messageId) ids[SopIndex(os)] = 0;
  int64_t start = SendControl(from, os, kCtrlSoftReset);
  Wait(200, 1000);
  SendControl(Receiver(from, os), os, kCtrlAccept);
  return start;
}

}  // namespace qv::sim
