// Starting the agent process: entry and runtime resolution, environment, pipes, process group.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "agent/agent.hpp"
#include "diagnostic_log/diagnostic_log.hpp"
#include "reader.hpp"
#include "support/pipe.hpp"

extern char** environ;

namespace agent {
namespace {

// Removes a Windows verbatim prefix (\\?\ but not \\?\UNC\) that a resolver may add.
std::string without_verbatim_prefix(std::string path) {
  if (path.starts_with("\\\\?\\") && !path.substr(4).starts_with("UNC\\")) path.erase(0, 4);
  return path;
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

bool regular_file(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The shell's environment with the agent's three variables set.
std::vector<std::string> agent_environment(const std::filesystem::path& data_dir,
                                           const std::optional<std::filesystem::path>& log_path,
                                           const std::string& version) {
  const std::string given[] = {
      "QUILLANE_AGENT_DATA_DIR=" + data_dir.string(),
      "QUILLANE_DIAGNOSTIC_LOG=" + (log_path ? log_path->string() : std::string()),
      "QUILLANE_APP_VERSION=" + version,
  };
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const std::string& g : given) {
      const auto name = std::string_view(g).substr(0, g.find('=') + 1);
      if (entry.starts_with(name)) replaced = true;
    }
    if (!replaced) out.emplace_back(entry);
  }
  for (const std::string& g : given) out.push_back(g);
  return out;
}

void close_all(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
}

struct Spawned {
  pid_t pid = 0;
  int in = -1, out = -1, err = -1;
};

// Starts `program entry` with the three standard streams piped, its own process group, default
// signal dispositions and an empty signal mask. Returns the errno of a failed start (glibc's
// posix_spawn reports a failed exec here, through its own close-on-exec channel).
int spawn_agent(const std::string& program, const std::string& entry, const std::vector<std::string>& envs,
                Spawned& out) {
  int in[2], so[2], se[2];
  if (!support::cloexec_pipe(in)) return errno;
  if (!support::cloexec_pipe(so)) {
    const int e = errno;
    close_all({in[0], in[1]});
    return e;
  }
  if (!support::cloexec_pipe(se)) {
    const int e = errno;
    close_all({in[0], in[1], so[0], so[1]});
    return e;
  }
  std::vector<char*> envp;
  for (const std::string& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(entry.c_str()), nullptr};

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, so[1], 1);
  posix_spawn_file_actions_adddup2(&fa, se[1], 2);
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);  // SIGPIPE is ignored in the shell only
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);  // a new group whose id is the child's pid
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &fa, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close_all({in[0], so[1], se[1]});
  if (rc != 0) {
    close_all({in[1], so[0], se[0]});
    return rc;
  }
  // Writes are bounded by the caller's limit, never blocking forever on a full pipe.
  ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
  out = {pid, in[1], so[0], se[0]};
  return 0;
}

void write_startup_line(const std::optional<std::filesystem::path>& log_path) {
  const std::uint64_t agent_ms = ms_depuis_lancement();
  if (!log_path) return;
  diagnostic_log::append(log_path, "[coque] démarrage : " + ligne_demarrage(jalons()) + "agent lancé à " +
                                       std::to_string(agent_ms) +
                                       " ms du lancement de la coque ; clé maîtresse laissée à l'agent");
}

}  // namespace

void ignore_sigpipe() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGPIPE, &sa, nullptr);
}

std::shared_ptr<AgentState> start(StartOptions options) {
  ignore_sigpipe();
  auto state = std::make_shared<AgentState>();
  const auto failed = [&](std::string text) {
    std::fprintf(stderr, "[quillane] agent local indisponible : %s\n", text.c_str());
    state->start_error = std::move(text);
    return state;
  };

  std::string entry;
  if (auto e = env("QUILLANE_AGENT_ENTRY")) {
    entry = *e;
  } else {
    if (!options.resource_dir) return failed(options.resource_dir.error());
    entry = without_verbatim_prefix((*options.resource_dir / "resources/agent/quillane-agent.mjs").string());
  }
  if (!options.data_dir) return failed(options.data_dir.error());
  const auto data_dir = *options.data_dir / "agent";

  std::string program = "node";
  if (auto n = env("QUILLANE_NODE_BIN")) {
    program = *n;
  } else if (options.resource_dir) {
    const auto bundled = *options.resource_dir / "resources/agent/node/node";
    if (regular_file(bundled)) program = bundled.string();
  }

  Spawned child;
  const int rc = spawn_agent(program, entry, agent_environment(data_dir, options.log_path, options.app_version), child);
  if (rc != 0) {
    return failed("lancement de l'agent local impossible (" + entry + " via " + program + ") : " +
                  std::strerror(rc));
  }
  state->stdin_fd = child.in;
  state->child = child.pid;
  write_startup_line(options.log_path);

  diagnostic_log::pump(child.err, options.log_path);
  state->running->store(true);
  // The reader is never joined; without it the bridge cannot work, so a failure ends the process.
  try {
    std::thread(detail::read_agent_output, child.out, state->pending, state->running, state->completions,
                state->reader, std::move(options.on_event), options.log_path)
        .detach();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[coque] lecture de l'agent local impossible à lancer : %s\n", e.what());
    std::abort();
  }
  return state;
}

}  // namespace agent
