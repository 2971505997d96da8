// quorvane-cli contracts: the power negotiations of captures, one per line (text) or JSON object (jsonl).
#include <cmath>
#include <cstdio>
#include <string>

#include "cli/cli_command.h"
#include "cli/cli_document.h"
#include "cli/cli_options.h"
#include "cli/many_files.h"
#include "core/tools/message_json.h"
#include "core/tools/negotiation.h"
#include "core/util/strfmt.h"

namespace qv::cli {

namespace {

using Json = nlohmann::ordered_json;

constexpr char kUsage[] = "contracts FILE.plc... [--format text|jsonl] [--jobs N]";

// Microseconds to seconds with six decimals: 1500000 gives "1.500000s".
std::string Seconds(uint64_t us) { return Format("%.6fs", static_cast<double>(us) / 1e6); }

// "Fixed 9V 3A", "PPS 3.3-11V 3A", "Battery 5-20V 45W".
std::string OfferText(const PowerOffer& o) {
  // A negative value means the field is absent and is left out. Equal voltages print once ("Fixed
  // 9V"), a range prints both ends ("PPS 3.3-11V"), and power is never printed for Fixed.
  std::string s = PdoKindName(o.kind);
  if (o.minVoltage >= 0) {
    if (o.minVoltage == o.maxVoltage)
      AppendFormat(s, " %gV", o.maxVoltage);
    else
      AppendFormat(s, " %g-%gV", o.minVoltage, o.maxVoltage);
  }
  if (o.maxCurrent >= 0) AppendFormat(s, " %gA", o.maxCurrent);
  if (o.maxPower >= 0 && o.kind != PdoKind::kFixed) AppendFormat(s, " %gW", o.maxPower);
  return s;
}

std::string TextLine(const Negotiation& n) {
  std::string s;
  // Without an offer, the line still goes on with the request, answer and reset parts.
  if (n.capsIndex) {
    s += Seconds(n.capsTime);
    s += n.epr ? " EPR offer" : " offer";
    for (const OfferedObject& o : n.offered)
      AppendFormat(s, " [%d]%s", o.position, OfferText(o.offer).c_str());
  } else {
    s += "(no offer seen)";
  }
  if (n.requestIndex) {
    const PowerRequest& r = n.request;
    // `position` is the object position the request refers to, printed in brackets like the
    // offer's objects.
    AppendFormat(s, " | %s request [%d]", Seconds(n.requestTime).c_str(), r.position);
    if (n.requested) s += " " + OfferText(n.requested->offer);
    if (r.outputVoltage >= 0) AppendFormat(s, " at %gV", r.outputVoltage);
    if (r.operatingCurrent >= 0) AppendFormat(s, " op %gA", r.operatingCurrent);
    // A give-back request turns the "max" labels into "min" ones, for current and for power alike.
    if (r.maxCurrent >= 0) AppendFormat(s, r.giveBack ? " min %gA" : " max %gA", r.maxCurrent);
    if (r.operatingPower >= 0) AppendFormat(s, " op %gW", r.operatingPower);
    if (r.maxPower >= 0) AppendFormat(s, r.giveBack ? " min %gW" : " max %gW", r.maxPower);
    if (r.capabilityMismatch) s += " (capability mismatch)";
    if (n.answer.empty())
      s += " | no answer";
    else
      AppendFormat(s, " | %s %s", Seconds(n.answerTime).c_str(), n.answer.c_str());
    if (n.psRdyIndex) AppendFormat(s, " | %s PS_RDY", Seconds(n.psRdyTime).c_str());
    if (n.vbusAfter) {
      AppendFormat(s, " | VBUS %gV", *n.vbusAfter);
      // Whether VBUS is within the offer is printed only when a VBUS value exists and the check
      // has a result.
      if (n.vbusWithinOffer) s += *n.vbusWithinOffer ? " in range" : " OUT OF RANGE";
    }
  } else {
    s += " | no request";
  }
  // Resets are appended in the order they are stored in the negotiation.
  for (const NegotiationReset& r : n.resets)
    AppendFormat(s, " | %s %s", Seconds(r.time).c_str(), r.kind.c_str());
  return s;
}

// An absent index becomes JSON null rather than being left out, so every object has the same keys.
Json IndexOrNull(const std::optional<int>& index) { return index ? Json(*index) : Json(); }

Json NegotiationJson(const Negotiation& n) {
  Json j;
  // A negotiation with no offer seen is placed by its request's time.
  j["time_us"] = n.capsIndex ? n.capsTime : n.requestTime;
  j["epr"] = n.epr;
  Json offer;
  offer["index"] = IndexOrNull(n.capsIndex);
  offer["time_us"] = n.capsIndex ? Json(n.capsTime) : Json();
  Json objects = Json::array();
  for (const OfferedObject& o : n.offered) {
    Json object;
    object["position"] = o.position;
    // Each 32-bit word is written as eight uppercase hex digits.
    object["word"] = Format("%08X", o.word);
    // update merges the decoded offer fields into the same object; keys of the same name would
    // take the offer's value.
    object.update(PowerOfferJson(o.offer));
    objects.push_back(std::move(object));
  }
  offer["objects"] = std::move(objects);
  j["offer"] = std::move(offer);
  if (n.requestIndex) {
    Json request;
    request["index"] = *n.requestIndex;
    request["time_us"] = n.requestTime;
    request["word"] = Format("%08X", n.rdo);
    request.update(PowerRequestJson(n.request));
    if (n.requested) {
      Json object;
      object["position"] = n.requested->position;
      object["word"] = Format("%08X", n.requested->word);
      object.update(PowerOfferJson(n.requested->offer));
      request["requested_object"] = std::move(object);
    } else {
      request["requested_object"] = nullptr;
    }
    j["request"] = std::move(request);
  } else {
    j["request"] = nullptr;
  }
  j["answer"] = n.answer.empty() ? Json() : Json(n.answer);
  j["answer_time_us"] = n.answer.empty() ? Json() : Json(n.answerTime);
  j["ps_rdy_index"] = IndexOrNull(n.psRdyIndex);
  j["ps_rdy_time_us"] = n.psRdyIndex ? Json(n.psRdyTime) : Json();
  // Rounded to three decimals (millivolts): 5.0237 gives 5.024.
  j["vbus_after_v"] = n.vbusAfter ? Json(std::round(*n.vbusAfter * 1000) / 1000) : Json();
  j["vbus_within_offer"] = n.vbusWithinOffer ? Json(*n.vbusWithinOffer) : Json();
  Json resets = Json::array();
  for (const NegotiationReset& r : n.resets)
    resets.push_back({{"index", r.index}, {"time_us", r.time}, {"kind", r.kind}});
  j["resets"] = std::move(resets);
  return j;
}

int RunContracts(const Args& args) {
  CCommandOptions o("contracts", kUsage,
                    "The power negotiations of record files: the offer, the request and the object it refers "
                    "to, the answer, PS_RDY, VBUS 50 ms after PS_RDY and whether it is in range, resets.");
  o.Add()("format", "text (one negotiation a line) or jsonl (one JSON object a line)", Text(), "FORMAT");
  AddJobsOption(o);
  AddDecodeOptions(o);
  if (int rc = 0; !o.Parse(args, rc)) return rc;
  StoreLimits limits;
  if (int rc = 0; !DecodeLimits(o, limits, rc)) return rc;
  const std::string format = o.Has("format") ? o.Value("format") : "text";
  if (format != "text" && format != "jsonl") return UsageError("contracts: unknown format '" + format + "'");
  const std::vector<std::string>& files = o.Positional();
  if (files.empty()) return UsageError(std::string("contracts: usage: ") + kUsage);
  int jobs = 1;
  if (std::string error; !ReadJobs(o, jobs, error)) return UsageError("contracts: " + error);
  // The file name is added to each line only when several files are given.
  const bool nameFile = files.size() > 1;
  return ForEachFile(files, jobs, [&](const std::string& path, std::string& out) {
    // Each file gets its own document with the shared limits, so one call can run from several
    // jobs.
    CPLDoc doc(limits);
    // A file that cannot be opened ends its callback with that file's exit code and writes nothing
    // for it.
    if (int rc = OpenRecordFile(doc, path); rc != 0) return rc;
    for (const Negotiation& n : FindNegotiations(doc.store)) {
      if (format == "jsonl") {
        Json j;
        if (nameFile) j["file"] = path;
        j.update(NegotiationJson(n));
        // Compact, one line, non-ASCII kept as it is, and invalid UTF-8 replaced instead of
        // throwing.
        out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
      } else {
        if (nameFile) out += path + ": ";
        out += TextLine(n);
      }
      out += '\n';
    }
    return 0;
  });
}

const Registration kContracts{"contracts", kUsage, &RunContracts};

}  // namespace

}  // namespace qv::cli
