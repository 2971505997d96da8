// Two views of the same bits: the field list (layouts) and the one-line summary decode every data object
// separately. Over every message of every simulated scenario and of the real captures, each number the
// summary shows (voltages, currents, powers, positions, peak current codes) must be one the field list
// shows for the same object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/capture/pl_doc.h"
#include "core/pd/field_rows.h"
#include "core/pd/pd_summary.h"
#include "core/sim/sim_scenario.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// "unit" -> values, a multiset.
using Readings = std::multimap<std::string, long>;

std::string ReadingsText(const Readings& r) {
  std::string s;
  for (const auto& [unit, value] : r) s += std::to_string(value) + unit + " ";
  return s;
}

// Numbers of a summary text: "5000[mV]", "5000-21000[mV]" (both ends), "5.00V/3.00A", "(PDP=100[W])",
// "Position=3", "(Object Position=1)", "(Peak Current=2)".
Readings SummaryReadings(const std::string& text) {
  Readings out;
  static const std::regex units(R"((\d+)(?:-(\d+))?\[(mV|mA|mW|W)\])");
  for (std::sregex_iterator it(text.begin(), text.end(), units), end; it != end; ++it) {
    out.emplace((*it)[3], std::stol((*it)[1]));
    if ((*it)[2].matched) out.emplace((*it)[3], std::stol((*it)[2]));
  }
  static const std::regex volts(R"((\d+\.\d+)V/(\d+\.\d+)A)");
  for (std::sregex_iterator it(text.begin(), text.end(), volts), end; it != end; ++it) {
    out.emplace("mV", std::lround(std::stod((*it)[1]) * 1000));
    out.emplace("mA", std::lround(std::stod((*it)[2]) * 1000));
  }
  static const std::regex codes(R"(((?:Object )?Position|Peak Current)=(\d+))");
  for (std::sregex_iterator it(text.begin(), text.end(), codes), end; it != end; ++it)
    out.emplace((*it)[1], std::stol((*it)[2]));
  return out;
}

// Numbers of field rows: descriptions "5000 [mV]", the plain values of the position and peak fields, and the
// value of every field without a description (as "raw": the summary may give a power in watts that the field
// list leaves bare, "(PDP=100[W])" of an EPR_Mode "Data" field).
Readings FieldReadings(const std::vector<FieldRow>& rows) {
  Readings out;
  static const std::regex units(R"((-?\d+) \[(mV|mA|mW|W)\])");
  for (const FieldRow& row : rows) {
    for (std::sregex_iterator it(row.description.begin(), row.description.end(), units), end; it != end; ++it)
      out.emplace((*it)[2], std::stol((*it)[1]));
    // Value reads "1Eh (30)": the decimal in brackets.
    const size_t open = row.value.find('(');
    if (open == std::string::npos) continue;
    const long value = std::strtol(row.value.c_str() + open + 1, nullptr, 10);
    if (row.name == "Object position") out.emplace("Position", value);         // of a request
    if (row.name == "Object Position") out.emplace("Object Position", value);  // of a VDM header
    if (row.name == "Peak Current") out.emplace("Peak Current", value);
    if (row.description.empty()) out.emplace("raw", value);
  }
  return out;
}

// True when every reading of `part` is in `whole` (as a multiset), under its unit (watts also as a raw
// value). A position the field list cannot place (a request whose PDO is not known: its object shows raw) is
// left out.
bool Within(const Readings& part, Readings whole) {
  const bool positions = whole.count("Position") != 0;
  for (const auto& [unit, value] : part) {
    if (unit == "Position" && !positions) continue;
    bool found = false;
    for (const std::string& u : {unit, std::string(unit == "W" ? "raw" : "")}) {
      auto range = whole.equal_range(u);
      for (auto hit = range.first; hit != range.second; ++hit)
        if (hit->second == value) {
          whole.erase(hit);
          found = true;
          break;
        }
      if (found) break;
    }
    if (!found) return false;
  }
  return true;
}

bool IsPowerList(const CCCPacket& p) {
  const int type = p.Header() & 0x1F;
  if (p.IsExtended()) return type == kExtEprSourceCapabilities || type == kExtEprSinkCapabilities;
  return p.IsDataMessage() && (type == kDataSourceCapabilities || type == kDataSinkCapabilities);
}

