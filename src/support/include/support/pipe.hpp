#pragma once
// Pipes for child processes' standard streams.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace support {

// A close-on-exec pipe whose two ends are above the standard descriptors. A process started with
// its standard input or output closed would otherwise get a pipe end on 0, 1 or 2: the shell's own
// end would then sit where libraries and children expect a standard stream, and a child's dup2
// onto a descriptor it already has would not make the fresh, inheritable copy the child needs.
// False, with errno set and nothing left open, when a pipe or a descriptor cannot be had.
// Any thread.
inline bool cloexec_pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  int error = 0;
  for (int i = 0; i < 2; ++i) {
    if (fds[i] <= 2) {
      const int moved = ::fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
      if (moved < 0) error = errno;
      ::close(fds[i]);
      fds[i] = moved;
    }
  }
  if (fds[0] < 0 || fds[1] < 0) {
    if (fds[0] >= 0) ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
    errno = error;
    return false;
  }
  return true;
}

}  // namespace support
