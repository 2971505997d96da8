/*
 * Implements RecordFileIo over one stdio FILE. CStdioRecordFileIo opens through CreateNewFile with
 * buffering turned off and appends with fwrite. On Finish it rewrites the first 64 bytes, closes
 * the file and trims it by path to the given length. The base class's CreateNew checks for any
 * existing entry and then defers to Create.
 */
#include "core/device/record_file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/util/new_file.h"

namespace qv {

namespace {

// An errno of 0 after a failed call still yields a message.
std::string ErrnoText(int err) { return err != 0 ? std::strerror(err) : "unknown error"; }

class CStdioRecordFileIo final : public RecordFileIo {
 public:
  ~CStdioRecordFileIo() override {
    if (file != nullptr) std::fclose(file);
  }

  bool Create(const std::string& p, std::string& error) override { return Open(p, true, error); }
  bool CreateNew(const std::string& p, std::string& error) override { return Open(p, false, error); }

  bool Open(const std::string& p, bool replace, std::string& error) {
    if (file != nullptr) std::fclose(file);
    // Reset so that a stale errno is not reported as the cause of this failure.
    errno = 0;
    file = CreateNewFile(p, replace);
    if (file == nullptr) {
      error = ErrnoText(errno);
      return false;
    }
    // Unbuffered: each 16 KiB read goes out as one write, and a full disk shows at that write.
    std::setvbuf(file, nullptr, _IONBF, 0);
    path = p;
    return true;
  }

  size_t Append(const void* data, size_t size, std::string& error) override {
    if (file == nullptr) {
      error = "no record file is open";
      return 0;
    }
    errno = 0;
    size_t n = std::fwrite(data, 1, size, file);
    if (n != size) error = ErrnoText(errno);
    return n;
  }

  bool Finish(const uint8_t* header, uint64_t length, std::string& error) override {
    if (file == nullptr) return false;
    bool ok = true;
    errno = 0;
    // The first failure of the seek, the header write or the flush is kept. The close below runs
    // regardless and reports its own error only when nothing failed before it.
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, 64, file) != 64 ||
        std::fflush(file) != 0) {
      error = ErrnoText(errno);
      ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
      error = ErrnoText(errno);
      ok = false;
    }
    file = nullptr;
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // Trimming runs after the close, and its outcome does not change the return value.
    if (!ec && size > length) std::filesystem::resize_file(path, length, ec);
    return ok;
  }

  bool IsOpen() const override { return file != nullptr; }

 private:
  std::FILE* file = nullptr;
  std::string path;
};

}  // namespace

bool RecordFileIo::CreateNew(const std::string& path, std::string& error) {
  std::error_code ec;
  // Uses symlink_status, so a symlink counts as existing even when its target is missing.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    error = std::strerror(EEXIST);
    return false;
  }
  return Create(path, error);
}

std::unique_ptr<RecordFileIo> MakeStdioRecordFileIo() { return std::make_unique<CStdioRecordFileIo>(); }

}  // namespace qv
