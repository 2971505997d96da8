// The JSON of a message says what the field list says: for every message of the golden captures and the
// shared real ones, each data object (and each object of a reassembled block) lists the field list's rows of
// that object, name for name, with the row's value and description.
#include "core/tools/message_json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/capture/pl_doc.h"
#include "core/pd/field_rows.h"
#include "core/pd/packet_parts.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

std::vector<fs::path> Captures() {
  std::vector<fs::path> files;
  for (const char* name : {"contract", "swap", "faults", "extended"})
    files.push_back(fs::path(QV_TEST_DATA_DIR) / ".." / "golden" / (std::string(name) + ".plc"));
  const fs::path shared = fs::path(QV_SHARED_DIR) / "captures";
  if (fs::is_directory(shared))
    for (const auto& e : fs::directory_iterator(shared))
      if (e.path().extension() == ".plc") files.push_back(e.path());
  return files;
}

// The rows of the field list for one part, against the JSON's fields of that part.
void ExpectSameFields(const CCCPacket& p, uint32_t selector, const Json& fields) {
  const qv::PartRange r = qv::PartSelectorRange(p, selector);
  const std::vector<qv::FieldRow> rows = qv::GetFieldRows(p, r.startBit, r.bitCount, r.fromBlock);
  // Objects are 32 bits wide: one row per field.
  ASSERT_EQ(rows.size(), fields.size()) << "selector " << std::hex << selector;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Json& f = fields[i];
    EXPECT_EQ(rows[i].name, f["name"].get<std::string>());
    EXPECT_EQ(rows[i].description, f.value("description", std::string()));
    // The row's value is "%Xh (%d)": the hex digits are the raw value.
    const uint32_t raw =
        static_cast<uint32_t>(std::stoul(rows[i].value.substr(0, rows[i].value.find('h')), nullptr, 16));
    EXPECT_EQ(raw, f["raw"].get<uint32_t>()) << rows[i].name;
    if (f.contains("value")) {
      // A value in a unit is what the description prints, in whole units.
      const double printed = std::stod(rows[i].description);
      EXPECT_NEAR(f["value"].get<double>() * 1000, printed, 1e-6 * std::max(1.0, printed)) << rows[i].name;
    }
  }
}

TEST(MessageJson, ObjectsCarryTheFieldListOfEveryMessage) {
  int objectsSeen = 0, blocksSeen = 0, offersSeen = 0;
  for (const fs::path& file : Captures()) {
    SCOPED_TRACE(file.string());
    CPLDoc doc;
    ASSERT_TRUE(doc.OpenDocument(file.string())) << doc.lastError;
    for (const auto& owned : doc.store.Packets()) {
      const CCCPacket& p = *owned;
      std::string line;
      qv::AppendMessageJson(line, p);
      const Json j = Json::parse(line);  // throws on anything but one valid object
      SCOPED_TRACE(p.index);
      EXPECT_EQ(j["index"], p.index);
      EXPECT_EQ(j["objects"].size(),
                p.IsSopFamily() && !p.IsExtended() ? static_cast<size_t>(p.NumDataObjects()) : 0u);
      for (const Json& object : j["objects"]) {
        ExpectSameFields(p, qv::PartDataObject(object["position"].get<int>() - 1), object["fields"]);
        offersSeen += object.contains("kind");
        ++objectsSeen;
      }
      if (j["block"].is_null()) continue;
      ++blocksSeen;
      for (const Json& object : j["block"].value("objects", Json::array()))
        ExpectSameFields(p, qv::PartBlockDataObject(object["position"].get<int>() - 1), object["fields"]);
    }
  }
  EXPECT_GT(objectsSeen, 20);
  EXPECT_GT(offersSeen, 5);
  EXPECT_GT(blocksSeen, 0);
}

TEST(MessageJson, PowerObjectsReadAsNumbers) {
  struct Case {
    uint32_t pdo;
    const char* json;
  } cases[] = {
      {0x0001912C, R"({"kind":"Fixed","voltage_v":5.0,"current_a":3.0,"power_w":15.0})"},
      {0xC1A4320A, R"({"kind":"PPS","min_voltage_v":5.0,"max_voltage_v":21.0,"current_a":0.5})"},
      {0x4B41905A, R"({"kind":"Battery","min_voltage_v":5.0,"max_voltage_v":9.0,"power_w":22.5})"},
      {0x8B41912C, R"({"kind":"Variable","min_voltage_v":5.0,"max_voltage_v":9.0,"current_a":3.0})"},
      {0xD2BC968C, R"({"kind":"AVS","min_voltage_v":15.0,"max_voltage_v":35.0,"power_w":140.0,"epr":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(qv::PowerOfferJson(qv::DecodePowerObject(c.pdo)), Json::parse(c.json));
  }
}

}  // namespace
