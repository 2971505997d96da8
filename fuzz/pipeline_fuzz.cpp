// Arbitrary bytes as a record file through everything a user can do with it: open (the whole decode pass),
// the list text of every column of every message, the field rows of every message, the CSV
// export and the record-file export of the whole range, and the re-read of the exported record file.
// Nothing may crash, hang, leak or read out of bounds; the re-read must read what the export wrote.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/capture/pl_doc.h"
#include "core/pd/field_rows.h"
#include "core/pd/packet_parts.h"
#include "core/pd/pd_columns.h"
#include "core/sim/raw_frames.h"
#include "core/tools/export_csv.h"
#include "core/tools/export_model.h"
#include "core/tools/export_record.h"

namespace {

namespace fs = std::filesystem;

// One folder per fuzzing process, in memory where the system has it: the files are rewritten every run.
const fs::path& WorkDir() {
  static const fs::path dir = [] {
    const char* base = fs::is_directory("/dev/shm") ? "/dev/shm" : P_tmpdir;
    std::string tmpl = std::string(base) + "/qv-fuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    std::atexit([] { fs::remove_all(WorkDir()); });
    return fs::path(tmpl);
  }();
  return dir;
}

// The rows of the top parts (the message, the reassembled block): every field once. The field rows target
// goes down to every sub-part.
void FieldRowsOf(const CCCPacket& packet) {
  for (const qv::PacketPart& part : qv::BuildPacketParts(packet)) {
    const qv::PartRange r = qv::PartSelectorRange(packet, part.selector);
    qv::GetFieldRows(packet, r.startBit, r.bitCount, r.fromBlock);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path input = WorkDir() / "in.plc", csv = WorkDir() / "out.csv", cut = WorkDir() / "out.plc";
  if (!qv::sim::WriteBytes(input.string(), data, size)) std::abort();

  CPLDoc doc;
  // The tolerant path reads only what the strict one rejects, so both run on every input.
  qv::DecodeOptions decodeOptions;
  decodeOptions.tolerant = true;
  doc.pass.SetOptions(decodeOptions);
  if (!doc.OpenDocument(input.string())) return 0;  // an empty file: nothing to show

  // The list texts, both current directions, and the fields of every message.
  std::string text;
  for (const auto& p : doc.store.Packets()) {
    for (int id = 0; id < qv::kColumnCount; ++id) {
      text = qv::GetColumnText(*p, id, (id & 1) != 0);
      qv::ShortenListText(text);
    }
    FieldRowsOf(*p);
  }

  // Both exports over the export dialog's default range, as the CLI runs them.
  CExportModel model;
  model.Prepare(&doc, [](const std::string&) { return false; });
  model.InitDialog(false);
  if (!model.ResolveRange()) return 0;
  std::atomic<bool> abort{false};
  std::atomic<int32_t> progress{0};
  qv::ExportSignals signals{abort, progress};
  std::string error;
  qv::CsvExportOptions options;
  options.items = qv::kItemsBoth;
  options.visibleOnly = false;
  options.rangeStart = model.rangeStart;
  options.rangeEnd = model.rangeEnd;
  qv::WriteCsvExport(doc.store, csv.string(), options, signals, error);
  if (!qv::WriteRecordExport(doc.store, input.string(), cut.string(), model.rangeStart, model.rangeEnd,
                             signals, error))
    return 0;

  // Forced past the content rule: a cut out of a damaged capture may hold too few probe frames to pass it,
  // but it must still read.
  CPLDoc again;
  if (!again.OpenDocument(cut.string(), true) && fs::file_size(cut) > 0) {
    std::fprintf(stderr, "the exported record file (%ju bytes) does not open: %s\n",
                 static_cast<uintmax_t>(fs::file_size(cut)), again.lastError.c_str());
    std::abort();
  }
  return 0;
}
