/*
 * Supplies record-naming helpers and CCaptureFilenameModel, the state behind the capture file name
 * settings. The model loads from AppSettings or defaults; every change affecting the name goes
 * through BuildRecordName, which derives the base name (caption plus an optional timestamp of the
 * last taken time) and an example file name. Accept validates the size text, the name and the
 * folder, and StoreTo writes the fields back.
 */
#include "core/tools/capture_filename_model.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/capture/record_names.h"
#include "core/tools/record_settings_model.h"
#include "core/util/strfmt.h"

namespace qv {

// Formats local time as _YYYYMMDD-hhmmss. If time_t cannot hold the value or conversion fails, the
// placeholder fields print instead, giving "_000-1--1-1-1".
std::string RecordTimeStamp(int64_t seconds) {
  int year = 0, month = 0, day = -1, hour = -1, minute = -1, second = -1;
  std::tm tm{};
  const auto t = static_cast<std::time_t>(seconds);
  bool converted = static_cast<int64_t>(t) == seconds;
#ifdef _WIN32
  converted = converted && localtime_s(&tm, &t) == 0;
#else
  converted = converted && localtime_r(&t, &tm) != nullptr;
#endif
  if (converted) {
    year = tm.tm_year + 1900;
    month = tm.tm_mon + 1;
    day = tm.tm_mday;
    hour = tm.tm_hour;
    minute = tm.tm_min;
    second = tm.tm_sec;
  }
  return Format("_%d%02d%02d-%02d%02d%02d", year, month, day, hour, minute, second);
}

// Control characters below 0x20 and DEL are refused before the general caption rule is asked.
bool IsCaptionAccepted(std::string_view caption) {
  for (char c : caption)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return IsRecordCaptionAllowed(caption);
}

bool IsWritableRecordFolder(const std::string& folder) {
  if (folder.empty()) return false;
  std::string path = folder;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  path += kRecordTestFileName;
  // Exclusive creation: a file of that name that is already there is somebody's, not ours to truncate.
  if (std::FILE* f = std::fopen(path.c_str(), "wbx")) {
    std::fclose(f);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return true;
  }
  // Any failure other than the file already existing (no folder, no permission) means not
  // writable.
  if (errno != EEXIST) return false;
  // The existing file is opened for update without truncation, leaving its content as is; opening
  // it proves write access.
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

}  // namespace qv

CCaptureFilenameModel::CCaptureFilenameModel()
    : clock([] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
      }) {}

void CCaptureFilenameModel::LoadFrom(const qv::AppSettings& s) {
  // A stored caption that fails the check is replaced by a default model's caption; the other
  // fields are taken as stored.
  caption =
      qv::IsCaptionAccepted(s.recordFileCaption) ? s.recordFileCaption : CCaptureFilenameModel().caption;
  appendTimestamp = s.recordAppendTimestamp;
  multiCaptureFile = s.recordMultiCaptureFile;
  maxFileSizeMB = s.recordMaxFileSizeMB;
  doNotAskAgain = s.recordDoNotAskAgain;
  folder = s.recordFileFolder;
  BuildRecordName();
}

void CCaptureFilenameModel::LoadDefaults(const std::string& defaultFolder) {
  const CCaptureFilenameModel d;
  caption = d.caption;
  appendTimestamp = d.appendTimestamp;
  multiCaptureFile = d.multiCaptureFile;
  maxFileSizeMB = d.maxFileSizeMB;
  doNotAskAgain = d.doNotAskAgain;
  folder = defaultFolder;
  BuildRecordName();
}

void CCaptureFilenameModel::BuildRecordName() {
  recordBaseName = caption;
  // Uses nameTime, the time last taken, not the current time; the stamp changes only when
  // TakeNameTime runs.
  if (appendTimestamp) recordBaseName += qv::RecordTimeStamp(nameTime);
  // The example is the name the record writer gives the first file of a capture.
  bool changed = false;
  exampleFileName = qv::NumberedRecordName(qv::SafeRecordName(recordBaseName, changed), multiCaptureFile, 1,
                                           qv::kRecordExtension);
}

std::string CCaptureFilenameModel::TakeRecordName(bool refresh) {
  // With refresh the timestamp is retaken and both names rebuilt; without it the last built base
  // name is returned.
  if (refresh) {
    TakeNameTime();
    BuildRecordName();
  }
  return recordBaseName;
}

void CCaptureFilenameModel::TakeNameTime() { nameTime = clock(); }

bool CCaptureFilenameModel::ChangeCaption(std::string_view text) {
  // A refused caption leaves the model unchanged.
  if (!qv::IsCaptionAccepted(text)) return false;
  caption = std::string(text);
  BuildRecordName();
  return true;
}

CCaptureFilenameModel::Verdict CCaptureFilenameModel::Accept(std::string_view maxFileSizeText,
                                                             std::string& message) {
  // Checks run as size, name, folder; the first failure decides verdict and message, and
  // maxFileSizeMB is set only when all pass.
  int32_t size = 0;
  if (auto m = qv::CheckDialogInt(maxFileSizeText, qv::AppSettings::kMinFileSizeMB,
                                  qv::AppSettings::kMaxFileSizeMB, size)) {
    message = *m;
    return Verdict::kMaxFileSizeRange;
  }
  // A name the record writer cannot use (only dots) is as good as none.
  if (caption.empty() || recordBaseName.empty() || exampleFileName.empty()) {
    message = qv::kEnterFilenameText;
    return Verdict::kEnterFilename;
  }
  // This check creates and removes a test file in the folder, or opens the one already there.
  if (!qv::IsWritableRecordFolder(folder)) {
    message = qv::kFolderNotWritableText;
    return Verdict::kFolderNotWritable;
  }
  maxFileSizeMB = size;
  message.clear();
  return Verdict::kAccepted;
}

void CCaptureFilenameModel::StoreTo(qv::AppSettings& s) const {
  s.recordAppendTimestamp = appendTimestamp;
  s.recordMultiCaptureFile = multiCaptureFile;
  s.recordMaxFileSizeMB = maxFileSizeMB;
  s.recordDoNotAskAgain = doNotAskAgain;
  s.recordFileFolder = folder;
  s.recordFileCaption = caption;
}
