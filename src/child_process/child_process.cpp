#include "child_process/child_process.hpp"

#include "support/pipe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace child_process {
namespace {

using Clock = std::chrono::steady_clock;

// The inherited environment with `extra` laid over it, as "NAME=value" texts.
std::vector<std::string> environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : extra) {
      if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
        replaced = true;
        break;
      }
    }
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

// A descriptor of the process (close-on-exec), kept off 0 to 2 like the pipe; -1 without one.
int pidfd_of(pid_t pid) {
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0 && fd <= 2) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
  }
  return fd;
}

// Milliseconds left before `deadline` for poll(), -1 without a deadline.
int remaining(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

bool read_some(int fd, std::string& out, bool& ended) {
  char buf[8192];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) {
    out.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  if (n == 0) ended = true;
  else if (errno != EINTR && errno != EAGAIN) ended = true;
  return false;
}

}  // namespace

std::optional<std::string> run(const std::string& program, const std::vector<std::string>& args,
                               const Options& options) {
  int out[2];
  if (!support::cloexec_pipe(out)) return std::nullopt;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so that a run that outlives its limit is ended with its helpers; the
  // shell's ignored SIGPIPE and blocked signals are not passed on.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = environment(options.extra_env);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return std::nullopt;
  }

  std::optional<Clock::time_point> deadline;
  if (options.limit) deadline = Clock::now() + *options.limit;
  // The process's own descriptor tells when it has ended even while a helper it left behind
  // keeps the output pipe open.
  const int pidfd = pidfd_of(pid);
  std::string output;
  bool pipe_open = true, exited = false, late = false;
  for (;;) {
    pollfd fds[2];
    nfds_t count = 0;
    if (pipe_open) fds[count++] = {out[0], POLLIN, 0};
    if (pidfd >= 0) fds[count++] = {pidfd, POLLIN, 0};
    if (count == 0) break;  // no process descriptor: the blocking wait below
    const int n = ::poll(fds, count, remaining(deadline));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) {
      late = true;
      break;
    }
    if (pipe_open && fds[0].revents != 0) {
      bool ended = false;
      read_some(out[0], output, ended);
      if (ended) pipe_open = false;
      continue;  // the pipe is emptied before the process's end is looked at
    }
    exited = true;
    break;
  }
  if (exited && pipe_open) {
    // What it wrote before ending is in the pipe; a helper's later writes are not waited for.
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    bool ended = false;
    while (read_some(out[0], output, ended)) {
    }
  }
  ::close(out[0]);
  int status = 0;
  pid_t r = 0;
  // Without a process descriptor (an old kernel), the limit is kept by looking every 10 ms.
  while (pidfd < 0 && !late && deadline && (r = ::waitpid(pid, &status, WNOHANG)) == 0) {
    if (Clock::now() >= *deadline) late = true;
    else ::usleep(10000);
  }
  // Killed as a group while it is not yet reaped, so its group id cannot belong to anyone else.
  if (late) ::kill(-pid, SIGKILL);
  if (r <= 0 || late) {
    while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  if (r < 0 || late) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

std::optional<std::string> run_desktop(const std::string& program, const std::vector<std::string>& args,
                                       std::vector<std::pair<std::string, std::string>> extra_env) {
  Options options;
  options.extra_env = std::move(extra_env);
  options.limit = kDesktopLimit;
  return run(program, args, options);
}

}  // namespace child_process
