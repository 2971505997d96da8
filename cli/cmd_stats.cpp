// quorvane-cli stats: the decode counters of a record file, its sample count and capture duration.
#include <cstdio>

#include "cli/cli_command.h"
#include "cli/cli_document.h"
#include "cli/cli_options.h"

namespace qv::cli {

namespace {

int RunStats(const Args& args) {
  CCommandOptions o("stats", "stats FILE.plc",
                    "The decode counters of a record file, its sample count and duration.");
  AddDecodeOptions(o);
  o.unknownOption = [](const std::string&) { return std::string("stats: usage: stats FILE.plc"); };
  if (int rc = 0; !o.Parse(args, rc)) return rc;
  StoreLimits limits;
  if (int rc = 0; !DecodeLimits(o, limits, rc)) return rc;
  if (o.Positional().size() != 1 || o.Positional()[0].empty())
    return UsageError("stats: usage: stats FILE.plc");
  CPLDoc doc(limits);
  if (int rc = OpenRecordFile(doc, o.Positional()[0]); rc != 0) return rc;
  const PacketStatistics& s = doc.store.Statistics();
  const struct {
    const char* name;
    int value;
  } rows[] = {
      {"total", s.total},
      {"cc1Messages", s.cc1Messages},
      {"cc2Messages", s.cc2Messages},
      {"noPreamble", s.noPreamble},
      {"crcErrors", s.crcErrors},
      {"noEop", s.noEop},
      {"badUnitInterval", s.badUnitInterval},
      {"sopCount", s.sopCount},
      {"sopPrimeCount", s.sopPrimeCount},
      {"sopDoublePrimeCount", s.sopDoublePrimeCount},
      {"hardResetCount", s.hardResetCount},
      {"cableResetCount", s.cableResetCount},
      {"sopPrimeDebugCount", s.sopPrimeDebugCount},
      {"sopDoublePrimeDebugCount", s.sopDoublePrimeDebugCount},
      {"otherOrderedSetCount", s.otherOrderedSetCount},
      {"sourceRole", s.sourceRole},
      {"sinkRole", s.sinkRole},
      {"dfpRole", s.dfpRole},
      {"ufpRole", s.ufpRole},
  };
  for (const auto& r : rows) std::printf("%-26s %d\n", r.name, r.value);
  const char* kinds[3] = {"controlTypeCount", "dataTypeCount", "extendedTypeCount"};
  const int32_t* counts[3] = {s.controlTypeCount, s.dataTypeCount, s.extendedTypeCount};
  for (int k = 0; k < 3; ++k)
    for (int t = 0; t < 32; ++t)
      if (counts[k][t] != 0) std::printf("%s[%d]%*s %d\n", kinds[k], t, t < 10 ? 8 : 7, "", counts[k][t]);
  const auto& samples = doc.store.Samples();
  std::printf("%-26s %lld\n", "samples", static_cast<long long>(samples.size()));
  std::printf("%-26s %lld\n", "packets", static_cast<long long>(doc.store.Packets().size()));
  unsigned long long duration = 0;
  if (!samples.empty()) duration = samples.back().time - samples.front().time;
  if (!doc.store.Packets().empty() && doc.store.Packets().back()->time > duration)
    duration = doc.store.Packets().back()->time;
  std::printf("%-26s %llu\n", "duration_us", duration);
  return 0;
}

const Registration kStats{"stats", "stats FILE.plc", &RunStats};

}  // namespace

}  // namespace qv::cli
