// Writes the fuzzers' seed corpus from the synthesizer: short record files of every scenario (for the record
// file and pipeline targets) and, decoded from them, one message record per kind of message in the field
// rows target's input layout. Usage: fuzz-seed-corpus OUTDIR  (makes OUTDIR/record and OUTDIR/field-rows).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/capture/pl_doc.h"
#include "core/sim/raw_frames.h"
#include "core/sim/sim_scenario.h"

namespace {

namespace fs = std::filesystem;

template <typename T>
void Put(std::vector<uint8_t>& out, T v) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.insert(out.end(), b, b + sizeof(T));
}

// The field rows target's layout: kinds, type, byte count, chunk total, chunk length, start bit, bit count,
// 30 bytes of a Source_Capabilities, the message bytes.
std::vector<uint8_t> FieldRowsInput(const CCCPacket& p, const CCCPacket* caps) {
  std::vector<uint8_t> out;
  out.push_back(caps != nullptr ? 8 : 0);
  out.push_back(static_cast<uint8_t>(p.type));
  Put<int16_t>(out, static_cast<int16_t>(p.byteCount));
  Put<uint16_t>(out, 0);
  Put<int16_t>(out, 0);
  Put<int16_t>(out, 0);
  Put<uint16_t>(out, static_cast<uint16_t>(p.byteCount * 8));
  for (size_t i = 0; i < 30; ++i) out.push_back(caps != nullptr ? caps->data[i] : 0);
  out.insert(out.end(), p.data.begin(), p.data.begin() + std::min<int32_t>(p.byteCount, qv::kPacketDataSize));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz-seed-corpus OUTDIR\n");
    return 2;
  }
  const fs::path records = fs::path(argv[1]) / "record", fields = fs::path(argv[1]) / "field-rows";
  fs::create_directories(records);
  fs::create_directories(fields);
  std::set<std::tuple<uint32_t, int, int>> kinds;  // (ordered set, message type, objects) already written
  for (const std::string& name : qv::sim::ScenarioNames()) {
    for (uint64_t seed : {1, 2}) {
      qv::sim::RecordLimits limits;
      limits.maxBytes = 24 * 1024;  // small seeds keep the fuzzer fast; mutation reaches the rest
      qv::sim::RecordResult result;
      std::string error;
      const fs::path path = records / (name + "-" + std::to_string(seed) + ".plc");
      if (!qv::sim::WriteScenarioRecord(path.string(), name, seed, limits, result, error)) {
        std::fprintf(stderr, "fuzz-seed-corpus: %s: %s\n", path.c_str(), error.c_str());
        return 1;
      }
      CPLDoc doc;
      if (!doc.OpenDocument(path.string())) continue;
      const CCCPacket* caps = nullptr;
      for (const auto& p : doc.store.Packets()) {
        if (p->type > 7 || p->byteCount < 2) continue;
        const int messageType = p->data[0] & 0x1F, objects = p->data[1] & 0xF0;  // with the extended bit
        const bool isCaps = messageType == 1 && (objects & 0x70) != 0;
        if (kinds.insert({p->type, messageType, objects}).second)
          qv::sim::WriteBytes((fields / ("msg-" + std::to_string(kinds.size()) + ".bin")).string(),
                              FieldRowsInput(*p, caps));
        if (isCaps) caps = p.get();
      }
    }
  }
  std::printf("fuzz-seed-corpus: %zu record files, %zu message records\n",
              static_cast<size_t>(std::distance(fs::directory_iterator(records), fs::directory_iterator())),
              kinds.size());
  return 0;
}
