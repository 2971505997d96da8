#pragma once
// Scenarios: scripted traffic for the synthesizer, shared by `quorvane-cli simulate`, the simulated probe
// and the tests. A scenario queues its events lazily (Schedule), so the endless ones (long, stress, live)
// run for any length in bounded memory. CSimSession couples one scenario with its generator.
//
//   negotiate  attach, Source_Capabilities / Request / Accept / PS_RDY with VBUS moving to the contract,
//              Discover Identity on SOP' and on SOP; samples every 10 ms
//   long       idle lines with one short negotiation burst a second; samples every 10 ms
//   stress     about one message every 2 ms on each line (every ordered set, unit intervals 3.03..3.70 us);
//              samples every 1 ms
//   live       attach, negotiate, Discover Identity/SVIDs/Modes, a PR_Swap, EPR entry with a chunked
//              EPR_Source_Capabilities, then periodic keep-alive traffic and load changes
//   plug       a cable plugged in and out again and again: attach, a 5 V contract, about a second powered,
//              detach, about a second unplugged; samples every 10 ms
//   swap       a contract, then PR_Swap answered by Wait, by Reject, by Soft_Reset (and a new contract), and
//              accepted at last; the new source's contract
//   faults     a contract on a bad line (bad CRC, broken ordered set, short preamble, no EOP, a cut-off
//              message, a glitch, heavy jitter; each retried), a Hard Reset, the contract again, Cable Reset
//   extended   a contract, Source_Capabilities_Extended, Status, Manufacturer_Info, and a three-chunk vendor
//              message twice, the second time with its middle chunk damaged and sent again; a 260-byte one
//              in ten chunks, its last chunk damaged and sent again
//   powers     every kind of power object: Fixed, Variable, Battery, PPS and SPR AVS offered and requested,
//              the sink's SPR and EPR capabilities, EPR entry and a contract at the EPR AVS's 48 V, then the
//              load feeding back (the current through zero into reverse)
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/sim/signal_generator.h"

namespace qv::sim {

class CSimScenario {
 public:
  virtual ~CSimScenario() = default;
  virtual const char* Name() const = 0;
  // Length of a run when the caller asks for none (the whole script for `negotiate`).
  virtual int64_t DefaultDurationUs() const = 0;
  // Settings the scenario wants (sample interval, noise, unit interval); called before the generator exists.
  virtual void Configure(GeneratorConfig& cfg) const = 0;
  // Queues every event that starts at or before untilUs (possibly more).
  virtual void Schedule(CSignalGenerator& gen, int64_t untilUs) = 0;
};

// "negotiate", "long", "stress", "live", "plug", "swap", "faults", "extended", "powers"; null for another
// name.
std::unique_ptr<CSimScenario> MakeScenario(const std::string& name, uint64_t seed);
const std::vector<std::string>& ScenarioNames();

class CSimSession {
 public:
  // `base` gives the seed, tick divider, start time and recordSent; the scenario sets the rest.
  CSimSession(std::unique_ptr<CSimScenario> scenario, const GeneratorConfig& base = {});

  // Schedules the scenario up to timeUs and appends the frames complete by then.
  void GenerateUntil(int64_t timeUs, std::vector<uint8_t>& out);
  void Finish(std::vector<uint8_t>& out) { generator.Finish(out); }

  CSimScenario& Scenario() { return *scenario; }
  CSignalGenerator& Generator() { return generator; }
  const CSignalGenerator& Generator() const { return generator; }

 private:
  std::unique_ptr<CSimScenario> scenario;
  CSignalGenerator generator;
};

// Writing a scenario to a record file.
struct RecordLimits {
  int64_t durationUs = 0;  // stop at this time (0: the scenario's default unless maxBytes is given)
  uint64_t maxBytes = 0;   // stop when this many capture bytes are written (cut to whole frames)
  uint16_t firmwareVersion = 0x0101;
  std::string serialNumber = "51A0C0FFEE0000000000002A";
  std::function<void(uint64_t bytes, int64_t timeUs)> progress;  // after each written step, if set
};
struct RecordResult {
  uint64_t captureBytes = 0;
  int64_t durationUs = 0;
  uint64_t messages = 0;  // messages begun by durationUs (a cut at maxBytes may leave out the last few)
};
// Creates `path` with the empty header block, streams the frames into it, and rewrites the header block in
// its finished form at the end. False with `error` set when the file cannot be created or written.
bool WriteScenarioRecord(const std::string& path, CSimSession& session, const RecordLimits& limits,
                         RecordResult& result, std::string& error);
// The usual call: the scenario named `scenario` with `seed` for its script and its generator alike. False
// with `error` set for an unknown name too.
bool WriteScenarioRecord(const std::string& path, const std::string& scenario, uint64_t seed,
                         const RecordLimits& limits, RecordResult& result, std::string& error);

}  // namespace qv::sim
