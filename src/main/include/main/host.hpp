#pragma once
// What the commands need of the application around them: the framework's events, window and
// directories, behind a narrow interface so that commands never see the window toolkit.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace shell {

using Emit = std::function<void(const std::string& event, const nlohmann::json& payload)>;

class Host {
 public:
  virtual ~Host() = default;
  // Sends an event to every web view. Any thread; a failure is dropped.
  virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
  // The same send for threads that the shell does not wait for at exit (a dictation's reader): it
  // does not refer to this Host, and what it sends once the application is gone is dropped.
  virtual Emit emitter() = 0;
  // Shows, unminimises and focuses the main window. Any thread; failures ignored.
  virtual void focus_window() = 0;
  // Ends the event loop and starts the program again after the exit handling. Main thread.
  virtual void restart() = 0;
  // Per-user directories resolved from the application identifier; empty when unresolvable.
  virtual std::optional<std::filesystem::path> data_dir() const = 0;
  virtual std::optional<std::filesystem::path> log_dir() const = 0;
  // The directory that holds resources/agent/… beside the program.
  virtual std::filesystem::path resource_dir() const = 0;
  virtual std::string version() const = 0;
};

}  // namespace shell
