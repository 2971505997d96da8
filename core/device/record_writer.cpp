/*
 * Names, finds and writes record files. Free functions make a name safe as one file name, list the
 * files in a folder that a name would write over, pick the next free "name-N" and build the
 * finished 64-byte header block; PlanRecordName combines them into a decision before a capture
 * starts. CRecordWriter takes a configuration and opens numbered files through its RecordFileIo
 * with a placeholder header. It counts the bytes that Write lands, rotates on the size limit or on
 * request, and when finishing rewrites the header with the probe's identity and byte count,
 * trimming torn bytes. captureBytes, fileIndex and the rotate flags are atomics shared with the UI
 * timer.
 */
#include "core/device/record_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/device/probe_protocol.h"
#include "core/util/strfmt.h"

namespace qv {

namespace {

// The folder and a file name joined as the writer writes them (a folder may end in either separator).
std::string RecordPathIn(std::string folder, const std::string& file) {
  // back() needs a non-empty folder; both callers return early when the folder is empty.
  const char last = folder.back();
  if (last != '/' && last != '\\') folder += '/';
  return folder + file;
}

// The length in bytes of an invisible character at `i` (UTF-8), 0 when there is none: DEL, the C1
// controls, and the format characters that reorder or hide text (U+202E shows "cod.exe" as "exe.doc").
size_t InvisibleCharAt(const std::string& s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (b(0) == 0x7F) return 1;
  size_t len = 0;
  uint32_t cp = 0;
  // The lead byte fixes the sequence length. ASCII other than DEL, stray continuation bytes and
  // invalid lead bytes give 0, so the caller handles them one byte at a time.
  if ((b(0) & 0xE0) == 0xC0) {
    len = 2;
    cp = b(0) & 0x1F;
  } else if ((b(0) & 0xF0) == 0xE0) {
    len = 3;
    cp = b(0) & 0x0F;
  } else if ((b(0) & 0xF8) == 0xF0) {
    len = 4;
    cp = b(0) & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // U+202E is the bytes E2 80 AE. It decodes as 2, then 0x80, then 0x202E, which falls inside
  // 0x2028..0x202E, so 3 is returned and the whole sequence becomes one '_'.
  const bool invisible = (cp >= 0x80 && cp <= 0x9F) || cp == 0xAD || cp == 0x61C || cp == 0x180E ||
                         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
                         (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
                         (cp >= 0xE0000 && cp <= 0xE007F);
  return invisible ? len : 0;
}

}  // namespace

bool HasRecordExtension(std::string_view name) { return EndsWithNoCase(name, kRecordExtension); }

std::string SafeRecordName(const std::string& name, bool& changed) {
  changed = false;
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const char c = name[i];
    const size_t invisible = InvisibleCharAt(name, i);
    // The byte is compared as unsigned so that bytes of multi-byte UTF-8 characters (0x80 and up)
    // pass through; "a/b" becomes "a_b".
    if (invisible != 0 || static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr) {
      out += '_';
      changed = true;
      i += invisible != 0 ? invisible : 1;
    } else {
      out += c;
      ++i;
    }
  }
  // A result of only dots, such as "..", or an empty result gives an empty name. `changed` is set
  // unless the input itself was empty.
  if (out.find_first_not_of('.') == std::string::npos) {
    changed = changed || !name.empty();
    return {};
  }
  return out;
}

bool IsSeriesNumberAt(const std::string& file, size_t pos) {
  if (pos + 5 > file.size() || file[pos] != '_') return false;
  for (size_t i = pos + 1; i < pos + 5; ++i)
    if (file[i] < '0' || file[i] > '9') return false;
  return true;
}

std::vector<ExistingRecordFile> ExistingRecordFiles(const std::string& folder, const std::string& name,
                                                    bool multiFile, const std::string& extension) {
  namespace fs = std::filesystem;
  std::vector<ExistingRecordFile> files;
  if (folder.empty() || name.empty()) return files;
  std::error_code ec;
  if (!multiFile) {
    const std::string path = RecordPathIn(folder, name + extension);
    if (fs::exists(fs::symlink_status(path, ec))) files.push_back({1, path});
    return files;
  }
  // "name_" + four digits + the extension: any member of the series.
  const size_t digitsAt = name.size();
  fs::directory_iterator it(fs::path(folder), ec);
  // A directory error stops the scan and returns what was found so far, which is an empty list
  // when the folder cannot be opened.
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    // Length must match exactly, and the prefix and extension are compared case-sensitively. For
    // "cap" and ".plc" only 12-character names such as "cap_0003.plc" match, giving index 3.
    if (file.size() != digitsAt + 5 + extension.size() || file.compare(0, digitsAt, name) != 0 ||
        !IsSeriesNumberAt(file, digitsAt) || file.compare(digitsAt + 5, extension.size(), extension) != 0)
      continue;
    files.push_back({std::stoi(file.substr(digitsAt + 1, 4)), RecordPathIn(folder, file)});
  }
  std::sort(files.begin(), files.end(),
            [](const ExistingRecordFile& a, const ExistingRecordFile& b) { return a.index < b.index; });
  return files;
}

bool RecordNameInUse(const std::string& folder, const std::string& name, bool multiFile,
                     const std::string& extension) {
  return !ExistingRecordFiles(folder, name, multiFile, extension).empty();
}

std::string NextFreeRecordName(const std::string& folder, const std::string& name, bool multiFile,
                               const std::string& extension) {
  // Each candidate costs a full folder check, up to 9998 of them.
  for (int n = 2; n <= kMaxRecordFileIndex; ++n) {
    std::string candidate = Format("%s-%d", name.c_str(), n);
    if (!RecordNameInUse(folder, candidate, multiFile, extension)) return candidate;
  }
  return {};
}

std::string NumberedRecordName(const std::string& name, bool multiFile, int32_t index,
                               const std::string& extension) {
  // With a single file, index 1 gives "name.plc" and index 2 gives "name_0002.plc"; with multiple
  // files, index 1 already gives "name_0001.plc".
  if (multiFile || index > 1) return Format("%s_%04d", name.c_str(), index) + extension;
  return name + extension;
}

RecordNameChoice PlanRecordName(const CRecordWriter& writer, bool mayAsk) {
  using Step = RecordNameChoice::Step;
  RecordNameChoice choice;
  const RecordConfig& config = writer.Config();
  // A free name leaves the default kTakeFree, with every other field empty.
  if (!writer.RecordNameInUse()) return choice;
  const std::string& name = config.externalName.empty() ? config.baseName : config.externalName;
  choice.next = NextFreeRecordName(writer.RecordFolder(), name, config.multiFile, config.extension);
  choice.taken = (config.multiFile ? name + "_NNNN" : name) + config.extension;
  // The note names the first file the new name would get, which is index 1.
  if (!choice.next.empty())
    choice.movedNote = Format("\"%s\" exists; recording into \"%s\".", choice.taken.c_str(),
                              NumberedRecordName(choice.next, config.multiFile, 1, config.extension).c_str());
  // Asking takes precedence, so kAsk is chosen even when `next` is empty; an external name is
  // never asked about.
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

// The conditional yields a reference to whichever field RecordFileName uses, so only that field is
// replaced.
RecordConfig WithNextRecordName(RecordConfig config, const RecordNameChoice& choice) {
  (config.externalName.empty() ? config.baseName : config.externalName) = choice.next;
  config.replaceExisting = false;
  return config;
}

std::array<uint8_t, 64> RecordHeaderBlock(uint16_t firmwareNumber, const std::array<uint8_t, 12>& serial,
                                          uint64_t captureBytes) {
  std::array<uint8_t, 64> b{};
  // After the two leading bytes, each tag byte is followed by its value's length: tag 1 with 2
  // bytes at 4, tag 2 with 2 at 8, tag 3 with 12 at 12..23 and tag 4 with 8 at 26..33, then 0xFF
  // at 34; the remaining bytes stay zero.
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

// A null RecordFileIo falls back to the stdio one, so io is never null.
CRecordWriter::CRecordWriter(std::unique_ptr<RecordFileIo> fileIo)
    : io(fileIo ? std::move(fileIo) : MakeStdioRecordFileIo()) {}

CRecordWriter::~CRecordWriter() {
  bool removedEmpty = false;
  // On destruction, an open file is finished, or removed when it holds no frame.
  if (io->IsOpen()) FinishCapture(removedEmpty);
}

std::string CRecordWriter::Configure(const RecordConfig& c) {
  config = c;
  std::string note;
  bool changed = false;
  // config holds a copy of c, so the raw names stay available for the note. SafeRecordName resets
  // `changed` on each call.
  config.baseName = SafeRecordName(c.baseName, changed);
  if (changed)
    note = Format("The record file name \"%s\" is not a plain file name; using \"%s\".", c.baseName.c_str(),
                  config.baseName.c_str());
  if (!c.externalName.empty()) {
    // An external name that sanitises to empty leaves externalName empty, so the base name is used
    // instead.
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
  if (name.empty()) return {};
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
  // The count is reset before onOpened runs and before the path is checked, so it reads zero even
  // when opening fails.
  captureBytes.store(0);
  if (onOpened) onOpened();
  std::string path = RecordFilePath(index);
  if (path.empty()) {
    lastError = RecordFolder().empty() ? "No record file folder is set." : "The record file name is empty.";
    return false;
  }
  std::string error;
  // CreateNew fails when any entry of that name exists, which keeps an earlier capture from being
  // replaced.
  if (!(config.replaceExisting ? io->Create(path, error) : io->CreateNew(path, error))) {
    lastError = Format("Cannot create the record file %s: %s", path.c_str(), error.c_str());
    return false;
  }
  // A 64-byte placeholder, zero past the first two bytes, that stays until FinishRecordFile writes
  // the real block.
  uint8_t header[kRecordHeaderSize] = {0xF0, 0xFF};
  if (io->Append(header, sizeof header, error) != sizeof header) {
    lastError = Format("Cannot write the record file %s: %s", path.c_str(), error.c_str());
    std::string ignored;
    // Closes with length 0, cutting whatever part of the header reached the file, before the file
    // is removed.
    io->Finish(header, 0, ignored);
    std::error_code ec;
    std::filesystem::remove(path, ec);  // it was created just now and holds nothing
    return false;
  }
  currentPath = path;
  fileIndex.store(index);
  // A requested rotation is counted only once a new file has actually opened.
  if (rotateRequested.exchange(false)) rotatedForFull.store(true);
  return true;
}

bool CRecordWriter::FinishRecordFile() {
  if (!io->IsOpen()) return false;
  uint64_t bytes = captureBytes.load();
  auto header = RecordHeaderBlock(firmwareNumber, serialBytes, bytes);
  std::string error;
  // The length covers the header and the counted bytes, so a torn tail past the last whole frame
  // is cut off.
  if (!io->Finish(header.data(), kRecordHeaderSize + bytes, error)) {
    lastError = Format("Cannot finish the record file %s: %s", currentPath.c_str(), error.c_str());
    return false;
  }
  return true;
}

bool CRecordWriter::FinishCapture(bool& removedEmpty) {
  removedEmpty = false;
  if (!io->IsOpen()) return false;
  // Taken before finishing. removedEmpty is true only when remove actually deleted the file.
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
  // The limit is in units of 1,000,000 bytes and includes the header: at 100 MB the file rotates
  // once 64 plus the byte count exceeds 100,000,000.
  uint64_t limit = static_cast<uint64_t>(config.maxFileSizeMB > 0 ? config.maxFileSizeMB : 0) * 1000000u;
  return kRecordHeaderSize + captureBytes.load() > limit || rotateRequested.load();
}

RotationResult CRecordWriter::CheckLimits() {
  if (!NeedsRotation()) return RotationResult::kContinue;
  int32_t index = fileIndex.load();
  // A single-file capture, or one already at index 9999, stops instead of rotating.
  if (!config.multiFile) return RotationResult::kStopAtLimit;
  if (index >= kMaxRecordFileIndex) return RotationResult::kStopAtLastIndex;
  return OpenRecordFile(index + 1) ? RotationResult::kRotated : RotationResult::kOpenFailed;
}
