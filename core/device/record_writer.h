#pragma once
// CRecordWriter: the record files of a capture — their names ("%s_%04d" numbering), the folder, creation
// with the empty header block, appending the probe's frames, the size limit and rotation up to index 9999,
// and finishing (the header block rewritten with the probe's identity and the byte count).
//
// Threads: the UI thread configures and opens the first file while no capture runs (Run); while a capture
// runs only the capture thread writes, rotates and finishes. The UI timer reads fileIndex and captureBytes
// (atomics) and sets rotateRequested; the capture thread clears it and sets rotatedForFull.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/capture/record_names.h"
#include "core/device/record_file_io.h"

namespace qv {

constexpr int32_t kMaxRecordFileIndex = 9999;
constexpr int kRecordHeaderSize = 64;

enum class RotationResult { kContinue, kRotated, kStopAtLimit, kStopAtLastIndex, kOpenFailed };

struct RecordConfig {
  std::string folder;           // RecordFileFolder
  std::string baseName;         // the record base name (caption, maybe with a time stamp)
  std::string externalName;     // set by another program; used in place of the base name when not empty
  std::string externalFolder;   // set by another program; used in place of the folder when not empty
  bool multiFile = false;       // RecordMultiCaptureFile
  int32_t maxFileSizeMB = 100;  // RecordMaxFileSizeMB, units of 1,000,000 bytes
  std::string extension = kRecordExtension;  // as the user spelled it (NAME.PLC stays NAME.PLC)
  bool replaceExisting = true;  // false: a file of the same name is never replaced (opening fails)
};

// Whether a file name ends in ".plc" in any case: NAME.PLC is a record file too.
bool HasRecordExtension(std::string_view name);

// A name from settings or another program made safe to use as one file name: path separators, the
// characters \ / : * ? " < > |, control characters and invisible format characters (bidirectional
// overrides, zero-width characters; each a whole UTF-8 sequence) become '_'. Empty when nothing usable is
// left (an empty name or only dots). `changed` tells whether anything was replaced.
std::string SafeRecordName(const std::string& name, bool& changed);

// Whether `file` holds '_' and four decimal digits at `pos`: the number of a member of a record file series.
bool IsSeriesNumberAt(const std::string& file, size_t pos);

struct ExistingRecordFile {
  int32_t index;     // 1 for "name.plc"; NNNN for "name_NNNN.plc" (0000 too, which no capture writes)
  std::string path;  // the folder and the file name, joined as RecordFilePath joins them
};
// The files of the folder a capture under this record name would write over, lowest index first:
// "name.plc", or with multiple files every "name_NNNN.plc" of the series (a later rotation would reach it).
// The extension counts as given.
std::vector<ExistingRecordFile> ExistingRecordFiles(const std::string& folder, const std::string& name,
                                                    bool multiFile,
                                                    const std::string& extension = kRecordExtension);
// Whether ExistingRecordFiles finds any.
bool RecordNameInUse(const std::string& folder, const std::string& name, bool multiFile,
                     const std::string& extension = kRecordExtension);
// The first of "name-2", "name-3", ... that is not in use in the folder; empty when none up to "name-9999"
// is free. The separator is not '_', so the result never reads as a numbered file of another series.
std::string NextFreeRecordName(const std::string& folder, const std::string& name, bool multiFile,
                               const std::string& extension = kRecordExtension);

// The file name of a record file index under `name`: "name.plc", or with multiple files or an index above 1
// "%s_%04d" of the name and the index (in the given extension).
std::string NumberedRecordName(const std::string& name, bool multiFile, int32_t index,
                               const std::string& extension);

// The finished header block: tags 1 (0x0107), 2 (firmware), 3 (serial bytes), 4 (byte count), 0xFF.
std::array<uint8_t, 64> RecordHeaderBlock(uint16_t firmwareNumber, const std::array<uint8_t, 12>& serial,
                                          uint64_t captureBytes);

}  // namespace qv

class CRecordWriter;

