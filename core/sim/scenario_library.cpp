#include "core/sim/scenario_library.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "core/sim/pd_conversation.h"

namespace qv::sim {

namespace {
using Party = CPdConversation::Party;
constexpr OrderedSet kSop = OrderedSet::kSop;
constexpr OrderedSet kSopPrime = OrderedSet::kSopPrime;
constexpr int64_t kMs = 1000;
constexpr int64_t kEnd = std::numeric_limits<int64_t>::max();

constexpr uint16_t kPortVid = 0x5AE1;
constexpr uint16_t kCableVid = 0x7E21;
enum : int { kReq = 0, kAck = 1 };
enum : int { kDiscoverIdentity = 1, kDiscoverSvids = 2, kDiscoverModes = 3, kEnterMode = 4 };
constexpr uint16_t kSvidDisplay = 0xFF01;
constexpr uint32_t kRdoUsbCommunications = 1u << 25;
constexpr uint32_t kRdoNoUsbSuspend = 1u << 24;
constexpr uint32_t kRdoEprCapable = 1u << 22;

// A scenario told as a sequence of steps; each step queues a piece of traffic and moves the cursor to where
// the next piece starts, so that only the near future is ever queued.
class CScriptedScenario : public CSimScenario {
 public:
  explicit CScriptedScenario(uint64_t seed) : rng(seed ^ 0x5CE7A210ull) {}
  // Samples every 10 ms with a little noise, as on a quiet bench.
  void Configure(GeneratorConfig& cfg) const override {
    cfg.sampleIntervalUs = 10000;
    cfg.noiseMv = 6;
    cfg.noiseMa = 4;
  }
  void Schedule(CSignalGenerator& gen, int64_t untilUs) override {
    if (!conv) conv.emplace(gen, rng, 0);
    while (cursor <= untilUs && cursor != kEnd) {
      int64_t before = cursor;
      Step(gen);
      if (cursor <= before) cursor = before + 1;  // every step moves time on
    }
  }

 protected:
  virtual void Step(CSignalGenerator& gen) = 0;

  // Both ends attached on CC1 (Rp 3.0 A and Rd), an e-marked cable's Ra on CC2 until VCONN powers it; VBUS
  // comes up after the attach debounce. Returns when VBUS has settled.
  int64_t Attach(CSignalGenerator& gen, int64_t at, bool cable) {
    gen.QueueCc(at, 0, {CcTermination::kRp3A0, CcTermination::kRd, 0, 0});
    if (cable) gen.QueueCc(at, 1, {CcTermination::kRp3A0, CcTermination::kRa, 0, 0});
    int64_t on = at + rng.Range(110 * kMs, 180 * kMs);
    power = {static_cast<int>(5000 + rng.Range(0, 80)), 0};
    gen.QueueVbus(on, power.mv, 0, 6 * kMs);
    if (cable) gen.QueueCc(on + 2 * kMs, 1, {CcTermination::kNone, CcTermination::kNone, 4950, 6});
    return on + 6 * kMs;
  }

  // Attached a little after the start, and quiet until the first message is due.
  void AttachAndSettle(CSignalGenerator& gen, bool cable) {
    int64_t settled = Attach(gen, rng.Range(60 * kMs, 80 * kMs), cable);
    conv->SetNow(settled + rng.Range(100 * kMs, 200 * kMs));
  }

  // Source_Capabilities, Request, Accept, the VBUS transition, PS_RDY and the sink taking its current.
  void Negotiate(CSignalGenerator& gen, const std::vector<uint32_t>& pdos, int position, int loadMa) {
    CPdConversation& c = *conv;
    Party src = c.SourcePort(), snk = c.SinkPort();
    c.SendData(src, kSop, kDataSourceCapabilities, pdos);
    c.Wait(1 * kMs, 4 * kMs);
    uint32_t pdo = pdos[position - 1];
    int maxMa = static_cast<int>(pdo & 0x3FF) * 10;
    int opMa = std::min(loadMa, maxMa);
    c.SendData(snk, kSop, kDataRequest,
               {FixedRequestRdo(position, opMa, maxMa, kRdoUsbCommunications | kRdoNoUsbSuspend)});
    c.Wait(500, 3 * kMs);
    Transition(gen, c.SendControl(src, kSop, kCtrlAccept), static_cast<int>((pdo >> 10) & 0x3FF) * 50, opMa);
  }

  // After an Accept at `accept`: VBUS moves to targetMv, PS_RDY follows, then the load rises to loadMa.
  void Transition(CSignalGenerator& gen, int64_t accept, int targetMv, int loadMa) {
    CPdConversation& c = *conv;
    int mv = targetMv + static_cast<int>(rng.Range(0, 120));  // sources sit a little above nominal
    int64_t t0 = accept + rng.Range(25 * kMs, 35 * kMs);
    int64_t ramp = std::max<int64_t>(2 * kMs, std::abs(mv - power.mv) * 4);
    if (mv != power.mv) gen.QueueVbus(t0, mv, power.ma, ramp);
    power.mv = mv;
    c.SetNow(std::max(c.Now(), t0 + ramp + rng.Range(2 * kMs, 10 * kMs)));
    int64_t ready = c.SendControl(c.SourcePort(), kSop, kCtrlPsRdy);
    power.ma = loadMa;
    gen.QueueVbus(ready + rng.Range(5 * kMs, 30 * kMs), power.mv, power.ma, 20 * kMs);
  }

