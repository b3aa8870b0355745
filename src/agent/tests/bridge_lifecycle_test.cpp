// Start errors, the child's process set-up and the stop at exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "fake_agent_fixture.hpp"

namespace agent_test {
namespace {

std::string proc_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all;
  std::getline(in, all);
  const auto close = all.rfind(')');
  return close == std::string::npos ? "" : all.substr(close + 2, 1);
}

// Dead means gone or a zombie waiting for whoever inherited it.
bool dead(pid_t pid) {
  for (int i = 0; i < 400; ++i) {
    const std::string s = proc_state(pid);
    if (s.empty() || s == "Z") return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::vector<int> pipe_fds() {
  std::vector<int> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec).string().starts_with("pipe:")) {
      out.push_back(std::stoi(entry.path().filename()));
    }
  }
  return out;
}

TEST_F(FakeAgent, StartErrorsAreExactAndCallsReportThem) {
  const std::string not_executable = (root_ / "pas-executable").string();
  std::ofstream(not_executable) << "#!/bin/sh\n";
  ::chmod(not_executable.c_str(), 0644);
  const struct {
    const char* node_bin;
    std::string error;
  } cases[] = {
      {"/nulle/part/node", std::string("lancement de l'agent local impossible (") + FAKE_AGENT +
                               " via /nulle/part/node) : No such file or directory"},
      {"", std::string("lancement de l'agent local impossible (") + FAKE_AGENT + " via ) : No such file or directory"},
      {not_executable.c_str(),
       std::string("lancement de l'agent local impossible (") + FAKE_AGENT + " via " + not_executable +
           ") : Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node_bin);
    ::setenv("QUILLANE_NODE_BIN", c.node_bin, 1);
    testing::internal::CaptureStderr();
    auto st = agent::start(options());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[quillane] agent local indisponible : " + c.error + "\n");
    EXPECT_EQ(st->start_error, c.error);
    EXPECT_FALSE(st->running->load());
    EXPECT_EQ(st->child, 0);
    state_ = st;
    const auto r = call("echo");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "agent local indisponible : " + c.error);
    EXPECT_EQ(st->next_id.load(), 1u) << "no number is taken";
    agent::stop(st.get());  // returns at once
  }
  // No start-up line after a failed start.
  EXPECT_FALSE(std::filesystem::exists(*log_path_));
}

TEST_F(FakeAgent, ResolverFailuresAreTheStartError) {
  ::unsetenv("QUILLANE_AGENT_ENTRY");
  auto o = options();
  o.resource_dir = support::fail("ressources introuvables");
  testing::internal::CaptureStderr();
  auto st = agent::start(std::move(o));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(st->start_error, "ressources introuvables");

  ::setenv("QUILLANE_AGENT_ENTRY", FAKE_AGENT, 1);
  o = options();
  o.data_dir = support::fail("données introuvables");
  testing::internal::CaptureStderr();
  st = agent::start(std::move(o));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(st->start_error, "données introuvables");
}

TEST_F(FakeAgent, WithoutOverridesTheResourceEntryAndTheBundledRuntimeAreUsed) {
  ::unsetenv("QUILLANE_AGENT_ENTRY");
  ::unsetenv("QUILLANE_NODE_BIN");
  const auto agent_dir = root_ / "ressources" / "resources" / "agent";
  std::filesystem::create_directories(agent_dir / "node");
  std::filesystem::copy_file(FAKE_AGENT, agent_dir / "quillane-agent.mjs");
  // The bundled runtime is a link to the machine's node: links are followed.
  std::filesystem::create_symlink(NODE_BIN, agent_dir / "node" / "node");
  state_ = agent::start(options());
  ASSERT_EQ(state_->start_error, "");
  const auto r = call("echo");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(state_->child) + "/exe"),
            std::filesystem::canonical(NODE_BIN));
}

TEST_F(FakeAgent, WithoutALogPathTheAgentStartsWithAnEmptyVariable) {
  auto o = options();
  o.log_path = std::nullopt;
  ::setenv("FAKE_AGENT_SCRIPT_JSON", "{}", 1);
  state_ = agent::start(std::move(o));
  const auto r = call("env");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value()["log"], "");
  EXPECT_FALSE(std::filesystem::exists(*log_path_));
}

