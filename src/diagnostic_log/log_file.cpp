/*
 * Names the log file, opens it and appends single lines to it. Each append opens and closes the
 * file itself, so once a rotation has renamed the log, the next line goes to the new file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "diagnostic_log/diagnostic_log.hpp"
#include "write_all.hpp"

namespace diagnostic_log {

std::optional<std::filesystem::path> log_path(const std::optional<std::filesystem::path>& log_dir) {
  // An empty directory counts as none; joined, it would give a path relative to the working
  // directory.
  if (!log_dir || log_dir->empty()) return std::nullopt;
  return *log_dir / "agent.log";
}

int open_log(const std::filesystem::path& path) {
  std::error_code ec;
  const auto parent = path.parent_path();
  // create_directories uses mode 777; the umask applies.
  if (!parent.empty()) {
    std::filesystem::create_directories(parent, ec);
    if (ec) return -1;
  }
  int fd;
  do {
    // O_APPEND puts each write at the current end, whoever wrote last.
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void append(const std::optional<std::filesystem::path>& path, std::string_view text) {
  if (!path) return;
  const int fd = open_log(*path);
  if (fd < 0) return;
  std::string line = log_line(std::chrono::system_clock::now(), text);
  line.push_back('\n');
  // One write per line keeps lines whole against the other appenders in practice.
  (void)write_all(fd, line);
  ::close(fd);
}

}  // namespace diagnostic_log