  void DiscoverCable(bool epr) {
    CPdConversation& c = *conv;
    c.SendData(c.VconnSource(), kSopPrime, kDataVendorDefined,
               {StructuredVdmHeader(kSvidPdSid, kReq, kDiscoverIdentity)});
    c.Wait(200, 1 * kMs);
    uint32_t idHeader = 3u << 27 | 3u << 21 | kCableVid;  // passive cable, plug
    uint32_t cableVdo = 1u << 28 | 1u << 24 | 2u << 18 | (epr ? 1u << 17 : 0u) | 1u << 13 |
                        (epr ? 3u << 9 : 0u) | (epr ? 2u : 1u) << 5 | 2u;
    c.SendData(Party::kCable, kSopPrime, kDataVendorDefined,
               {StructuredVdmHeader(kSvidPdSid, kAck, kDiscoverIdentity), idHeader, 0x00000000u, 0x0A010100u,
                cableVdo});
  }

  void DiscoverPartner(bool modal) {
    CPdConversation& c = *conv;
    Party dfp = c.IsDfp(Party::kPort1) ? Party::kPort1 : Party::kPort2;
    Party ufp = dfp == Party::kPort1 ? Party::kPort2 : Party::kPort1;
    c.SendData(dfp, kSop, kDataVendorDefined, {StructuredVdmHeader(kSvidPdSid, kReq, kDiscoverIdentity)});
    c.Wait(1 * kMs, 5 * kMs);
    uint32_t idHeader = 1u << 30 | 2u << 27 | (modal ? 1u << 26 : 0u) | 2u << 21 | kPortVid;
    c.SendData(ufp, kSop, kDataVendorDefined,
               {StructuredVdmHeader(kSvidPdSid, kAck, kDiscoverIdentity), idHeader, 0x00000000u, 0x51C00100u,
                0x63000008u});
  }

  // PR_Swap from the Sink, accepted: the old Source lets VBUS fall and says PS_RDY as Sink, the new Source
  // brings VBUS up and says PS_RDY.
  void PowerRoleSwap(CSignalGenerator& gen) {
    CPdConversation& c = *conv;
    Party oldSource = c.SourcePort(), newSource = c.SinkPort();
    c.SendControl(newSource, kSop, kCtrlPrSwap);
    c.Wait(1 * kMs, 3 * kMs);
    int64_t accept = c.SendControl(oldSource, kSop, kCtrlAccept);
    int64_t off = accept + rng.Range(25 * kMs, 35 * kMs);
    gen.QueueVbus(off, 0, 0, 40 * kMs);  // the old source lets VBUS fall to vSafe0V
    c.SetNow(std::max(c.Now(), off + 40 * kMs + rng.Range(2 * kMs, 8 * kMs)));
    c.SetPowerRoleOf(oldSource, false);
    c.SendControl(oldSource, kSop, kCtrlPsRdy);
    int64_t on = c.Now() + rng.Range(10 * kMs, 20 * kMs);
    power = {static_cast<int>(5000 + rng.Range(0, 80)), 0};
    gen.QueueVbus(on, power.mv, 0, 8 * kMs);
    c.SetNow(on + 8 * kMs + rng.Range(2 * kMs, 8 * kMs));
    c.SetPowerRoleOf(newSource, true);
    c.SendControl(newSource, kSop, kCtrlPsRdy);
  }

  std::vector<uint32_t> ChargerPdos(bool eprCapable) {
    static const int kProfiles[3][5][2] = {
        {{5000, 3000}, {9000, 3000}, {15000, 3000}, {20000, 3250}, {0, 0}},
        {{5000, 3000}, {9000, 3000}, {12000, 3000}, {15000, 3000}, {20000, 5000}},
        {{5000, 3000}, {9000, 2220}, {15000, 3000}, {20000, 2250}, {0, 0}},
    };
    const auto& p = kProfiles[rng.Range(0, 2)];
    std::vector<uint32_t> pdos;
    for (const auto& v : p)
      if (v[0] > 0)
        pdos.push_back(FixedSupplyPdo(
            v[0], v[1], pdos.empty() ? kPdoUnconstrainedPower | (eprCapable ? kPdoEprCapable : 0) : 0));
    return pdos;
  }

  struct Power {
    int mv = 0;
    int ma = 0;
  };
  CSimRandom rng;
  std::optional<CPdConversation> conv;
  int64_t cursor = 0;
  Power power;
};

// --- negotiate ---
class CNegotiateScenario : public CScriptedScenario {
 public:
  using CScriptedScenario::CScriptedScenario;
  const char* Name() const override { return "negotiate"; }
  int64_t DefaultDurationUs() const override { return 1500 * kMs; }

