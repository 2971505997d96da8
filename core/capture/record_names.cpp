/*
 * Cleans user-typed record names, builds the file names and paths of single and series recordings,
 * and finds the files that already use a name. The series pattern name_NNNN plus extension that
 * NumberedRecordName writes is the one ExistingRecordFiles matches. RecordNameInUse and
 * NextFreeRecordName build on that scan to choose a name that does not collide.
 */
#include "core/capture/record_names.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/util/strfmt.h"

namespace qv {

namespace {

// The length in bytes of an invisible character at `i` (UTF-8), 0 when there is none: DEL, the C1
// controls, and the format characters that reorder or hide text (U+202E shows "cod.exe" as "exe.doc").
size_t InvisibleCharAt(const std::string& s, size_t i) {
  // Reads bytes relative to `i`; continuation bytes are read only after the length check below.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (b(0) == 0x7F) return 1;
  size_t len = 0;
  uint32_t cp = 0;
  // The lead byte gives the sequence length and the top bits of the code point; an ASCII or stray
  // continuation byte returns 0.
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
  // A sequence cut off by the end of the string, or a bad continuation byte, counts as visible, so
  // the caller keeps its first byte as it is.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  const bool invisible = (cp >= 0x80 && cp <= 0x9F) || cp == 0xAD || cp == 0x61C || cp == 0x180E ||
                         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
                         (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
                         (cp >= 0xE0000 && cp <= 0xE007F);
  return invisible ? len : 0;
}

}  // namespace

bool HasRecordExtension(std::string_view name) { return EndsWithNoCase(name, kRecordExtension); }

// A whole invisible sequence becomes a single '_'; for example "a/b" gives "a_b" with `changed`
// set.
std::string SafeRecordName(const std::string& name, bool& changed) {
  changed = false;
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const char c = name[i];
    const size_t invisible = InvisibleCharAt(name, i);
    if (invisible != 0 || static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr) {
      out += '_';
      changed = true;
      i += invisible != 0 ? invisible : 1;
    } else {
      out += c;
      ++i;
    }
  }
  // A name of only dots (".", "..") or with nothing left is refused as empty; `changed` reports
  // this unless the input was already empty.
  if (out.find_first_not_of('.') == std::string::npos) {
    changed = changed || !name.empty();
    return {};
  }
  return out;
}

// Needs '_' and four ASCII digits starting at `pos`, all within the string.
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
    // symlink_status also counts a dangling link, so its name is still reported as taken.
    if (fs::exists(fs::symlink_status(path, ec))) files.push_back({1, path});
    return files;
  }
  // "name_" + four digits + the extension: any member of the series.
  const size_t digitsAt = name.size();
  fs::directory_iterator it(fs::path(folder), ec);
  // A folder that cannot be opened or read ends the scan, leaving the files found so far.
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    // The name and extension compare case-sensitively here, unlike HasRecordExtension; for "run"
    // and ".plc", "run_0007.plc" passes.
    if (file.size() != digitsAt + 5 + extension.size() || file.compare(0, digitsAt, name) != 0 ||
        !IsSeriesNumberAt(file, digitsAt) || file.compare(digitsAt + 5, extension.size(), extension) != 0)
      continue;
    // The four digits give the index, so "run_0007.plc" yields 7; files come back sorted by it.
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
  // Tries "name-2", "name-3" and so on; an empty result means every suffix up to
  // kMaxRecordFileIndex is in use.
  for (int n = 2; n <= kMaxRecordFileIndex; ++n) {
    std::string candidate = Format("%s-%d", name.c_str(), n);
    if (!RecordNameInUse(folder, candidate, multiFile, extension)) return candidate;
  }
  return {};
}

std::string NumberedRecordName(const std::string& name, bool multiFile, int32_t index,
                               const std::string& extension) {
  if (name.empty()) return {};
  // Series members always carry the number, while a single file gets one only past index 1: index
  // 3 gives "run_0003.plc", index 1 gives "run.plc".
  if (multiFile || index > 1) return Format("%s_%04d", name.c_str(), index) + extension;
  return name + extension;
}

std::string RecordPathIn(std::string folder, const std::string& file) {
  // Adds '/' only when the folder ends in neither separator, so "a/" and "a" both give "a/file".
  const char last = folder.back();
  if (last != '/' && last != '\\') folder += '/';
  return folder + file;
}

}  // namespace qv
