// Stopping the agent at exit: close its input, give it its grace (2 s), then kill its whole process group.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "agent/agent.hpp"
#include "input.hpp"
#include "reader.hpp"

extern char** environ;

namespace agent {
namespace {

using namespace std::chrono_literals;

pid_t wait_blocking(pid_t pid) {
  pid_t r;
  do {
    r = ::waitpid(pid, nullptr, 0);
  } while (r < 0 && errno == EINTR);
  return r;
}

// "/bin/kill -KILL -- -<pgid>", waited for; its outcome does not matter.
void kill_group(pid_t pgid) {
  char group[32];
  std::snprintf(group, sizeof group, "-%lld", static_cast<long long>(pgid));
  char* argv[] = {const_cast<char*>("/bin/kill"), const_cast<char*>("-KILL"), const_cast<char*>("--"), group,
                  nullptr};
  pid_t killer = 0;
  if (::posix_spawn(&killer, "/bin/kill", nullptr, nullptr, argv, environ) == 0) wait_blocking(killer);
}

// The agent is gone (reaped) once this returns.
void end_child(pid_t pid, std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline) break;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return;  // exited and reaped: no kill
    std::this_thread::sleep_for(50ms);
  }
  kill_group(pid);
  ::kill(pid, SIGKILL);
  wait_blocking(pid);
}

}  // namespace

void stop(AgentState* state) {
  if (!state) return;
  detail::close_input(*state);
  {
    std::lock_guard lock(state->child_m);
    const pid_t pid = state->child;
    if (pid == 0) return;
    state->child = 0;
    end_child(pid, state->stop_grace);
  }
  // With the agent gone its output ends at once, unless something it left behind holds it open.
  // The shell's exit follows this stop: from here on the reader must not reach the shell.
  detail::close_reader_gate(*state->reader, 1s);
}

}  // namespace agent
