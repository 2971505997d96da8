/*
 * Checks the record file name and folder that other programs send before the window uses them.
 * Each check stops at the first rule that fails and returns a refusal with a readable reason. On
 * acceptance it writes the usable value to the out parameter, which is left untouched on refusal.
 */
#include "core/remote/remote_target.h"

#include <filesystem>
#include <system_error>

#include "core/device/record_writer.h"
#include "core/tools/capture_filename_model.h"
#include "core/util/strfmt.h"

namespace qv {

namespace {

// Room for "_9999.plc" within the 255 bytes most file systems allow for one name.
constexpr size_t kMaxExternalNameBytes = 255 - 9;

}  // namespace

RemoteReply CheckExternalRecordName(const std::string& name, std::string& plainName) {
  // The record extension is four bytes, so "run1.plc" becomes "run1"; a name that is only the
  // extension leaves an empty stem.
  std::string stem = HasRecordExtension(name) ? name.substr(0, name.size() - 4) : name;
  if (stem.empty()) return RemoteReply::Refused("The external record file name is empty.");
  bool changed = false;
  const std::string safe = SafeRecordName(stem, changed);
  // Any change SafeRecordName had to make refuses the name, rather than silently using the altered
  // one.
  if (changed || safe.empty())
    return RemoteReply::Refused(
        Format("The external record file name \"%s\" is not a plain file name: it must not name a folder, be "
               "only dots, or hold control or invisible format characters or any of \\ / : * ? \" < > |.",
               name.c_str()));
  // The length limit applies to the stem, after the extension is dropped.
  if (stem.size() > kMaxExternalNameBytes)
    return RemoteReply::Refused(Format("The external record file name is too long (%zu bytes, at most %zu).",
                                       stem.size(), kMaxExternalNameBytes));
  plainName = stem;
  return RemoteReply::Accepted();
}

RemoteReply CheckExternalRecordFolder(const std::string& folder, std::string& usableFolder) {
  if (folder.empty()) return RemoteReply::Refused("The external record folder is empty.");
  const std::filesystem::path path(folder);
  // A relative folder would be taken from wherever the window happened to start.
  if (!path.is_absolute())
    return RemoteReply::Refused(
        Format("The external record folder \"%s\" is not an absolute path.", folder.c_str()));
  std::error_code ec;
  // The error_code form does not throw; a failed lookup counts as not a folder.
  if (!std::filesystem::is_directory(path, ec))
    return RemoteReply::Refused(
        Format("The external record folder \"%s\" does not exist or is not a folder.", folder.c_str()));
  if (!IsWritableRecordFolder(folder))
    return RemoteReply::Refused(Format("The external record folder \"%s\" is not writable.", folder.c_str()));
  usableFolder = folder;
  return RemoteReply::Accepted();
}

}  // namespace qv
