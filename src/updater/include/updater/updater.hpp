#pragma once
// The updater: one pending update in memory, the launch health record with its rollback, the
// periodic check, installation when idle, on request and at exit, and the six page commands.
//
// Every operation is given the application handle (`App`) by value or reference; tasks keep a copy.
// Network work and installations run on the run time's blocking pool; waits are run-time timers.
// Nothing here throws; failures are French texts (or the update facility's own texts).
#include "activity/activity.hpp"
#include "agent/agent.hpp"
#include "runtime/runtime.hpp"
#include "support/result.hpp"
#include "webview/updates.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

namespace facility = webview::updates;

inline constexpr const char* EVENT_DOWNLOADING = "quillane://update-downloading";
inline constexpr const char* EVENT_READY = "quillane://update-ready";
inline constexpr const char* EVENT_ERROR = "quillane://update-error";
inline constexpr const char* EVENT_ROLLBACK_STARTED = "quillane://update-rollback-started";
inline constexpr const char* HEALTH_FILE = "update-health.json";
inline constexpr const char* FALLBACK_PATH = "/desktop/previous.json";
inline constexpr const char* NOTHING_PENDING = "Aucune mise à jour prête à être installée.";
inline constexpr std::uint32_t ROLLBACK_THRESHOLD = 4;

// ---- Shared state ----

// One release, downloaded and verified, ready to install. Moved, never copied.
struct PendingUpdate {
  facility::Release update;
  std::vector<std::uint8_t> bytes;
  std::string version;

  PendingUpdate(facility::Release u, std::vector<std::uint8_t> b, std::string v)
      : update(std::move(u)), bytes(std::move(b)), version(std::move(v)) {}
  PendingUpdate(PendingUpdate&&) = default;
  PendingUpdate& operator=(PendingUpdate&&) = default;
  PendingUpdate(const PendingUpdate&) = delete;
  PendingUpdate& operator=(const PendingUpdate&) = delete;
};

// Managed state: the lock is held only to look at, copy or move a value.
struct PendingUpdateState {
  std::mutex lock;
  std::optional<PendingUpdate> pending;
};

struct ExitRefusals {
  std::uint32_t consecutive = 0;
  std::string version;
  std::string cause;  // "refused", "malformed", "unreachable"
  std::uint64_t at = 0;
  bool alert = false;
  bool operator==(const ExitRefusals&) const = default;
};

struct UpdateHealth {
  std::optional<std::string> installed_version;
  bool confirmed_healthy = false;
  std::uint32_t boot_attempts = 0;
  std::optional<ExitRefusals> exit_refusals;
  std::optional<std::string> rolled_back_from;
  bool operator==(const UpdateHealth&) const = default;
};