namespace qv {

// What to do about the record name before a capture starts, so that no earlier capture is written over
// without the user's word. A name another program set is never written over: it moves to the next free one.
struct RecordNameChoice {
  enum class Step {
    kTakeFree,   // the name is free: take it, and only while still free (replaceExisting off)
    kAsk,        // in use: ask to replace it or (when `next` is not empty) to use `next`
    kUseNext,    // in use, no asking: record under `next` (replaceExisting off), telling `movedNote`
    kNoFreeName  // in use, no asking, and no free name left: `failure` says so
  };
  Step step = Step::kTakeFree;
  std::string taken;      // the name in use as told: "name.plc", or "name_NNNN.plc" with multiple files
  std::string next;       // the first free name, empty when none is left
  std::string movedNote;  // "\"taken\" exists; recording into \"next file\"." when `next` is used
  std::string failure;
};
// `mayAsk`: a user is there to ask and has not said "do not ask again" (never for an external name).
RecordNameChoice PlanRecordName(const CRecordWriter& writer, bool mayAsk);
// The configuration that records under `choice.next` (the external name when one is set, else the base
// name), never replacing a file.
RecordConfig WithNextRecordName(RecordConfig config, const RecordNameChoice& choice);

}  // namespace qv

class CRecordWriter {
 public:
  explicit CRecordWriter(std::unique_ptr<qv::RecordFileIo> io = nullptr);
  ~CRecordWriter();
  CRecordWriter(const CRecordWriter&) = delete;
  CRecordWriter& operator=(const CRecordWriter&) = delete;

  // UI thread, no capture running. Returns a note for the user when a name had to be changed (empty
  // otherwise).
  std::string Configure(const qv::RecordConfig& config);
  const qv::RecordConfig& Config() const { return config; }
  void SetProbeIdentity(uint16_t firmwareNumber, const std::array<uint8_t, 12>& serialBytes);

  // "name.plc" (in the configured extension) for a file index: the external name when set, else the base
  // name; with multiple files on or an index above 1, "%s_%04d" of that name and the index. Empty when the
  // name is unusable.
  std::string RecordFileName(int32_t index) const;
  // The external folder when set, else the configured folder.
  std::string RecordFolder() const;
  std::string RecordFilePath(int32_t index) const;
  // The existing files this configuration would write over: of the external name when set, else of the
  // base name, in RecordFolder().
  std::vector<qv::ExistingRecordFile> ExistingRecordFiles() const;
  // Whether the first record file of this configuration, or with multiple files any file of its series,
  // exists already.
  bool RecordNameInUse() const;

  // Finishes an open file, then creates the file of `index` with the empty header block. On success the
  // file index becomes `index`; a pending rotate request turns into rotated-for-full. When the header block
  // cannot be written (a full disk) the file is removed again: no empty file is left behind.
  bool OpenRecordFile(int32_t index);
  // Rewrites the header block and closes. False when no file was open or the rewrite failed.
  bool FinishRecordFile();
  // The end of a capture: finishes the open file, or removes it when not one frame reached it (a Stop
  // right after Run), so that no file is left that holds only the header block and opens as no capture.
  // `removedEmpty` tells which.
  bool FinishCapture(bool& removedEmpty);
  bool IsOpen() const { return io->IsOpen(); }
  // Appends frames; false on a failed or short write (LastError says why). Only whole frames count.
  bool Write(const uint8_t* data, size_t size);
  // The file has grown beyond the size limit, or a rotation was requested.
  bool NeedsRotation() const;
  // Run after every write: when a rotation is due, opens the next numbered file (multiple files on and an
  // index below 9999) or says that the capture must stop.
  qv::RotationResult CheckLimits();
  const std::string& LastError() const { return lastError; }
  const std::string& CurrentPath() const { return currentPath; }

  std::atomic<int32_t> fileIndex{1};
  std::atomic<uint64_t> captureBytes{0};
  std::atomic<bool> rotateRequested{false};
  std::atomic<bool> rotatedForFull{false};
  // Called each time a file is opened (the capture thread resets its live clock). Set before capturing.
  std::function<void()> onOpened;

 private:
  std::unique_ptr<qv::RecordFileIo> io;
  qv::RecordConfig config;
  uint16_t firmwareNumber = 0;
  std::array<uint8_t, 12> serialBytes{};
  std::string currentPath;
  std::string lastError;
};
