#pragma once
// RecordFileIo: the file under the record writer — create, append, rewrite the header block, close. The
// stdio implementation is what runs; tests put a failing one in its place to play a full disk.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class RecordFileIo {
 public:
  virtual ~RecordFileIo() = default;
  // Creates `path` for writing in place of what is there (an old file or a symlink is removed first, never
  // written through); other readers may open it meanwhile.
  virtual bool Create(const std::string& path, std::string& error) = 0;
  // Creates `path` only when nothing of that name exists yet ("File exists" otherwise). The default checks
  // first and then creates; the stdio implementation does both in one step (O_EXCL, never through a symlink).
  virtual bool CreateNew(const std::string& path, std::string& error);
  // Appends; returns the bytes that reached the file (fewer on failure, with `error` set).
  virtual size_t Append(const void* data, size_t size, std::string& error) = 0;
  // Rewrites the first 64 bytes, cuts the file to `length` bytes when it is longer (a torn write), closes.
  virtual bool Finish(const uint8_t* header, uint64_t length, std::string& error) = 0;
  virtual bool IsOpen() const = 0;
};

std::unique_ptr<RecordFileIo> MakeStdioRecordFileIo();

}  // namespace qv
