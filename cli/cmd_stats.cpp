// quorvane-cli stats: the decode counters of record files, their sample counts and capture durations.
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/cli_command.h"
#include "cli/cli_document.h"
#include "cli/cli_options.h"
#include "cli/many_files.h"
#include "core/util/pd_vocabulary.h"
#include "core/util/strfmt.h"

namespace qv::cli {

namespace {

using Json = nlohmann::ordered_json;

// The usage line is shared by the help, the error messages and the registration.
constexpr char kUsage[] = "stats FILE.plc... [--format text|json] [--jobs N] [--tolerant]";

// A message type counter's name: the vocabulary's, or "Control_25" for a number it does not know.
std::string TypeName(MessageKind kind, int number) {
  // Falls back to the kind's word and the number, indexing kKinds by the kind's integer value.
  if (const char* name = MessageTypeName(kind, number)) return name;
  static constexpr const char* kKinds[] = {"Control", "Data", "Extended"};
  return Format("%s_%d", kKinds[static_cast<int>(kind)], number);
}

// Decodes one file and writes its report into out. It returns OpenRecordFile's code on failure,
// and 0 otherwise.
int StatsOfFile(const std::string& path, const StoreLimits& limits, const DecodeOptions& options, bool json,
                bool nameFile, std::string& out) {
  CPLDoc doc(limits);
  doc.pass.SetOptions(options);
  if (int rc = OpenRecordFile(doc, path); rc != 0) return rc;
  const PacketStatistics& s = doc.store.Statistics();
  // One table of names and values feeds both formats, so the JSON keys and text labels match.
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
  // These three parallel arrays are indexed together by k, with 32 type counters per kind.
  const MessageKind kinds[3] = {MessageKind::kControl, MessageKind::kData, MessageKind::kExtended};
  const char* kindKeys[3] = {"controlTypeCount", "dataTypeCount", "extendedTypeCount"};
  const int32_t* counts[3] = {s.controlTypeCount, s.dataTypeCount, s.extendedTypeCount};
  const auto& samples = doc.store.Samples();
  unsigned long long duration = 0;
  // The duration is first the span of the samples: samples from 100 to 900 give 800. A last packet
  // time above that replaces it, so a last packet at 1200 gives 1200.
  if (!samples.empty()) duration = samples.back().time - samples.front().time;
  if (!doc.store.Packets().empty() && doc.store.Packets().back()->time > duration)
    duration = doc.store.Packets().back()->time;
  const auto packets = static_cast<long long>(doc.store.Packets().size());

  if (json) {
    Json j;
    if (nameFile) j["file"] = path;
    for (const auto& r : rows) j[r.name] = r.value;
    Json types = Json::object();
    for (int k = 0; k < 3; ++k)
      for (int t = 0; t < 32; ++t)
        if (counts[k][t] != 0) types[TypeName(kinds[k], t)] = counts[k][t];
    j["messageTypes"] = std::move(types);
    j["samples"] = static_cast<long long>(samples.size());
    j["packets"] = packets;
    j["duration_us"] = duration;
    // The replace handler lets a path with invalid UTF-8 be written rather than stop the dump.
    out = j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    return 0;
  }
  // File names prefix each line only when several files are reported.
  const std::string prefix = nameFile ? path + ": " : std::string();
  for (const auto& r : rows) AppendFormat(out, "%s%-26s %d\n", prefix.c_str(), r.name, r.value);
  for (int k = 0; k < 3; ++k)
    for (int t = 0; t < 32; ++t)
      if (counts[k][t] != 0)
        AppendFormat(out, "%s%s[%d]%*s %d\n", prefix.c_str(), kindKeys[k], t, t < 10 ? 8 : 7, "",
                     counts[k][t]);
  AppendFormat(out, "%s%-26s %lld\n", prefix.c_str(), "samples", static_cast<long long>(samples.size()));
  AppendFormat(out, "%s%-26s %lld\n", prefix.c_str(), "packets", packets);
  AppendFormat(out, "%s%-26s %llu\n", prefix.c_str(), "duration_us", duration);
  return 0;
}

int RunStats(const Args& args) {
  CCommandOptions o("stats", kUsage,
                    "The decode counters of record files, their sample counts and durations. JSON names the "
                    "message type counters by the types' names.");
  o.Add()("format", "text (as before) or json (one object per file)", Text(), "FORMAT");
  AddJobsOption(o);
  AddDecodeOptions(o);
  // Any unknown option is answered with the usage line.
  o.unknownOption = [](const std::string&) { return std::string("stats: usage: ") + kUsage; };
  if (int rc = 0; !o.Parse(args, rc)) return rc;
  StoreLimits limits;
  if (int rc = 0; !DecodeLimits(o, limits, rc)) return rc;
  const std::string format = o.Has("format") ? o.Value("format") : "text";
  if (format != "text" && format != "json") return UsageError("stats: unknown format '" + format + "'");
  int jobs = 1;
  if (std::string error; !ReadJobs(o, jobs, error)) return UsageError("stats: " + error);
  const std::vector<std::string>& files = o.Positional();
  // An empty file name is refused with the usage line, like no file at all.
  if (files.empty() ||
      std::any_of(files.begin(), files.end(), [](const std::string& f) { return f.empty(); }))
    return UsageError(std::string("stats: usage: ") + kUsage);
  const bool json = format == "json", nameFile = files.size() > 1;
  const DecodeOptions options = DecodeOptionsOf(o);
  // ForEachFile runs StatsOfFile for each path with up to jobs workers. The limits and options are
  // captured by reference and only read.
  return ForEachFile(files, jobs, [&](const std::string& path, std::string& out) {
    return StatsOfFile(path, limits, options, json, nameFile, out);
  });
}

const Registration kStats{"stats", kUsage, &RunStats};

}  // namespace

}  // namespace qv::cli
