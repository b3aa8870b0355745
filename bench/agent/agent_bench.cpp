// Round trip and throughput of agent calls against an echo agent that answers at once, beside a
// bare pipe ping-pong with lines of the same size measured in the same run.
//   agent_bench <echo_agent> [--quick] [--size BYTES] [--in-flight N] [--rounds N] [--bridge-only]
// --bridge-only runs the bridge's rounds alone (no pipe, no ratio), for a profiler:
//   perf record -g agent_bench <echo_agent> --bridge-only --size 1024 --in-flight 64
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "agent/agent.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of this process (all its threads, not the agent's), in seconds.
double cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figures {
  double seconds;
  int calls;
  double cpu = 0;  // processor seconds of this process meanwhile
  double us_per_call() const { return seconds * 1e6 / calls; }
  double cpu_us_per_call() const { return cpu * 1e6 / calls; }
  double calls_per_s() const { return calls / seconds; }
};

// Bare pipes: one thread writes request lines keeping `in_flight` outstanding, another reads the
// answer lines. No JSON, no table, no time limit.
Figures bare_pipe(const char* echo, int in_flight, int calls) {
  int to[2], from[2];
  if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, to[0], 0);
  posix_spawn_file_actions_adddup2(&fa, from[1], 1);
  char* argv[] = {const_cast<char*>(echo), const_cast<char*>("raw"), nullptr};
  pid_t pid;
  if (::posix_spawn(&pid, echo, &fa, nullptr, argv, environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&fa);
  ::close(to[0]);
  ::close(from[1]);

  const std::string request = "{\"id\":123456,\"method\":\"echo\",\"params\":{\"dossier\":\"INBOX\",\"limite\":50}}\n";
  std::atomic<int> answered{0};
  const auto t0 = Clock::now();
  const double cpu0 = cpu_seconds();
  std::thread writer([&] {
    for (int sent = 0; sent < calls; ++sent) {
      for (int a = answered.load(); sent - a >= in_flight; a = answered.load()) answered.wait(a);
      std::string_view rest = request;
      while (!rest.empty()) {
        const ssize_t n = ::write(to[1], rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::abort();
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
    }
  });
  std::string buf;
  std::size_t scanned = 0;
  char chunk[1 << 16];
  while (answered.load() < calls) {
    const ssize_t n = ::read(from[0], chunk, sizeof chunk);
    if (n <= 0) std::abort();
    buf.append(chunk, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (;;) {
      const void* hit = std::memchr(buf.data() + scanned, '\n', buf.size() - scanned);
      if (!hit) break;
      start = scanned = static_cast<std::size_t>(static_cast<const char*>(hit) - buf.data()) + 1;
      answered.fetch_add(1);
      answered.notify_one();
    }
    buf.erase(0, start);
    scanned -= start;
  }
  const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  writer.join();
  ::close(to[1]);
  ::close(from[0]);
  ::waitpid(pid, nullptr, 0);
  return {secs, calls, cpu_seconds() - cpu0};
}

// What came back of a run of the bridge.
struct BridgeRun {
  Figures figures;
  int answered = 0;
  int failed = 0;  // with the bridge's French error for a stopped agent or a write to its closed pipe
  int wrong = 0;   // answered with the bytes of another call, or failed otherwise
};

// True when `text` is the result the echo agent gives call n (see echo_agent.cpp): "n:" padded
// with x to result_bytes, as a JSON string. One pass over the bytes (a memcmp against a run of x,
// so that the check weighs little beside what it checks), no copy.
bool is_reply_of(std::string_view text, int n, std::size_t result_bytes) {
  static const std::string xs(1 << 20, 'x');
  const std::string tag = "\"" + std::to_string(n) + ":";
  if (text.size() != result_bytes + 2 || !text.starts_with(tag) || text.back() != '"') return false;
  std::string_view pad = text.substr(tag.size(), text.size() - tag.size() - 1);
  while (!pad.empty()) {
    const std::size_t k = std::min(pad.size(), xs.size());
    if (std::memcmp(pad.data(), xs.data(), k) != 0) return false;
    pad.remove_prefix(k);
  }
  return true;
}

// The bridge: agent_call from the completions themselves, keeping `in_flight` calls outstanding.
// Every reply is checked against its own call, by its bytes.
BridgeRun bridge(runtime::Runtime& rt, int in_flight, int calls, std::size_t result_bytes) {
  auto state = agent::start({.resource_dir = std::filesystem::path("/"),
                             .data_dir = std::filesystem::path("/tmp"),
                             .log_path = std::nullopt,
                             .app_version = "bench",
                             .on_event = nullptr});
  if (!state->start_error.empty()) {
    std::fprintf(stderr, "%s\n", state->start_error.c_str());
    std::exit(1);
  }
  std::atomic<int> issued{0}, done{0}, answered{0}, failed{0}, wrong{0};
  // The callers' parameters are made beforehand: the bridge is measured, not their making.
  std::vector<nlohmann::json> all_params;
  all_params.reserve(static_cast<std::size_t>(calls));
  for (int n = 0; n < calls; ++n) all_params.push_back({{"dossier", "INBOX"}, {"limite", 50}, {"n", n}});
  std::function<void()> next = [&] {
    const int n = issued.fetch_add(1);
    if (n >= calls) return;
    const nlohmann::json& params = all_params[static_cast<std::size_t>(n)];
    // The page's path: the result handed on as the agent's text.
    agent::agent_call_raw(*state, rt, "echo", params, [&, n](agent::RawOutcome r) {
      if (r.ok() && is_reply_of(r->text(), n, result_bytes)) answered.fetch_add(1);
      else if (!r.ok() && (r.error() == agent::texte::kArrete || r.error().starts_with(agent::texte::kEcriture))) failed.fetch_add(1);
      else wrong.fetch_add(1);
      next();
      if (done.fetch_add(1) + 1 == calls) done.notify_one();
    });
  };
  const auto t0 = Clock::now();
  const double cpu0 = cpu_seconds();
  for (int i = 0; i < in_flight; ++i) next();
  for (int d = done.load(); d < calls; d = done.load()) done.wait(d);
  const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = cpu_seconds() - cpu0;
  agent::stop(state.get());
  return {{secs, calls, cpu}, answered.load(), failed.load(), wrong.load()};
}

Figures checked(const BridgeRun& run) {
  if (run.wrong > 0 || run.failed > 0) {
    std::fprintf(stderr, "%d réponses fausses, %d appels en échec\n", run.wrong, run.failed);
    std::exit(1);
  }
  return run.figures;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void print_load(const char* when) {
  double load[3] = {0, 0, 0};
  if (::getloadavg(load, 3) == 3) std::printf("charge moyenne %s : %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <echo_agent> [--quick] [--size BYTES] [--in-flight N] [--rounds N] [--bridge-only]\n",
                 argv[0]);
    return 2;
  }
  bool quick = false, bridge_only = false;
  long only_size = -1, only_in_flight = -1, rounds = -1;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") quick = true;
    if (a == "--bridge-only") bridge_only = true;
    if (a == "--size" && i + 1 < argc) only_size = std::atol(argv[++i]);
    if (a == "--in-flight" && i + 1 < argc) only_in_flight = std::atol(argv[++i]);
    if (a == "--rounds" && i + 1 < argc) rounds = std::atol(argv[++i]);
  }
  if (rounds < 1) rounds = quick ? 1 : 7;
  const char* echo = argv[1];
  ::setenv("QUILLANE_NODE_BIN", echo, 1);
  ::setenv("QUILLANE_AGENT_ENTRY", "bridge", 1);
  const char* workers = std::getenv("BENCH_WORKERS");
  runtime::Runtime rt(workers ? static_cast<unsigned>(std::atoi(workers)) : 0);

  struct Size {
    const char* name;
    std::size_t bytes;
    int calls;
  } sizes[] = {{"100 o", 100, quick ? 200 : 50'000}, {"1 Kio", 1024, quick ? 200 : 25'000},
               {"1 Mio", 1 << 20, quick ? 16 : 64}};
  print_load("au début");
  std::printf("Médianes de %ld manches alternées tube / pont (entre crochets : la plus rapide et la plus lente du pont) ;\n"
              "« proc. » : temps processeur de ce processus par appel (tous ses fils, sans l'agent), moins sensible à la charge.\n",
              rounds);
  std::printf("%-7s %9s %14s %14s %14s %14s %8s %12s %12s\n", "résultat", "en vol", "tube µs/appel", "pont µs/appel",
              "tube appels/s", "pont appels/s", "rapport", "tube proc.", "pont proc.");
  for (const Size& s : sizes) {
    if (only_size >= 0 && static_cast<std::size_t>(only_size) != s.bytes) continue;
    ::setenv("BENCH_RESULT_BYTES", std::to_string(s.bytes).c_str(), 1);
    for (int in_flight : {1, 64, 1024}) {
      if (quick && s.bytes > 4096 && in_flight > 1) continue;
      if (only_in_flight >= 0 && only_in_flight != in_flight) continue;
      const int calls = std::max(s.calls / (in_flight == 1 ? 4 : 1), in_flight + in_flight / 16);
      // One short warm-up of each, then rounds of both in turn, so that a change in the machine's
      // load weighs on both sides alike; the figures are the medians of the rounds.
      if (!bridge_only) (void)bare_pipe(echo, in_flight, std::min(calls, 200));
      (void)checked(bridge(rt, in_flight, std::min(calls, 200), s.bytes));
      std::vector<double> pipe_us, bridge_us, pipe_cpu, bridge_cpu;
      for (long r = 0; r < rounds; ++r) {
        // Without the pipe its figures read 1 (and the ratio is meaningless).
        const Figures p = bridge_only ? Figures{1, 1, 1} : bare_pipe(echo, in_flight, calls);
        const Figures b = checked(bridge(rt, in_flight, calls, s.bytes));
        pipe_us.push_back(p.us_per_call());
        pipe_cpu.push_back(p.cpu_us_per_call());
        bridge_us.push_back(b.us_per_call());
        bridge_cpu.push_back(b.cpu_us_per_call());
      }
      const double pipe = median(pipe_us), br = median(bridge_us);
      std::printf("%-8s %9d %14.2f %14.2f %14.0f %14.0f %7.2fx %12.2f %12.2f  [%.2f–%.2f µs]\n", s.name, in_flight, pipe,
                  br, 1e6 / pipe, 1e6 / br, br / pipe, median(pipe_cpu), median(bridge_cpu),
                  *std::min_element(bridge_us.begin(), bridge_us.end()),
                  *std::max_element(bridge_us.begin(), bridge_us.end()));
      std::fflush(stdout);
    }
  }
  if (only_size < 0 && only_in_flight < 0 && !bridge_only) {
    // Replies in a random order, then an agent killed in the middle of 10,000 calls: every call is
    // answered with its own bytes or fails with the French error, none is left waiting.
    ::setenv("BENCH_RESULT_BYTES", "100", 1);
    const int calls = quick ? 2'000 : 100'000;
    const Figures pipe = bare_pipe(echo, 64, calls);
    ::setenv("BENCH_SHUFFLE", "7", 1);
    const Figures shuffled = checked(bridge(rt, 64, calls, 100));
    ::unsetenv("BENCH_SHUFFLE");
    std::printf("%-8s %9d %14.2f %14.2f %14.0f %14.0f %7.2fx  (réponses dans le désordre)\n", "100 o", 64, pipe.us_per_call(),
                shuffled.us_per_call(), pipe.calls_per_s(), shuffled.calls_per_s(), shuffled.us_per_call() / pipe.us_per_call());
    ::setenv("BENCH_SHUFFLE", "11", 1);
    ::setenv("BENCH_KILL_AFTER", "5000", 1);
    const BridgeRun killed = bridge(rt, 64, 10'000, 100);
    ::unsetenv("BENCH_SHUFFLE");
    ::unsetenv("BENCH_KILL_AFTER");
    std::printf("agent tué au 5000e de 10 000 appels, 64 en vol : %d répondus, %d en échec (« %s » ou écriture impossible), %d faux, 0 en attente, en %.1f ms\n",
                killed.answered, killed.failed, agent::texte::kArrete, killed.wrong, killed.figures.seconds * 1e3);
    if (killed.wrong > 0 || killed.answered + killed.failed != 10'000 || killed.answered == 0 || killed.failed == 0) return 1;
  }
  print_load("à la fin");
  rt.shutdown();
  return 0;
}
