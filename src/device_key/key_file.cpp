/*
 * Reads, replaces and deletes the key file with plain POSIX calls, turning errno into text at the
 * point of failure. Replacement goes through a temporary sibling, in a fixed order: write, sync,
 * close, rename, sync the directory.
 */
#include "key_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace device_key {

namespace {

support::Failure<std::string> os_error(int err) { return support::fail(std::strerror(err)); }

// Closes the descriptor on early returns; -1 means nothing is owned.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { int f = fd; fd = -1; return f; }
};

}  // namespace

support::Result<std::optional<veilbox::Bytes>> read_key_file(const std::filesystem::path& path) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) {
    if (errno == ENOENT) return std::optional<veilbox::Bytes>{};
    return os_error(errno);
  }
  veilbox::Bytes bytes;
  std::uint8_t chunk[4096];
  for (;;) {
    ssize_t n = ::read(f.fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return std::optional<veilbox::Bytes>(std::move(bytes));
}

support::Status replace_key_file(const std::filesystem::path& path, veilbox::ByteView bytes) {
  std::error_code ec;
  std::filesystem::path dir = path.parent_path();
  if (!dir.empty()) {
    std::filesystem::create_directories(dir, ec);
    if (ec) return support::fail(ec.message());
  }
  std::filesystem::path tmp = path;
  // Appends to the whole name, so "a.key" gives "a.key.tmp" in the same directory, hence on one
  // file system as rename requires.
  tmp += ".tmp";
  Fd f{::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (f.fd < 0) return os_error(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    // A write may take fewer bytes than asked: after 10 of 100, the next call starts at offset 10
    // with 90 left.
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(f.fd) != 0) return os_error(errno);
  // Closed by hand because close can report a write error; release() first keeps the destructor
  // from closing the descriptor again.
  if (::close(f.release()) != 0) return os_error(errno);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return os_error(errno);
  // The rename itself lasts only once the directory is on disk.
  Fd d{::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (d.fd >= 0) ::fsync(d.fd);
  return {};
}

support::Status remove_key_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_error(errno);
  return {};
}

}  // namespace device_key
