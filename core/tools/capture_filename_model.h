#pragma once
// CCaptureFilenameModel: what the record file settings dialog edits — the caption and how record files are
// named (time stamp, numbered files), their size limit and folder — and the record base name a capture
// takes from it. The main window keeps one for its whole life, so a name built for one capture can be
// taken again for the next.
//
// Threads: UI thread only; plain data.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/settings/app_settings.h"

namespace qv {

inline constexpr char kRecordTestFileName[] = "___test___capture_____file_____.tmp";
inline constexpr char kEnterFilenameText[] = "Enter Filename.";
inline constexpr char kFolderNotWritableText[] =
    "This Record File Folder is not a writable folder. Please change it to another folder.";

// "_%d%02d%02d-%02d%02d%02d" (year, month, day, hour, minute, second) of `seconds` since 1970 in local
// time. A time the calendar cannot hold gives year and month 0 and -1 for the other fields.
std::string RecordTimeStamp(int64_t seconds);

// The caption rule of the edit: the settings' caption rule, and no control characters (they would be
// turned into '_' in the file name, and a stored caption holding one is dropped at the next start).
bool IsCaptionAccepted(std::string_view caption);

// True when a file can be created in `folder`: creates the test file kRecordTestFileName there and removes
// it again. An empty folder fails. A file of that name that is already there is not removed or truncated.
bool IsWritableRecordFolder(const std::string& folder);

}  // namespace qv

class CCaptureFilenameModel {
 public:
  enum class Verdict { kAccepted, kMaxFileSizeRange, kEnterFilename, kFolderNotWritable };

  std::string caption = "PDCapture";  // RecordFileCaption; always passes IsCaptionAccepted
  bool appendTimestamp = false;       // RecordAppendTimestamp
  bool multiCaptureFile = false;      // RecordMultiCaptureFile
  int32_t maxFileSizeMB = 100;        // RecordMaxFileSizeMB
  bool doNotAskAgain = false;         // RecordDoNotAskAgain
  std::string folder;                 // RecordFileFolder
  int64_t nameTime = 0;               // seconds since 1970; the time stamp of the name
  std::string recordBaseName;         // derived by BuildRecordName
  std::string exampleFileName;        // derived by BuildRecordName; empty when the name is not usable

  // Seconds since 1970; the system clock unless a test sets another.
  std::function<int64_t()> clock;

  CCaptureFilenameModel();

  // A caption the settings hold that the edit would refuse is replaced by the default caption.
  void LoadFrom(const qv::AppSettings& settings);
  // "Load Defaults"; `defaultFolder` is the default record folder. Rebuilds the name.
  void LoadDefaults(const std::string& defaultFolder);
  // The record base name from the caption and the name time, and the example file name of the first file.
  void BuildRecordName();
  // The record base name; with `refresh` the name time becomes now and the name is rebuilt first.
  std::string TakeRecordName(bool refresh);
  // name time = now.
  void TakeNameTime();
  // An edit of the caption: a refused caption leaves everything as it was and returns false; an accepted
  // one is taken and the name rebuilt.
  bool ChangeCaption(std::string_view text);
  // "OK": the maximum file size as typed, then the name, then the folder. On a refusal `message` is the
  // text to show and nothing changes; on kAccepted the members hold the values to store.
  Verdict Accept(std::string_view maxFileSizeText, std::string& message);
  // Stores what the dialog owns: append time stamp, multiple files, size limit, do not ask again, folder,
  // caption.
  void StoreTo(qv::AppSettings& settings) const;
};
