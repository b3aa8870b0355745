#pragma once
// Live dictation, shell side: one `quillane-dictee` process per dictation, its output lines relayed
// to the page as events, a stop that asks the engine to finish and kills it 5 s later, and the
// readiness check. No GTK here: the shell hands in how to resolve resources and how to send events.
//
// The engine is the resource "resources/agent/bin/quillane-dictee" (in the build tree:
// <build>/resources/agent/bin/quillane-dictee, so the build directory serves as resource directory).
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include <runtime/runtime.hpp>
#include <support/result.hpp>

namespace dictation {

inline constexpr const char* ENGINE_RESOURCE = "resources/agent/bin/quillane-dictee";
inline constexpr const char* EVENT = "quillane://dictation";

// Sends an event to every web view; must be callable from any thread and must not throw. A reader
// is not waited for at exit, so the sink must stay safe to call once the application is gone.
using EventSink = std::function<void(const std::string& event, const nlohmann::json& payload)>;
// Resolves a path relative to the application's resource directory; nothing when it cannot.
using ResourceResolver = std::function<std::optional<std::filesystem::path>(const std::string& relative)>;

// What the commands need of the application handle.
struct App {
  ResourceResolver resolve_resource;
  EventSink emit;
};

// The managed state: at most one running engine (its process and the write end of its input).
class Dictation {
 public:
  Dictation() = default;
  Dictation(const Dictation&) = delete;
  Dictation& operator=(const Dictation&) = delete;

 private:
  struct RunningEngine {
    pid_t pid;
    int input;
  };
  friend support::Status dictation_start(const App&, Dictation&, const std::string&);
  friend void stop(Dictation&);
  std::mutex mutex_;
  std::optional<RunningEngine> running_engine_;
};

// Page command `dictation_start` ("language": string). Main thread. Stops a running engine first,
// then checks the tag (1 to 12 ASCII letters or '-', not beginning with '-': else "langue"), starts
// the engine with the tag as its only argument and a reader thread that relays each output line as
// EVENT with the line as a JSON string, then the string {"etat":"fin"}. Fails with "indisponible"
// when the engine cannot be resolved, found or started. Success answers null to the page.
support::Status dictation_start(const App& app, Dictation& state, const std::string& language);

// Page command `dictation_stop`, also the first step of `dictation_start`. Main thread. Writes
// "stop\n" to the running engine and closes its input (errors ignored); a reaper thread kills
// (SIGKILL) and reaps it 5 s later. Nothing when no engine runs. Never fails; answers null.
void stop(Dictation& state);

// Runs the engine with "--verifier" and waits without a time limit: true only for exit status 0
// and, trimmed of ASCII white space, exactly {"etat":"pret"}. Blocking; any thread.
bool ready(const std::filesystem::path& engine);

// Page command `dictation_available`: resolves the engine and runs `ready` on the blocking pool;
// `reply` gets JSON true or false (every failure is false), on a blocking-pool thread. Any thread.
void dictation_available(const App& app, runtime::Runtime& rt, std::function<void(nlohmann::json)> reply);

// The engine's path, resolved but not checked; nothing when the resolver cannot resolve it.
std::optional<std::filesystem::path> engine_path(const App& app);

// Outcome of a program run to its end with null input and error output and captured output.
struct Completed {
  bool exited_zero = false;  // normal exit with status 0
  std::string output;
};
// Runs `program` with `args` (child_process::run, no time limit); nothing when it cannot be
// started or does not end with status 0. Blocking.
std::optional<Completed> run_to_end(const std::filesystem::path& program, const std::vector<std::string>& args);

// ASCII white space (space, tab, line feed, form feed, carriage return) removed at both ends.
std::string trim_ascii(const std::string& text);

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool valid_utf8(const std::string& text);

}  // namespace dictation
