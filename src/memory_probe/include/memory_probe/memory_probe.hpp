#pragma once
// An hourly status line in the diagnostic log: memory of the shell and of the page, session lock and
// window visibility. On this platform only the visibility could be known, and the web-view hook
// leaves it unknown too, so the line mostly serves as an hourly sign of life.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace memory_probe {

// "[coque] mémoire : coque <n> Mo|?, page <n> Mo|? — session active|verrouillée|?, fenêtre
// visible|recouverte|?". Pure; any thread.
std::string memory_line(std::optional<std::uint64_t> shell_mb, std::optional<std::uint64_t> page_mb,
                        std::optional<bool> session_locked, std::optional<bool> window_visible);

// The web-view hook: main runs it on the main thread with the first window's web view and calls
// `reply` with the visibility, or never calls it (no window, request not delivered). `reply` may be
// called from any thread, at most once, even after the probe stopped waiting. The probe thread
// outlives the application at exit, so the hook must refer to nothing that the shell destroys.
using Reply = std::function<void(std::optional<bool> window_visible)>;
using Hook = std::function<void(Reply reply)>;

// One sample: asks `hook` (when set), waits at most `reply_limit` for its answer, appends the line
// to the log (silently lost without a path or on failure). Blocks the calling thread.
void sample_once(const std::optional<std::filesystem::path>& log_path, const Hook& hook,
                 std::chrono::steady_clock::duration reply_limit = std::chrono::seconds(10));

// Starts the probe thread: every `period` (3,600 s), `sample_once`. Never joined; ends with the
// process. Called once at set-up from the main thread. If the thread cannot be created the process
// stops (abort, after one line on standard error), as a failed set-up must.
void spawn(std::optional<std::filesystem::path> log_path, Hook hook,
           std::chrono::steady_clock::duration period = std::chrono::seconds(3600));

}  // namespace memory_probe
