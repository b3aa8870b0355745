#pragma once
// Whether the user is away and whether a message is being written, for the updater's choice of a
// quiet moment to install. Managed state created once by main, fed by the window's focus changes and
// the page command `set_composing`.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>

namespace activity {

class AppActivity {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts unfocused, not composing, with `start` (main's registration instant) as the focus loss.
  explicit AppActivity(Clock::time_point start = Clock::now());

  // Main thread: every focus change of the window. A loss of focus while already unfocused keeps
  // the earlier instant; gaining the focus never moves it.
  void focus_changed(bool focused);

  // Any thread: zero while focused, else the time since the window last lost the focus.
  Clock::duration idle() const;

  // Page command `set_composing` (main thread) and the updater (any thread).
  void set_composing(bool composing);
  bool composing() const;
  bool focused() const;

 private:
  mutable std::mutex m_;
  Clock::time_point unfocused_since_;
  std::atomic<bool> focused_{false};
  std::atomic<bool> composing_{false};
};

// The note left in the log for each web-view window at set-up (the page's background-timer policy
// cannot be set on this platform).
inline constexpr const char* kPageTimerNote =
    "[coque] page en arrière-plan : politique WebKit non réglable ici (avant macOS 14, ou hors macOS)";

// Set-up step: main calls this once per web-view window, on the main thread. Appends
// `kPageTimerNote` to the log at `log_path`; without a path, nothing. Never fails.
void keep_page_timers_running(const std::optional<std::filesystem::path>& log_path);

}  // namespace activity