 protected:
  void Step(CSignalGenerator& gen) override {
    CPdConversation& c = *conv;
    AttachAndSettle(gen, true);
    std::vector<uint32_t> pdos = ChargerPdos(false);
    int position = static_cast<int>(rng.Range(2, static_cast<int64_t>(pdos.size())));
    Negotiate(gen, pdos, position, static_cast<int>(rng.Range(150, 300)) * 10);
    c.Wait(20 * kMs, 60 * kMs);
    DiscoverCable(false);
    c.Wait(5 * kMs, 20 * kMs);
    DiscoverPartner(false);
    cursor = kEnd;
  }
};

// --- long ---
class CLongScenario : public CScriptedScenario {
 public:
  using CScriptedScenario::CScriptedScenario;
  const char* Name() const override { return "long"; }
  int64_t DefaultDurationUs() const override { return 60000 * kMs; }

 protected:
  void Step(CSignalGenerator& gen) override {
    CPdConversation& c = *conv;
    if (second == 0) {
      // Already attached and powered when the recording starts.
      gen.QueueCc(0, 0, {CcTermination::kRp3A0, CcTermination::kRd, 0, 0});
      power = {5040, 450};
      gen.QueueVbus(0, power.mv, power.ma);
      pdos = ChargerPdos(false);
    }
    ++second;
    c.SetNow(std::max(c.Now(), second * 1000 * kMs + rng.Range(0, 50 * kMs)));
    // A short burst: the source re-advertises and the sink keeps its 5 V contract.
    c.SendData(c.SourcePort(), kSop, kDataSourceCapabilities, pdos);
    c.Wait(1 * kMs, 3 * kMs);
    int ma = static_cast<int>(rng.Range(30, 90)) * 10;
    c.SendData(c.SinkPort(), kSop, kDataRequest, {FixedRequestRdo(1, ma, 3000, kRdoNoUsbSuspend)});
    c.Wait(500, 2 * kMs);
    c.SendControl(c.SourcePort(), kSop, kCtrlAccept);
    c.Wait(2 * kMs, 8 * kMs);
    int64_t ready = c.SendControl(c.SourcePort(), kSop, kCtrlPsRdy);
    power.ma = ma;
    gen.QueueVbus(ready + 5 * kMs, power.mv, power.ma, 20 * kMs);
    cursor = (second + 1) * 1000 * kMs;
  }

 private:
  int64_t second = 0;
  std::vector<uint32_t> pdos;
};

// --- stress ---
class CStressScenario : public CSimScenario {
 public:
  explicit CStressScenario(uint64_t seed) : rng(seed ^ 0x57E55ull) {}
  const char* Name() const override { return "stress"; }
  int64_t DefaultDurationUs() const override { return 10000 * kMs; }
  void Configure(GeneratorConfig& cfg) const override {
    cfg.sampleIntervalUs = 1000;
    cfg.jitterUs = 0.02;
    cfg.noiseMv = 10;
    cfg.noiseMa = 10;
  }
  void Schedule(CSignalGenerator& gen, int64_t untilUs) override {
    if (!started) {
      gen.QueueCc(0, 0, {CcTermination::kRp3A0, CcTermination::kRd, 0, 0});
      gen.QueueCc(0, 1, {CcTermination::kRp1A5, CcTermination::kRd, 0, 0});
      started = true;
      next[0] = rng.Range(60 * kMs, 70 * kMs);  // after the idle lead-in of both lines
      next[1] = rng.Range(60 * kMs, 70 * kMs);
    }
    while (true) {
      int64_t t = std::min({next[0], next[1], nextLevel});
      if (t > untilUs) break;
      if (t == nextLevel) {
        gen.QueueVbus(nextLevel, static_cast<int>(rng.Range(4900, 20200)),
                      static_cast<int>(rng.Range(0, 5000)), rng.Range(0, 20 * kMs));
        nextLevel += 100 * kMs;
        continue;
      }
      int line = next[0] <= next[1] ? 0 : 1;
      PdMessage msg = RandomMessage();
      MessageOptions opt;
      opt.unitIntervalUs = rng.Uniform(3.03, 3.70);
      int64_t start = gen.QueueMessage(next[line], line, msg, opt);
      int64_t end = start + static_cast<int64_t>(gen.MessageDurationUs(msg, opt)) + 1;
      next[line] = std::max(end + 30, start + static_cast<int64_t>(rng.Exponential(2.0 * kMs)));
    }
  }