// The application handle as the updater sees it. `emit` and `restart` may be called from any
// thread and stay safe once the application is gone (they then do nothing).
struct App {
  runtime::Runtime* runtime = nullptr;
  std::shared_ptr<agent::AgentState> agent;  // none: every question is unanswered
  std::shared_ptr<PendingUpdateState> pending = std::make_shared<PendingUpdateState>();
  std::shared_ptr<activity::AppActivity> activity = std::make_shared<activity::AppActivity>();
  std::function<void(const std::string& event, const nlohmann::json& payload)> emit;
  std::function<void()> restart;  // the framework's restart request (exit handling, then start)
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::filesystem::path> log_dir;
  std::string version;            // of the running shell
  facility::Settings settings;    // the configuration's updater settings
  std::string origin;             // the update server, for the fallback manifest
  facility::PackageKind kind = facility::package_kind();
  // The waits of the tasks and of the exit question (tests shorten them).
  std::chrono::milliseconds first_check_delay{30'000};
  std::chrono::milliseconds auto_install_period{30'000};
  std::chrono::milliseconds exit_question_limit{15'000};
};

// ---- Health record ----

// <data dir>/update-health.json; creates the directory. Fails with the resolver's or the
// directory creation's text.
support::Result<std::filesystem::path> health_file_path(const App& app);
// The record, or the default one on any failure (nothing reported).
UpdateHealth read_health(const App& app);
// Replaces the file's content in place; failures are ignored.
void write_health(const App& app, const UpdateHealth& record);
// One read–change–write under the process-wide lock of the record: `change` edits the record
// read and answers whether to write it.
void change_health(const App& app, const std::function<bool(UpdateHealth&)>& change);
// The strict reader (a key given twice, a missing required key, a wrong type or width, text after
// the object: nothing) and the file's exact layout.
std::optional<UpdateHealth> parse_health(std::string_view text);
std::string health_text(const UpdateHealth& record);
// The page form of ExitRefusals (compact, keys in declaration order).
std::string exit_refusals_text(const ExitRefusals& r);

// "[coque] mise à jour : <message>" to standard error and to the diagnostic log. Never fails.
void trace_maj(const App& app, std::string_view message);

// ---- Managed installations ----

// "flatpak", "rpm", "apt" or none; computed once per process from this executable's mark.
std::optional<std::string> managed_by();
// The rule itself: `flatpak_info` existing as a regular file first, then the package kind.
std::optional<std::string> managed_by_for(facility::PackageKind kind, const std::filesystem::path& flatpak_info);

// ---- Periodic checks ----

void spawn_update_checks(const App& app);

// One cycle's check, download and pending-slot update; the outcome text. Blocking: run it on the
// blocking pool.
std::string check_once(const App& app);

struct DownloadAnswer {
  enum class Kind { stored, already_pending, failed } kind;
  std::optional<facility::Error> error;  // failed
};
// Stores the download's result unless `version` is already pending. The lock is not held while
// `download` runs. Blocking.
DownloadAnswer download_unless_pending(PendingUpdateState& slot, const std::string& version,
                                       const std::function<facility::Result<PendingUpdate>()>& download);

struct CheckInterval {
  std::chrono::milliseconds every;
  std::string source;  // "agent", "défaut, réponse hors forme", "défaut, agent injoignable"
};
// The agent's answer (or the failed call) as an interval.
CheckInterval interval_from_answer(const agent::Outcome& answer);
// Asks the agent "updateCheckEveryMs"; `done` runs on a run-time worker.
void next_check_interval(const App& app, std::function<void(CheckInterval)> done);

std::string check_error(const facility::Error& error);
std::string check_trace_line(std::chrono::system_clock::time_point planned, std::chrono::system_clock::time_point done,
                             std::string_view outcome, std::int64_t next_seconds, std::string_view source);

// ---- Installation ----

void spawn_auto_install(const App& app);

// The one way a pending update is installed: traces, installs, traces a failure. Blocking.
support::Status installer_en_tracant(const App& app, PendingUpdate update, std::string_view cause);

struct ExitDecision {
  bool install = false;
  std::string cause;  // when not installed
  std::string text;   // of the log line
};
// The agent's answer at exit (none: the limit passed first).
ExitDecision exit_decision(const std::optional<agent::Outcome>& answer);
// Exit request and exit: takes the pending update and asks the agent (15 s). Main thread.
void install_pending_update_before_exit(const App& app);

// ---- Launch health and rollback ----

// Set-up routine, main thread: counts this launch and starts a rollback from the fourth
// unconfirmed one.
void run_startup_health_check(const App& app);
// Fetches the fallback manifest, installs the release it names, writes the fresh record and asks
// for a restart. Blocking.
support::Status attempt_rollback(const App& app);

// ---- Commands ----

struct UpdateCheckOutcome {
  std::string status;  // "managed", "ready", "up-to-date"
  std::optional<std::string> version;
};
nlohmann::json to_json(const UpdateCheckOutcome& outcome);

// Blocking (the command runs it on the blocking pool).
support::Result<UpdateCheckOutcome> check_update_now(const App& app);
std::optional<std::string> pending_update_version(const App& app);
support::Status restart_now(const App& app);
void confirm_update_healthy(const App& app);
std::optional<ExitRefusals> update_exit_refusals(const App& app);

}  // namespace updater
