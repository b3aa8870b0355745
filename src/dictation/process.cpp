#include "process.hpp"

#include "support/pipe.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

extern char** environ;

namespace dictation::detail {

std::optional<Spawned> spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                             bool pipe_input) {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  // Above the standard descriptors, so that a shell started with them closed keeps both streams.
  if (pipe_input && !support::cloexec_pipe(in)) return std::nullopt;
  if (!support::cloexec_pipe(out)) {
    if (pipe_input) {
      close(in[0]);
      close(in[1]);
    }
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipe_input) {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  const std::string path = program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_input) close(in[0]);
  close(out[1]);
  if (rc != 0) {
    if (pipe_input) close(in[1]);
    close(out[0]);
    return std::nullopt;
  }
  return Spawned{pid, pipe_input ? in[1] : -1, out[0]};
}

bool write_all(int fd, const char* data, std::size_t size) {
  // Block SIGPIPE on this thread for the write, and take back one raised by it, so that a pipe
  // whose reader has gone yields EPIPE instead of ending the shell.
  sigset_t pipe_set, old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  bool ok = true;
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  if (!ok && errno == EPIPE && !was_pending) {
    const timespec zero{0, 0};
    sigtimedwait(&pipe_set, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  return ok;
}

}  // namespace dictation::detail