 private:
  PdMessage RandomMessage() {
    static const OrderedSet kKinds[] = {OrderedSet::kSop,           OrderedSet::kSop,
                                        OrderedSet::kSop,           OrderedSet::kSop,
                                        OrderedSet::kSop,           OrderedSet::kSop,
                                        OrderedSet::kSopPrime,      OrderedSet::kSopDoublePrime,
                                        OrderedSet::kSopPrimeDebug, OrderedSet::kSopDoublePrimeDebug,
                                        OrderedSet::kHardReset,     OrderedSet::kCableReset};
    OrderedSet os = kKinds[rng.Range(0, 11)];
    if (os == OrderedSet::kHardReset) return HardReset();
    if (os == OrderedSet::kCableReset) return CableReset();
    HeaderBits h;
    h.specRev = static_cast<int>(rng.Range(kRev10, kRev30));
    h.powerRole = rng.Chance(0.5);
    h.dataRole = os == OrderedSet::kSop && rng.Chance(0.5);
    h.messageId = static_cast<int>(rng.Range(0, 7));
    if (h.specRev == kRev30 && rng.Chance(0.15)) {
      std::vector<uint8_t> data(static_cast<size_t>(rng.Range(1, 26)));
      for (auto& b : data) b = static_cast<uint8_t>(rng.Next());
      return ExtendedMessage(os, static_cast<int>(rng.Range(1, 19)), h,
                             ExtendedHeader(static_cast<int>(data.size()), true, 0, false), data);
    }
    int objects = static_cast<int>(rng.Range(0, 7));
    std::vector<uint32_t> dos(static_cast<size_t>(objects));
    for (auto& o : dos) o = static_cast<uint32_t>(rng.Next());
    int type = static_cast<int>(rng.Range(1, h.specRev == kRev30 ? 24 : 15));
    return objects == 0 ? ControlMessage(os, type, h) : DataMessage(os, type, h, dos);
  }

  CSimRandom rng;
  bool started = false;
  int64_t next[2] = {0, 0};
  int64_t nextLevel = 0;
};

// --- plug ---
class CPlugScenario : public CScriptedScenario {
 public:
  using CScriptedScenario::CScriptedScenario;
  const char* Name() const override { return "plug"; }
  int64_t DefaultDurationUs() const override { return 10000 * kMs; }

 protected:
  // One cycle: plugged in, a 5 V contract, powered for about a second, unplugged for about a second.
  void Step(CSignalGenerator& gen) override {
    int64_t at = cursor + rng.Range(60 * kMs, 80 * kMs);
    conv.emplace(gen, rng, 0);  // a new attach starts the protocol afresh
    int64_t settled = Attach(gen, at, false);
    CPdConversation& c = *conv;
    c.SetNow(settled + rng.Range(100 * kMs, 200 * kMs));
    Negotiate(gen, ChargerPdos(false), 1, static_cast<int>(rng.Range(50, 200)) * 10);
    int64_t off = c.Now() + rng.Range(900 * kMs, 1100 * kMs);
    gen.QueueVbus(off, 0, 0, 30 * kMs);
    gen.QueueCc(off + 30 * kMs, 0, {CcTermination::kNone, CcTermination::kNone, 0, 0});
    power = {};
    cursor = off + rng.Range(900 * kMs, 1100 * kMs);
  }
};

// --- live ---
class CLiveScenario : public CScriptedScenario {
 public:
  using CScriptedScenario::CScriptedScenario;
  const char* Name() const override { return "live"; }
  int64_t DefaultDurationUs() const override { return 30000 * kMs; }

 protected:
  void Step(CSignalGenerator& gen) override {
    if (phase == 0) {
      Opening(gen);
      phase = 1;
      cursor = conv->Now();
      return;
    }
    Periodic(gen);
    cursor = conv->Now();
  }

