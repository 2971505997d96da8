#pragma once
// CPdConversation: two ports (and the plugs of a cable) talking PD on one CC line, for the scenarios. It
// keeps each sender's roles and message IDs, answers every message with the receiver's GoodCRC after a
// realistic turnaround, splits long extended messages into chunks with the receiver's chunk requests, and
// advances the conversation's clock past each exchange.
#include <cstdint>
#include <vector>

#include "core/sim/pd_message.h"
#include "core/sim/signal_generator.h"
#include "core/sim/sim_random.h"

namespace qv::sim {

class CPdConversation {
 public:
  // Port 1 starts as Source, DFP and VCONN source; port 2 as Sink and UFP; the cable answers SOP'/SOP''.
  enum Party : int { kPort1 = 0, kPort2 = 1, kCable = 2 };

  CPdConversation(CSignalGenerator& gen, CSimRandom& rng, int line, int specRev = kRev30);

  int64_t Now() const { return now; }
  void SetNow(int64_t t) { now = t; }
  // Lets time pass: a uniform pause in [minUs, maxUs].
  void Wait(int64_t minUs, int64_t maxUs);

  // Each Send* queues the message, the receiver's GoodCRC and moves Now() past them; returns the message's
  // start time. `reply` false leaves out the GoodCRC (a message nobody acknowledged).
  int64_t SendControl(Party from, OrderedSet os, int type, bool reply = true);
  int64_t SendData(Party from, OrderedSet os, int type, const std::vector<uint32_t>& objects,
                   bool reply = true);
  // Unchunked-size data (<= 26 bytes) goes in one message; longer data in chunks, each after the receiver's
  // chunk request. Chunk `damagedChunk` (when >= 0) first goes out with `damage` (SendDamaged), then again.
  int64_t SendExtended(Party from, OrderedSet os, int type, const std::vector<uint8_t>& data,
                       int damagedChunk = -1, const MessageOptions& damage = {});
  // Queues a finished message as it stands (no header changes, no reply).
  int64_t SendRaw(Party from, const PdMessage& msg, const MessageOptions& opt = {});
  // Queues a finished message with these line options; when `reply`, the receiver's GoodCRC follows and the
  // sender's message ID advances, as with the Send* above.
  int64_t SendMessage(Party from, const PdMessage& msg, const MessageOptions& opt = {}, bool reply = true);
  // A message hit on the line (`damage`): a receiver does not acknowledge what fails its CRC, so no GoodCRC
  // comes, the ID stays, and time moves past the sender's wait for the GoodCRC before it tries again.
  int64_t SendDamaged(Party from, const PdMessage& msg, const MessageOptions& damage);
  // Hard Reset from a port: message IDs start again.
  int64_t SendHardReset(Party from);
  // Soft_Reset on `os` and the receiver's Accept: both ends count message IDs on `os` from 0 again.
  int64_t SendSoftReset(Party from, OrderedSet os);

  // Roles: the power roles swap on an accepted PR_Swap, the data roles on DR_Swap.
  bool IsSource(Party p) const { return p != kCable && source[p]; }
  bool IsDfp(Party p) const { return p != kCable && dfp[p]; }
  void SwapPowerRoles();
  void SetPowerRoleOf(Party p, bool isSource) {
    if (p != kCable) source[p] = isSource;
  }
  Party SourcePort() const { return source[kPort1] ? kPort1 : kPort2; }
  Party SinkPort() const { return source[kPort1] ? kPort2 : kPort1; }
  Party VconnSource() const { return vconnSource; }
  int Line() const { return line; }
  CSignalGenerator& Generator() { return gen; }

  // The header fields `from` would use now on `os` (its next message ID).
  HeaderBits Bits(Party from, OrderedSet os) const;
  MessageOptions Timing(Party from) const;

 private:
  int SopIndex(OrderedSet os) const;
  Party Receiver(Party from, OrderedSet os) const;

  CSignalGenerator& gen;
  CSimRandom& rng;
  int line;
  int specRev;
  int64_t now = 0;
  bool source[2] = {true, false};
  bool dfp[2] = {true, false};
  Party vconnSource = kPort1;
  int messageId[3][3] = {};  // [party][SOP, SOP', SOP'']
  double unitInterval[3] = {3.33, 3.33, 3.33};
};

}  // namespace qv::sim
