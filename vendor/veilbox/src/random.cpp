// The random source: getrandom in a loop, /dev/urandom on kernels without it.
#include "veilbox/random.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "rng_switch.hpp"

namespace veilbox {
namespace {

// A count, not a flag, so that disables nest: after two on and one off it is 1 and fill still
// refuses. Being thread_local, it leaves the other threads' draws alone.
thread_local int g_disabled = 0;

std::string os_error(int err) { return std::strerror(err); }

// Reads the missing bytes from /dev/urandom; empty text on success.
std::string fill_from_device(std::uint8_t* p, std::size_t left) {
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error(errno);
  std::string failure;
  // A short read advances p and loops for the rest; an interrupted one repeats with nothing
  // advanced. The first failure text ends the loop, so the descriptor is still closed below.
  while (left > 0 && failure.empty()) {
    ssize_t n = ::read(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = os_error(errno);
    else if (n == 0) failure = "end of file on /dev/urandom";
    else if (static_cast<std::size_t>(n) > left) failure = "random source returned too many bytes";
    else { p += n; left -= static_cast<std::size_t>(n); }
  }
  ::close(fd);
  return failure;
}

std::string fill(std::uint8_t* p, std::size_t left) {
  if (g_disabled > 0) return "test: random source disabled";
  while (left > 0) {
    long n = ::syscall(SYS_getrandom, p, left, 0);
    if (n < 0 && errno == EINTR) continue;
    // A kernel without the call gets the device instead, with p and left as they stand, so only
    // the missing bytes are read.
    if (n < 0 && errno == ENOSYS) return fill_from_device(p, left);
    if (n < 0) return os_error(errno);
    if (static_cast<std::size_t>(n) > left) return "random source returned too many bytes";
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Result<void, std::string> random_bytes(std::span<std::uint8_t> out) {
  std::string failure = fill(out.data(), out.size());
  if (failure.empty()) return {};
  // A failure may come after part of the buffer is filled, so the whole of it is cleared before
  // the error text is returned.
  wipe(out.data(), out.size());
  return failure;
}

namespace detail {
void disable_rng_on_this_thread(bool on) { g_disabled += on ? 1 : -1; }
}  // namespace detail

}  // namespace veilbox