 private:
  void Opening(CSignalGenerator& gen) {
    CPdConversation& c = *conv;
    AttachAndSettle(gen, true);
    std::vector<uint32_t> spr = {
        FixedSupplyPdo(5000, 3000,
                       kPdoUnconstrainedPower | kPdoDualRolePower | kPdoDualRoleData | kPdoEprCapable),
        FixedSupplyPdo(9000, 3000), FixedSupplyPdo(15000, 3000), FixedSupplyPdo(20000, 5000),
        PpsApdo(3300, 21000, 5000)};
    DiscoverCable(true);
    c.Wait(5 * kMs, 20 * kMs);
    Negotiate(gen, spr, 4, 3000);
    c.Wait(20 * kMs, 50 * kMs);
    // Who is on the other end, and what it can do.
    DiscoverPartner(true);
    c.Wait(2 * kMs, 8 * kMs);
    c.SendData(Party::kPort1, kSop, kDataVendorDefined,
               {StructuredVdmHeader(kSvidPdSid, kReq, kDiscoverSvids)});
    c.Wait(1 * kMs, 5 * kMs);
    c.SendData(Party::kPort2, kSop, kDataVendorDefined,
               {StructuredVdmHeader(kSvidPdSid, kAck, kDiscoverSvids), uint32_t{kSvidDisplay} << 16});
    c.Wait(2 * kMs, 8 * kMs);
    c.SendData(Party::kPort1, kSop, kDataVendorDefined,
               {StructuredVdmHeader(kSvidDisplay, kReq, kDiscoverModes)});
    c.Wait(1 * kMs, 5 * kMs);
    c.SendData(Party::kPort2, kSop, kDataVendorDefined,
               {StructuredVdmHeader(kSvidDisplay, kAck, kDiscoverModes), 0x001C0045u});
    c.Wait(100 * kMs, 300 * kMs);

    // The sink side takes over the power (a dual-role device), then hands it back.
    PowerRoleSwap(gen);
    c.Wait(20 * kMs, 60 * kMs);
    Negotiate(gen, {FixedSupplyPdo(5000, 3000, kPdoDualRolePower | kPdoDualRoleData)}, 1, 500);
    c.Wait(200 * kMs, 400 * kMs);
    PowerRoleSwap(gen);
    c.Wait(20 * kMs, 60 * kMs);
    Negotiate(gen, spr, 4, 3000);
    c.Wait(50 * kMs, 150 * kMs);

    // EPR entry: the sink asks, the source checks the cable, then sends its EPR capabilities (two chunks).
    Party src = c.SourcePort(), snk = c.SinkPort();
    c.SendData(snk, kSop, kDataEprMode, {1u << 24 | 140u << 16});
    c.Wait(1 * kMs, 3 * kMs);
    c.SendData(src, kSop, kDataEprMode, {2u << 24});
    c.Wait(2 * kMs, 6 * kMs);
    DiscoverCable(true);
    c.Wait(2 * kMs, 6 * kMs);
    c.SendData(src, kSop, kDataEprMode, {3u << 24});
    c.Wait(1 * kMs, 4 * kMs);
    std::vector<uint32_t> epr = spr;
    epr.resize(7, 0);
    epr.push_back(FixedSupplyPdo(28000, 5000));
    epr.push_back(EprAvsApdo(15000, 28000, 140));
    std::vector<uint8_t> data;
    for (uint32_t o : epr)
      for (int k = 0; k < 4; ++k) data.push_back(static_cast<uint8_t>(o >> (8 * k)));
    c.SendExtended(src, kSop, kExtEprSourceCapabilities, data);
    c.Wait(2 * kMs, 6 * kMs);
    c.SendData(snk, kSop, kDataEprRequest,
               {FixedRequestRdo(8, 4500, 5000, kRdoNoUsbSuspend | kRdoEprCapable), epr[7]});
    c.Wait(500, 3 * kMs);
    Transition(gen, c.SendControl(src, kSop, kCtrlAccept), 28000, 4500);
    nextLoadChange = c.Now() + 2000 * kMs;
  }

  void Periodic(CSignalGenerator& gen) {
    CPdConversation& c = *conv;
    c.SetNow(c.Now() + rng.Range(300 * kMs, 420 * kMs));
    // EPR keep-alive from the sink, acknowledged by the source.
    c.SendExtended(c.SinkPort(), kSop, kExtExtendedControl, {3, 0});
    c.Wait(1 * kMs, 4 * kMs);
    c.SendExtended(c.SourcePort(), kSop, kExtExtendedControl, {4, 0});
    if (++cycles % 12 == 0) {
      c.Wait(20 * kMs, 80 * kMs);
      c.SendControl(c.SinkPort(), kSop, kCtrlGetStatus);
      c.Wait(1 * kMs, 4 * kMs);
      c.SendExtended(c.SourcePort(), kSop, kExtStatus,
                     {static_cast<uint8_t>(rng.Range(30, 45)), 0x02, 0x00, 0x00, 0x00, 0x00, 0x00});
    }
    if (c.Now() >= nextLoadChange) {
      power.ma = static_cast<int>(rng.Range(100, 450)) * 10;
      gen.QueueVbus(c.Now(), power.mv, power.ma, rng.Range(10 * kMs, 200 * kMs));
      nextLoadChange = c.Now() + rng.Range(1500 * kMs, 4000 * kMs);
    }
  }

  int phase = 0;
  int64_t cycles = 0;
  int64_t nextLoadChange = 0;
};

// --- swap ---
class CSwapScenario : public CScriptedScenario {
 public:
  using CScriptedScenario::CScriptedScenario;
  const char* Name() const override { return "swap"; }
  int64_t DefaultDurationUs() const override { return 2000 * kMs; }

