#include "core/device/record_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/device/probe_protocol.h"
#include "core/util/strfmt.h"

namespace qv {

RecordNameChoice PlanRecordName(const CRecordWriter& writer, bool mayAsk) {
  using Step = RecordNameChoice::Step;
  RecordNameChoice choice;
  const RecordConfig& config = writer.Config();
  if (!writer.RecordNameInUse()) return choice;
  const std::string& name = config.externalName.empty() ? config.baseName : config.externalName;
  choice.next = NextFreeRecordName(writer.RecordFolder(), name, config.multiFile, config.extension);
  choice.taken = (config.multiFile ? name + "_NNNN" : name) + config.extension;
  if (!choice.next.empty())
    choice.movedNote = Format("\"%s\" exists; recording into \"%s\".", choice.taken.c_str(),
                              NumberedRecordName(choice.next, config.multiFile, 1, config.extension).c_str());
  if (mayAsk && config.externalName.empty()) {
    choice.step = Step::kAsk;
  } else if (choice.next.empty()) {
    choice.step = Step::kNoFreeName;
    choice.failure = "Every free name for the record file \"" + choice.taken + "\" is taken; choose " +
                     (config.externalName.empty() ? "another caption in the record file settings."
                                                  : "another external record file name.");
  } else {
    choice.step = Step::kUseNext;
  }
  return choice;
}

RecordConfig WithNextRecordName(RecordConfig config, const RecordNameChoice& choice) {
  (config.externalName.empty() ? config.baseName : config.externalName) = choice.next;
  config.replaceExisting = false;
  return config;
}

std::array<uint8_t, 64> RecordHeaderBlock(uint16_t firmwareNumber, const std::array<uint8_t, 12>& serial,
                                          uint64_t captureBytes) {
  std::array<uint8_t, 64> b{};
  WriteU16(&b[0], 0xFFF0);
  b[2] = 1;
  b[3] = 2;
  WriteU16(&b[4], 0x0107);
  b[6] = 2;
  b[7] = 2;
  WriteU16(&b[8], firmwareNumber);
  b[10] = 3;
  b[11] = 12;
  std::memcpy(&b[12], serial.data(), 12);
  b[24] = 4;
  b[25] = 8;
  WriteU64(&b[26], captureBytes);
  b[34] = 0xFF;
  return b;
}

}  // namespace qv

using namespace qv;

CRecordWriter::CRecordWriter(std::unique_ptr<RecordFileIo> fileIo)
    : io(fileIo ? std::move(fileIo) : MakeStdioRecordFileIo()) {}

CRecordWriter::~CRecordWriter() {
  bool removedEmpty = false;
  if (io->IsOpen()) FinishCapture(removedEmpty);
}

std::string CRecordWriter::Configure(const RecordConfig& c) {
  config = c;
  std::string note;
  bool changed = false;
  config.baseName = SafeRecordName(c.baseName, changed);
  if (changed)
    note = Format("The record file name \"%s\" is not a plain file name; using \"%s\".", c.baseName.c_str(),
                  config.baseName.c_str());
  if (!c.externalName.empty()) {
    config.externalName = SafeRecordName(c.externalName, changed);
    if (changed) {
      if (!note.empty()) note += ' ';
      note += config.externalName.empty()
                  ? Format("The external record file name \"%s\" is not a file name; it is ignored.",
                           c.externalName.c_str())
                  : Format("The external record file name \"%s\" is not a plain file name; using \"%s\".",
                           c.externalName.c_str(), config.externalName.c_str());
    }
  }
  return note;
}

void CRecordWriter::SetProbeIdentity(uint16_t number, const std::array<uint8_t, 12>& serial) {
  firmwareNumber = number;
  serialBytes = serial;
}

std::string CRecordWriter::RecordFileName(int32_t index) const {
  const std::string& name = config.externalName.empty() ? config.baseName : config.externalName;
  // An external name is numbered like the base name, so that a rotation never recreates a finished file.
  return qv::NumberedRecordName(name, config.multiFile, index, config.extension);
}

