/*
 * Opens output files as stdio streams without following a last-step symlink, and publishes
 * finished files without overwriting, trying renameat2, then a hard link, then a checked rename.
 */
#include "core/util/new_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qv {

namespace {

#if !defined(_WIN32)
// open(2) with `flags`, never following a symlink at the last step, as a "wb" stream.
std::FILE* OpenStream(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | flags, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) {
    // errno is saved across close so the caller sees why fdopen failed.
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
  return f;
}
#endif

}  // namespace

std::FILE* CreateNewFile(const std::string& path, bool replace) {
#if defined(_WIN32)
  if (replace) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  return std::fopen(path.c_str(), "wbx");
#else
  // An already missing name is fine for replace; any other unlink failure returns null with its
  // errno.
  if (replace && ::unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
  return OpenStream(path, O_CREAT | O_EXCL);
#endif
}

std::FILE* OpenOutputFile(const std::string& path) {
#if defined(_WIN32)
  return std::fopen(path.c_str(), "wb");
#else
  return OpenStream(path, O_CREAT | O_TRUNC);
#endif
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only an unsupported flag or call falls through; EEXIST and other errors are returned as they
  // are.
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
#if !defined(_WIN32)
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
#endif
  // File systems without either (FAT on a stick): look, then rename.
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace qv