 protected:
  // A dual-role sink asks for the power role three times before it gets it: answered by Wait, by Reject, and
  // by a Soft_Reset (the source had lost track), after which the contract is made again; the fourth PR_Swap
  // is accepted and the new source offers its own capabilities.
  void Step(CSignalGenerator& gen) override {
    CPdConversation& c = *conv;
    AttachAndSettle(gen, false);
    const std::vector<uint32_t> pdos = {FixedSupplyPdo(5000, 3000, kPdoDualRolePower | kPdoDualRoleData),
                                        FixedSupplyPdo(9000, 3000)};
    Negotiate(gen, pdos, 1, 900);
    for (int answer : {kCtrlWait, kCtrlReject}) {
      c.Wait(80 * kMs, 120 * kMs);
      c.SendControl(c.SinkPort(), kSop, kCtrlPrSwap);
      c.Wait(1 * kMs, 3 * kMs);
      c.SendControl(c.SourcePort(), kSop, answer);
    }
    c.Wait(80 * kMs, 120 * kMs);
    c.SendControl(c.SinkPort(), kSop, kCtrlPrSwap);
    c.Wait(1 * kMs, 3 * kMs);
    c.SendSoftReset(c.SourcePort(), kSop);
    c.Wait(2 * kMs, 6 * kMs);
    Negotiate(gen, pdos, 1, 900);
    c.Wait(80 * kMs, 120 * kMs);
    PowerRoleSwap(gen);
    c.Wait(20 * kMs, 60 * kMs);
    Negotiate(gen, {FixedSupplyPdo(5000, 1500, kPdoDualRolePower | kPdoDualRoleData)}, 1, 500);
    cursor = kEnd;
  }
};

// --- faults ---
class CFaultsScenario : public CScriptedScenario {
 public:
  using CScriptedScenario::CScriptedScenario;
  const char* Name() const override { return "faults"; }
  int64_t DefaultDurationUs() const override { return 1500 * kMs; }

 protected:
  // A contract on a bad line: each damaged message goes unacknowledged and its sender tries again with the
  // same message ID. Then the sink gives up with a Hard Reset, VBUS drops to 0 V and back, and the contract
  // is made again from message ID 0; last the DFP resets the cable.
  void Step(CSignalGenerator& gen) override {
    CPdConversation& c = *conv;
    AttachAndSettle(gen, true);
    const Party src = c.SourcePort(), snk = c.SinkPort();
    const std::vector<uint32_t> pdos = ChargerPdos(false);
    const PdMessage caps = DataMessage(kSop, kDataSourceCapabilities, c.Bits(src, kSop), pdos);
    const int headerBits = 64 + 20;  // preamble and ordered set come before the header on the line

    MessageOptions o;
    o.flipDataBit = 8 * 6 + 3;  // one bit of the first PDO: the CRC fails
    c.SendDamaged(src, caps, o);
    o = {};
    o.flipLineBit = 64 + 7;  // inside the second Sync-1: an ordered set nobody knows
    c.SendDamaged(src, caps, o);
    o = {};
    o.preambleBits = 40;  // too short a preamble to be one
    c.SendDamaged(src, caps, o);
    c.SendMessage(src, caps);
    c.Wait(1 * kMs, 4 * kMs);

    const PdMessage request = DataMessage(kSop, kDataRequest, c.Bits(snk, kSop),
                                          {FixedRequestRdo(2, 2000, 3000, kRdoNoUsbSuspend)});
    o = {};
    o.dropEop = true;
    c.SendDamaged(snk, request, o);
    o = {};
    o.truncateBits = headerBits + 30;  // the line stops inside the data object
    c.SendDamaged(snk, request, o);
    o = {};
    o.glitchAtBit = headerBits + 12;  // a spike inside one bit cell of the header
    c.SendDamaged(snk, request, o);
    o = {};
    o.jitterUs = 0.25;  // every edge up to 0.25 us early or late: still within the half and full bands
    c.SendMessage(snk, request, o);
    c.Wait(500, 3 * kMs);
    Transition(gen, c.SendControl(src, kSop, kCtrlAccept), 9000, 2000);

    c.Wait(40 * kMs, 80 * kMs);
    c.SendHardReset(snk);
    int64_t off = c.Now() + rng.Range(25 * kMs, 35 * kMs);
    gen.QueueVbus(off, 0, 0, 30 * kMs);  // the source goes to vSafe0V and comes back at 5 V
    power = {static_cast<int>(5000 + rng.Range(0, 80)), 0};
    gen.QueueVbus(off + rng.Range(90 * kMs, 100 * kMs), power.mv, 0, 10 * kMs);
    c.SetNow(off + 200 * kMs);
    Negotiate(gen, pdos, 1, 1500);
    c.Wait(20 * kMs, 60 * kMs);
    c.SendRaw(c.VconnSource(), CableReset());
    cursor = kEnd;
  }
};

// --- extended ---
class CExtendedScenario : public CScriptedScenario {
 public:
  using CScriptedScenario::CScriptedScenario;
  const char* Name() const override { return "extended"; }
  int64_t DefaultDurationUs() const override { return 1000 * kMs; }

