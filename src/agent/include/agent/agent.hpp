#pragma once
// The local agent bridge: starts the agent process ("node" running the entry script), speaks the
// JSON-lines protocol with it (calls with a time limit, unsolicited events handed to a sink) and
// stops it at exit. There is no restart: an agent that dies stays dead for the run and every later
// call fails with "agent local arrêté".
#include <sys/types.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent/jalons.hpp"
#include "agent/protocol.hpp"
#include "runtime/runtime.hpp"
#include "support/result.hpp"

namespace agent {

using Outcome = support::Result<nlohmann::json>;
using Slot = runtime::OneShot<Outcome>;

// Receives every event line of the agent, whole, with the event name "quillane-agent://event".
// Runs on the agent's reader thread: it must be thread-safe, quick and must not throw. Main wires it
// to the framework's emit to every web view (a JSON serializer, never script text).
using EventSink = std::function<void(const std::string& event, const nlohmann::json& payload)>;

using Completion = std::function<void(Outcome)>;
using RawCompletion = std::function<void(RawOutcome)>;
struct Completions;

// A call waiting for its answer: its reply slot (the result as the agent wrote it), its deadline
// (steady-clock nanoseconds) once its request is written, and its completion with where it runs,
// kept here so that the slot's callback holds no more than the call itself.
inline constexpr std::int64_t kNoDeadline = INT64_MAX;
struct Call : runtime::OneShot<RawOutcome> {
  std::atomic<std::int64_t> deadline{kNoDeadline};
  RawCompletion done;
  runtime::Runtime* rt = nullptr;
  std::shared_ptr<Completions> completions;
};

// Calls waiting for an answer, shared with the reader thread. One run-time timer at a time sweeps
// out the calls past their deadline, armed for the earliest one (`sweep_at`).
struct PendingCalls {
  std::mutex m;
  std::unordered_map<std::uint64_t, std::shared_ptr<Call>> slots;
  std::atomic<std::int64_t> sweep_at{kNoDeadline};
};

// Completions waiting to run on the run time. They are handed over in batches: one run-time task
// per batch rather than one per call, which keeps a busy agent from waking a worker per reply.
struct Completions {
  std::mutex m;
  std::vector<std::pair<RawCompletion, RawOutcome>> ready;
  bool scheduled = false;
  std::atomic<runtime::Runtime*> rt{nullptr};  // the run time of the calls, for the reader's use
};

// A request line waiting to be written, with what becomes of its call once it is: the call's
// answer limit starts then; a line that cannot be written fails its call.
struct WriteTicket {
  std::string line;
  std::chrono::steady_clock::time_point deadline;  // of the write
  std::shared_ptr<Call> call;
  std::uint64_t id = 0;
  std::chrono::steady_clock::duration limit{};     // of the answer, from the end of the write
  runtime::Runtime* rt = nullptr;
};

// Work handed in one piece after another (the page's calls, by the dispatcher on the main
// thread), run in that order, one piece at a time, on the run time (`in_order`).
struct Lane {
  std::mutex m;
  std::vector<std::function<void()>> work;
  bool running = false;
};

// What the reader reaches beyond its own state: the event sink, the calls' completions and with
// them the run time. It does so only while the gate is open. `stop` gives the reader a moment to
// see the end of the output and fail the waiting calls, then closes the gate: a reader that goes on
// (a process the agent left behind still holds its output) drops what it reads from then on, so it
// cannot reach the application or the run time after the shell has destroyed them.
struct ReaderGate {
  std::mutex m;
  std::condition_variable cv;
  bool open = true;
  bool ended = false;  // the reader has handled the end of the output
};

// Managed state, one per process, built by `start`. Use it only through the functions below; the
// fields are public so that the record stays plain.
struct AgentState {
  // The agent's input. Calls queue their request lines under `stdin_m`, in the order they are
  // made; one thread at a time writes the whole queue (`stdin_writing`), so lines never interleave
  // and a burst of calls costs one system call rather than one each.
  std::mutex stdin_m;
  std::condition_variable stdin_cv;
  int stdin_fd = -1;                   // non-blocking; -1 once stopped
  std::deque<WriteTicket> stdin_queue;
  bool stdin_writing = false;
  std::string stdin_backlog;           // rest of a line whose writer gave up; sent before the next one
  std::atomic<bool> stdin_closing{false};
  std::shared_ptr<Lane> lane = std::make_shared<Lane>();
  std::mutex child_m;
  pid_t child = 0;                     // the agent (also its process group), 0 once stopped
  std::string start_error;             // empty when the agent started
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<PendingCalls> pending = std::make_shared<PendingCalls>();
  std::shared_ptr<Completions> completions = std::make_shared<Completions>();
  std::shared_ptr<ReaderGate> reader = std::make_shared<ReaderGate>();
  std::atomic<std::uint64_t> next_id{1};
  // How long `stop` lets the agent end on its own once its input is closed, before the kill.
  std::chrono::milliseconds stop_grace{2000};
};

// What `start` needs from the framework. The resource directory holds
// "resources/agent/quillane-agent.mjs" and optionally "resources/agent/node/node"; the data
// directory is the application data directory ".../eu.quillane.desktop", whose "agent"
// subdirectory the agent gets (not created here). A resolver failure is given as its error text.
struct StartOptions {
  support::Result<std::filesystem::path> resource_dir = support::fail("répertoire des ressources introuvable");
  support::Result<std::filesystem::path> data_dir = support::fail("répertoire des données introuvable");
  std::optional<std::filesystem::path> log_path;  // diagnostic_log::log_path, or none
  std::string app_version;
  EventSink on_event;
};

// Main thread, once, during plug-in set-up. Never fails: a failure is kept in `start_error` (and
// written as one "[quillane] agent local indisponible : …" line to standard error), and the
// application goes on. `QUILLANE_AGENT_ENTRY` and `QUILLANE_NODE_BIN`, when set (even empty),
// replace the entry script and the runtime. The agent gets its own process group, three pipes and
// default signal dispositions; a program that cannot be executed is reported here, not later.
// Also ignores SIGPIPE in this process (see `ignore_sigpipe`).
std::shared_ptr<AgentState> start(StartOptions options);

// Main thread, at exit: closes the agent's input, waits up to 2 s (polling every 50 ms) for it to
// exit, else kills its whole process group with /bin/kill and then the child itself, and reaps it.
// Then waits up to 1 s more for the reader to see the end of the output (the waiting calls have
// then been failed and the log line written) and closes the reader's gate: nothing the reader
// reads afterwards reaches the event sink or a call. Does nothing for a null state, after a failed
// start or a second time. Blocks up to about 3 s.
void stop(AgentState* state);

struct CallOptions {
  // The wait for the answer, counted from the end of the request write (300 s).
  std::chrono::steady_clock::duration limit = std::chrono::seconds(300);
  // Bound on the request write while the agent does not read its input; defaults to `limit`.
  std::optional<std::chrono::steady_clock::duration> write_limit;
};

// Asks the agent `method` with `params`. `done` runs exactly once, on a worker thread of `rt`, with
// the agent's result (null when the reply has none) or a French error text:
//   "agent local indisponible : <start error>", "agent local arrêté",
//   "écriture vers l'agent local impossible : <reason>", "délai dépassé en attendant l'agent local",
//   or the agent's own error message ("erreur de l'agent local" when it gives none).
// Any thread. Calls made one after another by one thread are written in that order. The request
// is queued before this returns and written by this caller, or by the thread already writing
// (then this returns at once); a writer may be held while the agent's input is full, for at most
// the write limits of the lines it writes. Answers of 256 KiB or more are parsed on `rt`. `rt`
// must outlive the call; all calls to one agent use the same run time.
void agent_call(AgentState& state, runtime::Runtime& rt, std::string_view method, const nlohmann::json& params,
                Completion done, CallOptions options = {});

// The same call, completed with the result as the agent wrote it (valid JSON text, unchanged), for
// callers that hand it on whole (the page's `agent_call`): no tree is built on the way.
void agent_call_raw(AgentState& state, runtime::Runtime& rt, std::string_view method, const nlohmann::json& params,
                    RawCompletion done, CallOptions options = {});

// Runs `work` on a worker of `rt` after the work handed in before it, never two at once; the calls
// that it makes reach the agent in that order, their lines written together once the pieces
// waiting have run. For a caller whose calls must reach the agent in the order it makes them
// while their arguments are read elsewhere (the page's, arriving on the main thread): cheap and
// never blocking, so it may be called on the main thread. `work` must not block.
void in_order(const std::shared_ptr<AgentState>& state, runtime::Runtime& rt, std::function<void()> work);

// Blocking form for callers with a limit of their own (the updater's exit path, 15 s): waits at
// most `wait_limit` in all. Empty when the limit passed first: the call is then abandoned, its entry
// stays filed until a late reply (dropped) or the end of the agent's output. Any thread but a
// worker of `rt` (the completion needs one), and never inside the work of `in_order`.
std::optional<Outcome> call_wait(AgentState& state, runtime::Runtime& rt, std::string_view method,
                                 const nlohmann::json& params, std::chrono::steady_clock::duration wait_limit);

// Ignores SIGPIPE process-wide, so that writing to an agent that has gone fails with an error
// instead of ending the shell. Idempotent; `start` calls it too. Children get the default back.
void ignore_sigpipe();

}  // namespace agent
