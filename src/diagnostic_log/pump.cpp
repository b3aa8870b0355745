// The copy of the agent's standard error: echoed to the shell's standard error, logged redacted,
// with the only rotation of the log.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <thread>

#include "diagnostic_log/diagnostic_log.hpp"
#include "diagnostic_log/utf8.hpp"
#include "write_all.hpp"

namespace diagnostic_log {
namespace {

class PumpLog {
 public:
  explicit PumpLog(const std::optional<std::filesystem::path>& path) : path_(path) {
    if (path_) fd_ = open_log(*path_);
  }
  ~PumpLog() {
    if (fd_ >= 0) ::close(fd_);
  }
  PumpLog(const PumpLog&) = delete;
  PumpLog& operator=(const PumpLog&) = delete;

  void write_line(std::string_view line) {
    if (fd_ < 0) return;
    // The agent may write any bytes; the log stays UTF-8.
    std::string text = log_line(std::chrono::system_clock::now(), lossy_utf8(line));
    text.push_back('\n');
    (void)write_all(fd_, text);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return;
    if (static_cast<std::uintmax_t>(st.st_size) < kRotateAt) return;
    std::error_code ec;
    std::filesystem::rename(*path_, path_->parent_path() / "agent.1.log", ec);
    const int fresh = open_log(*path_);
    ::close(fd_);
    fd_ = fresh;
  }

 private:
  std::optional<std::filesystem::path> path_;
  int fd_ = -1;
};

void handle_line(std::string_view line, int echo_fd, PumpLog& log) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string echoed(line);
  echoed.push_back('\n');
  (void)write_all(echo_fd, echoed);
  log.write_line(line);
}

}  // namespace

void pump_blocking(int fd, const std::optional<std::filesystem::path>& path, int echo_fd) {
  PumpLog log(path);
  std::string pending;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (;;) {
      const std::size_t nl = pending.find('\n', start);
      if (nl == std::string::npos) break;
      handle_line(std::string_view(pending).substr(start, nl - start), echo_fd, log);
      start = nl + 1;
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) handle_line(pending, echo_fd, log);
  ::close(fd);
}

void pump(int fd, std::optional<std::filesystem::path> path, int echo_fd) {
  try {
    std::thread([fd, p = std::move(path), echo_fd] { pump_blocking(fd, p, echo_fd); }).detach();
  } catch (const std::exception&) {
    // Without a thread the agent's standard error is not drained; it only loses its copy here.
    std::fputs("[coque] copie du flux d'erreurs de l'agent impossible\n", stderr);
    ::close(fd);
  }
}

}  // namespace diagnostic_log