 protected:
  // After a 5 V contract the sink reads the source's extended capabilities, status and maker; the DFP then
  // sends a 60-byte vendor message in three chunks, twice: the second time the middle chunk is hit by noise
  // and sent again.
  void Step(CSignalGenerator& gen) override {
    CPdConversation& c = *conv;
    AttachAndSettle(gen, false);
    Negotiate(gen, ChargerPdos(false), 1, 1000);
    const Party src = c.SourcePort(), snk = c.SinkPort();

    c.Wait(20 * kMs, 40 * kMs);
    c.SendControl(snk, kSop, kCtrlGetSourceCapExtended);
    c.Wait(1 * kMs, 3 * kMs);
    c.SendExtended(src, kSop, kExtSourceCapabilitiesExtended,
                   {0xE1, 0x5A, 0x65, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41, 0x00});
    c.Wait(10 * kMs, 30 * kMs);
    c.SendControl(snk, kSop, kCtrlGetStatus);
    c.Wait(1 * kMs, 3 * kMs);
    c.SendExtended(src, kSop, kExtStatus, {38, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00});
    c.Wait(10 * kMs, 30 * kMs);
    c.SendExtended(snk, kSop, kExtGetManufacturerInfo, {0x00, 0x00});
    c.Wait(1 * kMs, 3 * kMs);
    std::vector<uint8_t> maker = {0xE1, 0x5A, 0x65, 0x00};
    for (char ch : std::string("Bench supply 65W")) maker.push_back(static_cast<uint8_t>(ch));
    maker.push_back(0);
    c.SendExtended(src, kSop, kExtManufacturerInfo, maker);

    std::vector<uint8_t> vendor(60);
    for (size_t i = 0; i < vendor.size(); ++i) vendor[i] = static_cast<uint8_t>(0x10 + i);
    vendor[0] = 0xE1;  // the vendor's VID first
    vendor[1] = 0x5A;
    c.Wait(20 * kMs, 40 * kMs);
    c.SendExtended(src, kSop, kExtVendorDefinedExtended, vendor);
    c.Wait(20 * kMs, 40 * kMs);
    MessageOptions noise;
    noise.flipDataBit = 8 * 10;
    c.SendExtended(src, kSop, kExtVendorDefinedExtended, vendor, 1, noise);

    // The longest extended message there is: 260 bytes in ten chunks, the last one hit by noise and sent
    // again.
    std::vector<uint8_t> longest(260);
    for (size_t i = 0; i < longest.size(); ++i) longest[i] = static_cast<uint8_t>(i * 7 + 3);
    longest[0] = 0xE1;
    longest[1] = 0x5A;
    c.Wait(20 * kMs, 40 * kMs);
    noise.flipDataBit = 8 * 20;
    c.SendExtended(src, kSop, kExtVendorDefinedExtended, longest, 9, noise);
    cursor = kEnd;
  }
};

// --- powers ---
class CPowersScenario : public CScriptedScenario {
 public:
  using CScriptedScenario::CScriptedScenario;
  const char* Name() const override { return "powers"; }
  int64_t DefaultDurationUs() const override { return 2500 * kMs; }