TEST_F(FakeAgent, TheChildGetsDefaultSignalsAndTheShellKeepsItsPipesToItself) {
  // /bin/sh as the runtime: it reports its own ignored-signal mask and open descriptors.
  const auto script = root_ / "agent.sh";
  std::ofstream(script) << "read line\n"
                           "ign=$(grep SigIgn /proc/$$/status | cut -f2)\n"
                           "ls /proc/$$/fd > \"$0.fds\"\n"
                           "echo \"{\\\"id\\\":1,\\\"result\\\":{\\\"ign\\\":\\\"$ign\\\"}}\"\n"
                           "read rest\n";
  ::setenv("QUILLANE_NODE_BIN", "/bin/sh", 1);
  ::setenv("QUILLANE_AGENT_ENTRY", script.c_str(), 1);
  std::set<int> pipes_before;
  for (int fd : pipe_fds()) pipes_before.insert(fd);
  state_ = agent::start(options());
  ASSERT_EQ(state_->start_error, "");

  struct sigaction sa {};
  ::sigaction(SIGPIPE, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_IGN) << "the shell ignores SIGPIPE";

  const auto r = call("x");
  ASSERT_TRUE(r.ok()) << r.error();
  const auto ign = std::stoull(r.value()["ign"].get<std::string>(), nullptr, 16);
  EXPECT_EQ(ign & (1ULL << (SIGPIPE - 1)), 0u) << "SIGPIPE back to its default in the child";
  // Only the three streams, plus what the shell itself opens for the script (above 9) and what
  // the test process was itself given without close-on-exec.
  std::set<int> inheritable;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename());
    if (!(::fcntl(fd, F_GETFD) & FD_CLOEXEC)) inheritable.insert(fd);
  }
  std::ifstream fds(script.string() + ".fds");
  for (int fd; fds >> fd;) {
    EXPECT_TRUE(fd <= 2 || fd >= 10 || inheritable.count(fd)) << "inherited descriptor " << fd;
  }

  // Every pipe the bridge holds in this process is close-on-exec.
  int new_pipes = 0;
  for (int fd : pipe_fds()) {
    if (pipes_before.count(fd)) continue;
    ++new_pipes;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
  }
  EXPECT_GE(new_pipes, 2);
}

TEST_F(FakeAgent, StopLetsAnAgentThatEndsOnEofExitWithoutAKill) {
  start();
  const pid_t pid = state_->child;
  ASSERT_TRUE(call("echo").ok());
  // A grace far beyond a loaded machine's exit time: ending before it means no kill was needed.
  state_->stop_grace = 30s;
  const auto t0 = std::chrono::steady_clock::now();
  agent::stop(state_.get());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 30s) << "reaped before the kill deadline";
  EXPECT_EQ(state_->child, 0);
  errno = 0;
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD) << "already reaped";
  const auto r = call("echo");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "agent local arrêté");
  agent::stop(state_.get());  // a second stop does nothing
}

TEST_F(FakeAgent, StopKillsTheWholeGroupOfAnAgentThatIgnoresEof) {
  start({{"onEof", "ignore"}});
  const pid_t pid = state_->child;
  const auto r = call("spawnChild");
  ASSERT_TRUE(r.ok()) << r.error();
  const pid_t grandchild = r.value()["pid"].get<pid_t>();
  EXPECT_EQ(::getpgid(grandchild), pid);
  auto waiting = begin("nothing-answers-after-this", nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  agent::stop(state_.get());
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "the agent is reaped";
  EXPECT_TRUE(dead(grandchild)) << "the agent's child went with its group";
  // The calls still waiting fail when the reader sees the output end.
  (void)wait(waiting);
  wait_stopped();
}

TEST_F(FakeAgent, StopReturnsOnceTheWaitingCallsHaveFailed) {
  start({{"methods", {{"x", {{"silent", true}}}}}});
  auto waiting = begin("x");
  agent::stop(state_.get());
  // The reader saw the end of the output before the stop returned: the shell may go away now.
  EXPECT_FALSE(state_->running->load());
  const auto lines = log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[coque] l'agent local s'est arrêté (flux de réponses fermé) — 1 appel(s) en attente échouent"),
            lines.end());
  const auto r = wait(waiting);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "agent local arrêté");
}

TEST_F(FakeAgent, WhatTheAgentLeftBehindWritesAfterStopReachesNobody) {
  // The agent ends on the end of its input, but a process it started keeps its output open and
  // writes an event and the answer to call 1 once the test opens the gate, then ends.
  const auto script = root_ / "agent.sh";
  const auto gate = root_ / "agent.sh.gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  std::ofstream(script) << "( read go < \"$0.gate\"; echo '{\"event\":\"tard\",\"payload\":1}';"
                           " echo '{\"id\":1,\"result\":\"tard\"}' ) &\n"
                           "read line\n"
                           "read rest\n";
  ::setenv("QUILLANE_NODE_BIN", "/bin/sh", 1);
  ::setenv("QUILLANE_AGENT_ENTRY", script.c_str(), 1);
  state_ = agent::start(options());
  ASSERT_EQ(state_->start_error, "");
  auto waiting = begin("x");
  agent::stop(state_.get());
  std::ofstream(gate) << "go\n";
  wait_stopped();
  const auto lines = log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[coque] l'agent local s'est arrêté (flux de réponses fermé) — 1 appel(s) en attente échouent"),
            lines.end());
  EXPECT_TRUE(events_.snapshot().empty()) << "an event relayed after the stop";
  EXPECT_FALSE(waiting->filled()) << "a call completed after the stop";
}

}  // namespace
}  // namespace agent_test
