// Stopping the agent at exit: close its input, give it 2 s, then kill its whole process group.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "agent/agent.hpp"
#include "input.hpp"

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

}  // namespace

void stop(AgentState* state) {
  if (!state) return;
  detail::close_input(*state);
  std::lock_guard lock(state->child_m);
  const pid_t pid = state->child;
  if (pid == 0) return;
  state->child = 0;
  const auto deadline = std::chrono::steady_clock::now() + 2s;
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

}  // namespace agent
