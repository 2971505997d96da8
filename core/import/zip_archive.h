#pragma once
// ZipArchive: the few zip reads a sigrok session needs (list the members, stream one out). libzip does them
// in the module quorvane-libzip (zip/), loaded on the first session read, so that no other command loads
// libzip and the libraries it pulls in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

struct ZipEntry {
  std::string name;   // empty when the archive cannot tell it
  uint64_t size = 0;  // uncompressed; 0 when the archive cannot tell it
};

class ZipEntryReader {
 public:
  virtual ~ZipEntryReader() = default;
  // Bytes read into buf (at most n), 0 at the member's end, -1 when it is damaged (Error() says how).
  virtual int64_t Read(uint8_t* buf, size_t n) = 0;
  virtual std::string Error() const = 0;
};

class ZipArchive {
 public:
  virtual ~ZipArchive() = default;
  // Every member, in the archive's order (a member's index is its place here).
  virtual const std::vector<ZipEntry>& Entries() const = 0;
  // Null with `error` set when the member cannot be opened.
  virtual std::unique_ptr<ZipEntryReader> Open(size_t index, std::string& error) = 0;
};

// Empty when the module is loaded (it is loaded on the first call), else why not in one line: "cannot read
// sigrok sessions: libquorvane-libzip.so is not installed".
const std::string& ZipModuleError();
// The archive at `path`, read by the module; null with `error` set when the file is no readable zip archive
// (libzip's words) or ZipModuleError() is not empty (its words).
std::unique_ptr<ZipArchive> OpenZipArchive(const std::string& path, std::string& error);

// The module's file name and its entry point, `ZipArchive* QvOpenZipArchive(const char* path,
// std::string* error)`.
inline constexpr char kZipModuleName[] = "libquorvane-libzip.so";
inline constexpr char kZipModuleEntry[] = "QvOpenZipArchive";

}  // namespace qv