 protected:
  // A source offering every kind of SPR power object; the sink asks for each kind in turn, tells its own
  // capabilities, enters EPR and takes the EPR AVS at its highest voltage; at last the load feeds power back
  // (the current through zero into reverse).
  void Step(CSignalGenerator& gen) override {
    CPdConversation& c = *conv;
    AttachAndSettle(gen, true);
    const Party src = c.SourcePort(), snk = c.SinkPort();
    const std::vector<uint32_t> spr = {
        FixedSupplyPdo(5000, 3000,
                       kPdoDualRolePower | kPdoUnconstrainedPower | kPdoUsbCommunications | kPdoDualRoleData |
                           kPdoUnchunkedExtended | kPdoEprCapable | PdoPeakCurrent(1)),
        FixedSupplyPdo(9000, 3000, PdoPeakCurrent(2)),
        FixedSupplyPdo(20000, 5000, PdoPeakCurrent(3)),
        VariableSupplyPdo(5000, 21000, 3000),
        BatterySupplyPdo(5000, 21000, 100000),
        PpsApdo(3300, 21000, 5000),
        SprAvsApdo(3000, 2250, 1)};
    DiscoverCable(true);
    c.Wait(5 * kMs, 20 * kMs);
    c.SendData(src, kSop, kDataSourceCapabilities, spr);
    c.Wait(1 * kMs, 4 * kMs);
    const uint32_t flags = kRdoUsbCommunications | kRdoNoUsbSuspend | kRdoEprCapable;
    Contract(gen, kDataRequest, {FixedRequestRdo(3, 4500, 5000, flags)}, 20000, 4500);
    Contract(gen, kDataRequest, {FixedRequestRdo(4, 2500, 3000, flags)}, 12000, 2500);
    Contract(gen, kDataRequest, {BatteryRequestRdo(5, 45000, 100000, flags)}, 15000, 3000);
    Contract(gen, kDataRequest, {PpsRequestRdo(6, 11020, 4950, flags)}, 11020, 4950);
    Contract(gen, kDataRequest, {AvsRequestRdo(7, 15000, 3000, flags)}, 15000, 3000);

    // What the sink can take, SPR and EPR.
    c.SendControl(src, kSop, kCtrlGetSinkCap);
    c.Wait(1 * kMs, 3 * kMs);
    const std::vector<uint32_t> sink = {
        FixedSupplyPdo(5000, 3000, kPdoDualRolePower | kSinkPdoHigherCapability | SinkPdoFrSwap(3)),
        FixedSupplyPdo(20000, 5000),
        VariableSupplyPdo(9000, 20000, 2000),
        BatterySupplyPdo(9000, 20000, 60000),
        PpsApdo(5000, 11000, 3000),
        SprAvsApdo(2000, 1500)};
    c.SendData(snk, kSop, kDataSinkCapabilities, sink);
    c.Wait(10 * kMs, 30 * kMs);

    // EPR entry and the EPR capabilities; the sink takes the AVS at 48 V.
    c.SendData(snk, kSop, kDataEprMode, {1u << 24 | 240u << 16});
    c.Wait(1 * kMs, 3 * kMs);
    c.SendData(src, kSop, kDataEprMode, {2u << 24});
    c.Wait(2 * kMs, 6 * kMs);
    c.SendData(src, kSop, kDataEprMode, {3u << 24});
    c.Wait(1 * kMs, 4 * kMs);
    std::vector<uint32_t> epr = spr;
    epr.push_back(FixedSupplyPdo(28000, 5000));
    epr.push_back(FixedSupplyPdo(48000, 5000, PdoPeakCurrent(2)));
    epr.push_back(EprAvsApdo(15000, 48000, 240, 2));
    c.SendExtended(src, kSop, kExtEprSourceCapabilities, Bytes(epr));
    c.Wait(2 * kMs, 6 * kMs);
    c.SendExtended(snk, kSop, kExtExtendedControl, {2, 0});  // EPR_Get_Sink_Cap
    c.Wait(1 * kMs, 3 * kMs);
    std::vector<uint32_t> eprSink = sink;
    eprSink.resize(7, 0);
    eprSink.push_back(FixedSupplyPdo(28000, 5000));
    eprSink.push_back(EprAvsApdo(15000, 48000, 240));
    c.SendExtended(snk, kSop, kExtEprSinkCapabilities, Bytes(eprSink));
    c.Wait(2 * kMs, 6 * kMs);
    Contract(gen, kDataEprRequest, {AvsRequestRdo(10, 48000, 5000, flags), epr[9]}, 48000, 5000);

    // The load feeds back: the current falls through zero to a reverse current and stays there a while.
    gen.QueueVbus(c.Now() + 100 * kMs, power.mv, -2000, 200 * kMs);
    power.ma = -2000;
    gen.QueueVbus(c.Now() + 600 * kMs, power.mv, 800, 50 * kMs);
    cursor = kEnd;
  }

 private:
  static std::vector<uint8_t> Bytes(const std::vector<uint32_t>& objects) {
    std::vector<uint8_t> data;
    for (uint32_t o : objects)
      for (int k = 0; k < 4; ++k) data.push_back(static_cast<uint8_t>(o >> (8 * k)));
    return data;
  }

  // The sink's request (`type` with `objects`), accepted; VBUS moves to targetMv and the load to loadMa.
  void Contract(CSignalGenerator& gen, int type, const std::vector<uint32_t>& objects, int targetMv,
                int loadMa) {
    CPdConversation& c = *conv;
    c.SendData(c.SinkPort(), kSop, type, objects);
    c.Wait(500, 3 * kMs);
    Transition(gen, c.SendControl(c.SourcePort(), kSop, kCtrlAccept), targetMv, loadMa);
    c.Wait(60 * kMs, 120 * kMs);
  }
};

}  // namespace

std::unique_ptr<CSimScenario> MakePowersScenario(uint64_t seed) {
  return std::make_unique<CPowersScenario>(seed);
}
std::unique_ptr<CSimScenario> MakeNegotiateScenario(uint64_t seed) {
  return std::make_unique<CNegotiateScenario>(seed);
}
std::unique_ptr<CSimScenario> MakeLongScenario(uint64_t seed) {
  return std::make_unique<CLongScenario>(seed);
}
std::unique_ptr<CSimScenario> MakeStressScenario(uint64_t seed) {
  return std::make_unique<CStressScenario>(seed);
}
std::unique_ptr<CSimScenario> MakePlugScenario(uint64_t seed) {
  return std::make_unique<CPlugScenario>(seed);
}
std::unique_ptr<CSimScenario> MakeLiveScenario(uint64_t seed) {
  return std::make_unique<CLiveScenario>(seed);
}
std::unique_ptr<CSimScenario> MakeSwapScenario(uint64_t seed) {
  return std::make_unique<CSwapScenario>(seed);
}
std::unique_ptr<CSimScenario> MakeFaultsScenario(uint64_t seed) {
  return std::make_unique<CFaultsScenario>(seed);
}
std::unique_ptr<CSimScenario> MakeExtendedScenario(uint64_t seed) {
  return std::make_unique<CExtendedScenario>(seed);
}

}  // namespace qv::sim
