#pragma once
// CFd: a file descriptor that closes itself when it goes out of scope.
#include <unistd.h>

namespace qv {

struct CFd {
  int fd = -1;
  explicit CFd(int f) : fd(f) {}
  ~CFd() {
    if (fd >= 0) ::close(fd);
  }
  CFd(const CFd&) = delete;
  CFd& operator=(const CFd&) = delete;
  // Gives the descriptor up without closing it: it stays open for the rest of the program.
  int Release() {
    const int f = fd;
    fd = -1;
    return f;
  }
  // Closes now and reports whether the close lost anything (a written file's last error shows here).
  bool Close() {
    const int f = fd;
    fd = -1;
    return f < 0 || ::close(f) == 0;
  }
};

}  // namespace qv