std::string CRecordWriter::RecordFolder() const {
  return config.externalFolder.empty() ? config.folder : config.externalFolder;
}

std::string CRecordWriter::RecordFilePath(int32_t index) const {
  std::string name = RecordFileName(index);
  std::string folder = RecordFolder();
  if (name.empty() || folder.empty()) return {};
  return qv::RecordPathIn(folder, name);
}

std::vector<qv::ExistingRecordFile> CRecordWriter::ExistingRecordFiles() const {
  const std::string& name = config.externalName.empty() ? config.baseName : config.externalName;
  return qv::ExistingRecordFiles(RecordFolder(), name, config.multiFile, config.extension);
}

bool CRecordWriter::RecordNameInUse() const { return !ExistingRecordFiles().empty(); }

bool CRecordWriter::OpenRecordFile(int32_t index) {
  if (io->IsOpen()) FinishRecordFile();
  captureBytes.store(0);
  if (onOpened) onOpened();
  std::string path = RecordFilePath(index);
  if (path.empty()) {
    lastError = RecordFolder().empty() ? "No record file folder is set." : "The record file name is empty.";
    return false;
  }
  std::string error;
  if (!(config.replaceExisting ? io->Create(path, error) : io->CreateNew(path, error))) {
    lastError = Format("Cannot create the record file %s: %s", path.c_str(), error.c_str());
    return false;
  }
  uint8_t header[kRecordHeaderSize] = {0xF0, 0xFF};
  if (io->Append(header, sizeof header, error) != sizeof header) {
    lastError = Format("Cannot write the record file %s: %s", path.c_str(), error.c_str());
    std::string ignored;
    io->Finish(header, 0, ignored);
    std::error_code ec;
    std::filesystem::remove(path, ec);  // it was created just now and holds nothing
    return false;
  }
  currentPath = path;
  fileIndex.store(index);
  if (rotateRequested.exchange(false)) rotatedForFull.store(true);
  return true;
}

bool CRecordWriter::FinishRecordFile() {
  if (!io->IsOpen()) return false;
  uint64_t bytes = captureBytes.load();
  auto header = RecordHeaderBlock(firmwareNumber, serialBytes, bytes);
  std::string error;
  if (!io->Finish(header.data(), kRecordHeaderSize + bytes, error)) {
    lastError = Format("Cannot finish the record file %s: %s", currentPath.c_str(), error.c_str());
    return false;
  }
  return true;
}

bool CRecordWriter::FinishCapture(bool& removedEmpty) {
  removedEmpty = false;
  if (!io->IsOpen()) return false;
  const bool empty = captureBytes.load() == 0;
  const bool finished = FinishRecordFile();
  if (empty) {
    std::error_code ec;
    removedEmpty = std::filesystem::remove(currentPath, ec);
  }
  return finished;
}

bool CRecordWriter::Write(const uint8_t* data, size_t size) {
  std::string error;
  size_t n = io->Append(data, size, error);
  if (n == size) {
    captureBytes.fetch_add(n);
    return true;
  }
  // Keep whole frames only; finishing cuts the torn tail off.
  captureBytes.fetch_add(n / 64 * 64);
  lastError = Format("Writing the record file %s failed: %s", currentPath.c_str(), error.c_str());
  return false;
}

bool CRecordWriter::NeedsRotation() const {
  uint64_t limit = static_cast<uint64_t>(config.maxFileSizeMB > 0 ? config.maxFileSizeMB : 0) * 1000000u;
  return kRecordHeaderSize + captureBytes.load() > limit || rotateRequested.load();
}

RotationResult CRecordWriter::CheckLimits() {
  if (!NeedsRotation()) return RotationResult::kContinue;
  int32_t index = fileIndex.load();
  if (!config.multiFile) return RotationResult::kStopAtLimit;
  if (index >= kMaxRecordFileIndex) return RotationResult::kStopAtLastIndex;
  return OpenRecordFile(index + 1) ? RotationResult::kRotated : RotationResult::kOpenFailed;
}
