#pragma once
// What the commands need of the application around them: the framework's events, window and
// directories, behind a narrow interface so that commands never see the window toolkit.
#include "support/result.hpp"
#include "webview/menu.hpp"
#include "webview/updates.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  // The same request for threads that the shell does not wait for (the updater's tasks): any
  // thread, and dropped once the application is gone.
  virtual std::function<void()> restarter() = 0;
  // The update facility's settings (none when its plug-in is not registered) and the update
  // server's origin, for the addresses the shell forms itself.
  virtual webview::updates::Settings update_settings() const = 0;
  virtual std::string update_origin() const = 0;
  // Per-user directories resolved from the application identifier; empty when unresolvable.
  virtual std::optional<std::filesystem::path> data_dir() const = 0;
  virtual std::optional<std::filesystem::path> log_dir() const = 0;
  // The directory that holds resources/agent/… beside the program.
  virtual std::filesystem::path resource_dir() const = 0;
  virtual std::string version() const = 0;
  // Replaces the native application menu; the framework's text when it cannot, the menu in
  // place then unchanged. Main thread.
  virtual support::Status set_app_menu(const std::vector<webview::MenuSection>&) {
    return support::fail("fenêtre indisponible");
  }
  // Shows the native save dialog with `suggested_name`; `done` gets the chosen path, or nothing
  // when cancelled or without a window. Any thread; `done` runs on the main thread.
  virtual void ask_save_path(std::string suggested_name,
                             std::function<void(std::optional<std::filesystem::path>)> done) {
    (void)suggested_name;
    done(std::nullopt);
  }
};

}  // namespace shell
