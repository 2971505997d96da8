// The stitch worker's copy: the inputs' bytes, in order, into a new record file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "core/tools/export_naming.h"
#include "core/tools/stitch_model.h"
#include "core/util/new_file.h"

#if defined(__linux__)
#include <unistd.h>
#endif

namespace qv {

namespace {

std::string SystemText() { return std::generic_category().message(errno); }

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenInput(const std::string& path) { return File(std::fopen(path.c_str(), "rb")); }

// One chunk of at most `size` bytes copied inside the kernel, without passing through user memory: the
// count, 0 at the end of the input, -1 with errno set. `kernelCopy` turns off for good when the files do not
// allow it (other file systems, old kernels); the caller then goes on through the buffer. Both streams are
// unbuffered, so either way continues at the descriptors' positions.
long CopyInKernel(std::FILE* in, std::FILE* out, size_t size, bool& kernelCopy) {
#if defined(__linux__)
  if (kernelCopy) {
    const ssize_t n = ::copy_file_range(fileno(in), nullptr, fileno(out), nullptr, size, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
      return -1;
  }
#else
  (void)in, (void)out, (void)size;
#endif
  kernelCopy = false;
  return -2;
}

}  // namespace

bool StitchFiles(const std::vector<std::string>& inputs, const std::string& output, bool replaceExisting,
                 StitchSignals shared, std::string& error, bool kernelCopy) {
  error.clear();
  if (inputs.empty()) {
    error = "nothing to stitch";
    return false;
  }
  // Writing over an input would destroy the very bytes being joined.
  for (const std::string& in : inputs) {
    if (IsSameFile(in, output)) {
      error = "the output '" + output + "' is one of the files to stitch";
      return false;
    }
  }

  uint64_t total = 0;
  for (const std::string& in : inputs) {
    File f = OpenInput(in);
    std::error_code ec;
    const uint64_t size = f ? std::filesystem::file_size(in, ec) : 0;
    if (!f || ec) {
      error = "cannot read '" + in + "': " + (f ? ec.message() : SystemText());
      return false;
    }
    total += size;
  }

  std::error_code ec;
  if (!replaceExisting && std::filesystem::exists(std::filesystem::symlink_status(output, ec))) {
    error = "cannot create '" + output + "': " + std::generic_category().message(EEXIST);
    return false;
  }
  // Written as NAME.part and renamed only when complete: a stitch killed or stopped by a full disk never
  // leaves a partial file under the name asked for.
  const std::string partial = PartialExportPath(output);
  File out(CreateNewFile(partial));
  if (!out) {
    error = "cannot create '" + output + "': " + SystemText();
    return false;
  }
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kStitchBufferSize]);
  if (!buffer) {
    error = "no memory for the copy buffer";
    return false;
  }
  std::setvbuf(out.get(), nullptr, _IONBF, 0);

  uint64_t copied = 0;
  bool stopped = false;
  for (const std::string& in : inputs) {
    File f = OpenInput(in);
    if (!f) {
      error = "cannot read '" + in + "': " + SystemText();
      break;
    }
    std::setvbuf(f.get(), nullptr, _IONBF, 0);
    for (;;) {
      size_t got = 0;
      bool atEnd = false;
      const long k = CopyInKernel(f.get(), out.get(), kStitchBufferSize, kernelCopy);
      if (k >= 0) {
        got = static_cast<size_t>(k);
        atEnd = got == 0;
      } else if (k == -1) {
        error = "cannot copy '" + in + "' into '" + output + "': " + SystemText();
        stopped = true;
        break;
      } else {
        got = std::fread(buffer.get(), 1, kStitchBufferSize, f.get());
        if (got > 0 && std::fwrite(buffer.get(), 1, got, out.get()) != got) {
          error = "cannot write '" + output + "': " + SystemText();
          stopped = true;
          break;
        }
        if (got < kStitchBufferSize) {
          if (std::ferror(f.get())) {
            error = "cannot read '" + in + "': " + SystemText();
            stopped = true;
          }
          atEnd = true;
        }
      }
      copied += got;
      if (total > 0) shared.progress = static_cast<int32_t>(std::min<uint64_t>(copied, total) * 100 / total);
      if (shared.abortRequested.load()) {
        error = "aborted";
        stopped = true;
      }
      if (stopped || atEnd) break;
    }
    if (stopped) break;
  }
  if (std::fflush(out.get()) != 0 && error.empty()) error = "cannot write '" + output + "': " + SystemText();
  if (std::fclose(out.release()) != 0 && error.empty())
    error = "cannot write '" + output + "': " + SystemText();
  if (copied != total && error.empty()) error = "the files changed while they were joined";
  // The final name: replaced only on the user's word; a file that appeared meanwhile stays otherwise.
  if (error.empty()) {
    if (replaceExisting) {
      std::filesystem::rename(partial, output, ec);
      if (ec) error = "cannot create '" + output + "': " + ec.message();
    } else if (!RenameNoReplace(partial, output)) {
      error = "cannot create '" + output + "': " + SystemText();
    }
  }
  if (!error.empty()) {
    std::filesystem::remove(partial, ec);
    return false;
  }
  shared.progress = 100;
  return true;
}

}  // namespace qv