// Every data message of the document: the whole summary against the fields of all its objects; for the lists
// of power objects (in the message or in the reassembled EPR block), each "[k]" part of the summary against
// the fields of object k alone. (The other extended blocks are not data objects, and their layouts describe
// only some of their bytes.)
void CompareViews(const CPLDoc& doc, const std::string& where, int& compared) {
  for (const auto& owned : doc.store.Packets()) {
    const CCCPacket& p = *owned;
    if (!p.crcOk || !(p.IsDataMessage() || (IsPowerList(p) && p.ownsChunkBuffer))) continue;
    const std::string summary = GetDescription(p);
    if (summary.empty()) continue;
    SCOPED_TRACE(where + " #" + std::to_string(p.index) + ": " + summary);
    const bool block = p.IsExtended();
    const int objects = block ? static_cast<int>(p.chunkTotal / 4) : p.NumDataObjects();
    auto objectRows = [&](int i) { return GetFieldRows(p, (block ? 0 : 16) + 32 * i, 32, block); };
    std::vector<FieldRow> rows;
    for (int i = 0; i < objects; ++i) {
      const std::vector<FieldRow> more = objectRows(i);
      rows.insert(rows.end(), more.begin(), more.end());
    }
    const Readings shown = SummaryReadings(summary), fields = FieldReadings(rows);
    EXPECT_TRUE(Within(shown, fields))
        << "summary: " << ReadingsText(shown) << "\nfields: " << ReadingsText(fields);
    ++compared;
    if (!IsPowerList(p)) continue;
    static const std::regex mark(R"(\[(\d+)\])");
    std::vector<std::pair<int, size_t>> marks;
    for (std::sregex_iterator it(summary.begin(), summary.end(), mark), end; it != end; ++it)
      marks.emplace_back(std::stoi((*it)[1]), static_cast<size_t>(it->position()));
    for (size_t m = 0; m < marks.size(); ++m) {
      const int k = marks[m].first;
      const size_t to = m + 1 < marks.size() ? marks[m + 1].second : summary.size();
      const std::string part = summary.substr(marks[m].second, to - marks[m].second);
      const Readings objectShown = SummaryReadings(part);
      const Readings objectFields = FieldReadings(objectRows(k - 1));
      EXPECT_TRUE(Within(objectShown, objectFields))
          << "object " << k << ": " << part << "\nsummary: " << ReadingsText(objectShown)
          << "\nfields: " << ReadingsText(objectFields);
    }
  }
}

TEST(ViewsAgree, SummaryAndFieldsOfEverySimulatedScenario) {
  const fs::path dir = fs::temp_directory_path() / ("qv_views_agree_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  int compared = 0;
  for (const std::string& name : sim::ScenarioNames()) {
    SCOPED_TRACE(name);
    const std::string path = (dir / (name + ".plc")).string();
    sim::RecordLimits limits;
    // The endless scenarios: long enough for their every kind of message (live: EPR entry).
    if (name == "stress" || name == "long" || name == "plug") limits.durationUs = 2'500'000;
    if (name == "live") limits.durationUs = 6'000'000;
    sim::RecordResult result;
    std::string error;
    ASSERT_TRUE(sim::WriteScenarioRecord(path, name, 3, limits, result, error)) << error;
    CPLDoc doc;
    ASSERT_TRUE(doc.OpenDocument(path));
    CompareViews(doc, name, compared);
  }
  fs::remove_all(dir);
  EXPECT_GT(compared, 1000);
}

TEST(ViewsAgree, SummaryAndFieldsOfTheRealCaptures) {
  const char* env = std::getenv("QV_SHARED_DIR");
  const fs::path captures = fs::path(env ? env : QV_SHARED_DIR) / "captures";
  std::error_code ec;
  if (!fs::is_directory(captures, ec)) GTEST_SKIP() << "no real captures at " << captures;
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(captures)) {
    if (entry.path().extension() != ".plc") continue;
    SCOPED_TRACE(entry.path().filename().string());
    CPLDoc doc;
    ASSERT_TRUE(doc.OpenDocument(entry.path().string()));
    CompareViews(doc, entry.path().filename().string(), compared);
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace qv
