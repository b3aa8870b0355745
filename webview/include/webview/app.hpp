#pragma once
// The desktop web-view application: one undecorated window holding one web view that shows the
// compiled-in assets under the own scheme, a command bridge for the page, events to the page,
// plug-ins, run events and per-user directories.
//
// Threads: "main" is the thread that created the App and calls run(); it runs the GTK main loop.
// Functions marked "any thread" marshal their work to the main thread. Nothing here throws.
#include "support/result.hpp"
#include "webview/config.hpp"
#include "webview/menu.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace webview {

class App;
class AppLink;

// One call of the page's `invoke`.
struct Invocation {
  std::string command;
  nlohmann::json args = nlohmann::json::object();  // named arguments (always an object)
  std::optional<std::vector<std::uint8_t>> body;   // set when the page sent raw bytes
  std::map<std::string, std::string> headers;      // of a bytes call, names in lower case
  std::string window_label;                        // "main"
};

// Settles the page's call: a value resolves it, an error text rejects it with that text.
// Call once, from any thread; later calls and calls after the window is gone are dropped.
using Reply = std::function<void(support::Result<nlohmann::json>)>;

// An answer made of JSON text the caller knows to be valid (a local agent's result): given to a
// Reply as the whole value, it reaches the page as that text, parsed by the engine alone, with no
// tree built and written out again here. It travels as a binary value with a subtype of its own
// (no command answers binary) holding the page's whole answer, {"ok":<text>}, so that its bytes are
// copied once on their way to the engine. Any thread.
inline constexpr std::uint64_t kRawAnswerSubtype = 0x51;
inline nlohmann::json raw_json_answer(std::string_view text) {
  constexpr std::string_view kOk = "{\"ok\":";
  std::vector<std::uint8_t> answer;
  answer.reserve(kOk.size() + text.size() + 1);
  answer.insert(answer.end(), kOk.begin(), kOk.end());
  answer.insert(answer.end(), text.begin(), text.end());
  answer.push_back('}');
  return nlohmann::json::binary(std::move(answer), kRawAnswerSubtype);
}

// Returns false, without replying, for a command it does not know; the page's call is then
// rejected with "Command <name> not found". Main thread.
using CommandHandler = std::function<bool(App&, Invocation, Reply)>;

struct RunEvent {
  enum class Kind { ExitRequested, Exit };
  Kind kind;
  int exit_code = 0;
  bool restarting = false;   // the exit comes from restart()
  // ExitRequested only: keep running. Honoured when the request came from the last window
  // closing; an exit()/restart() request cannot be prevented.
  bool prevent_exit = false;
};
using RunEventHandler = std::function<void(App&, RunEvent&)>;

struct WindowEvent {
  enum class Kind { Focus, Moved, Resized, CloseRequested };
  Kind kind;
  bool focused = false;      // Focus
  int x = 0, y = 0;          // Moved (root coordinates)
  int width = 0, height = 0; // Resized (logical pixels)
};
using WindowEventHandler = std::function<void(App&, const WindowEvent&)>;
using MenuEventHandler = std::function<void(App&, const std::string& item_id)>;

// A plug-in set-up; runs on the main thread while the application is built, before the window
// exists. A failure stops run().
using PluginSetup = std::function<support::Status(App&)>;

// State of the main window as the page and window-state persistence see it.
struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;  // logical pixels; inner size
  bool maximized = false, minimized = false, fullscreen = false, visible = false, focused = false;
  double scale_factor = 1.0;
};

class App {
 public:
  // `args` are the program's arguments, program name first. Main thread.
  App(AppConfig config, std::vector<std::string> args);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Before run(), main thread. Plug-ins run in the order added.
  void add_plugin(std::string name, PluginSetup setup);
  void on_command(CommandHandler handler);
  void on_run_event(RunEventHandler handler);
  void on_window_event(WindowEventHandler handler);
  void on_menu_event(MenuEventHandler handler);
  // Runs once, on the main thread, after the window and its web view exist.
  void set_setup(std::function<void(App&)> routine);

  // Builds (plug-ins in order, then window and web view, then the set-up routine) and runs the
  // main loop. Fails, before any window exists, with the text of a failing plug-in or of GTK
  // initialisation. Otherwise returns the exit code once the loop has ended; after a restart()
  // it does not return (the program is executed again). Main thread, once.
  support::Result<int> run();

  // Sends {event, payload} to every web view's listeners. Any thread; dropped when no web view.
  void emit(const std::string& event, const nlohmann::json& payload);
  // Runs `fn` on the main thread (later, even when called from it). Any thread.
  void post_to_main(std::function<void()> fn);
  // The same two for threads that may outlive the App. Any thread.
  AppLink link() const;
  bool on_main_thread() const;

  // Ask the loop to end: an exit request, then exit, then run() returns `code`. Any thread.
  void exit(int code);
  // Like exit(0), then the program is executed again with the same arguments. Any thread.
  void restart();

  // Window operations on the main window. Any thread; no-ops before the window exists.
  void window_show();
  void window_unminimize();
  void window_focus();
  void window_minimize();
  void window_toggle_maximize();
  void window_close();  // as if the user closed it (leads to the exit request)
  void window_set_size(int width, int height);
  void window_set_position(int x, int y);
  void window_set_background(Rgba colour);
  // Main thread; empty before the window exists.
  std::optional<WindowGeometry> window_geometry() const;

  // Replaces the native application menu and its accelerators; activations (clicked or by
  // accelerator) reach the menu-event handler. An empty list leaves no menu bar. Fails, leaving
  // the installed menu as it was, when the window does not exist. Main thread.
  support::Status set_app_menu(const std::vector<MenuSection>& sections);
  // The installed menu bar as the toolkit shows it: [{label, items: [{label, accelerator?} or
  // {separator: true}]}], accelerators in the toolkit's form. For tests. Main thread.
  nlohmann::json menu_bar() const;

  const AppConfig& config() const;
  const std::vector<std::string>& args() const;
  // $XDG_DATA_HOME/<identifier> (else ~/.local/share/<identifier>); empty when neither the
  // variable nor HOME is set. Created by the callers that write there. Any thread.
  std::optional<std::filesystem::path> data_dir() const;
  // <data dir>/logs. Any thread.
  std::optional<std::filesystem::path> log_dir() const;
  // The directory of the running executable (holds "resources/…"). Any thread.
  std::filesystem::path resource_dir() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// `emit` and `post_to_main` of an App, for threads that the App does not wait for (a child
// process's reader, the memory probe): a link stays safe to use after the App is destroyed, and
// what is sent through it from then on is dropped. Copyable; any thread.
class AppLink {
 public:
  void emit(const std::string& event, const nlohmann::json& payload) const;
  void post_to_main(std::function<void()> fn) const;

 private:
  friend class App;
  AppLink(std::shared_ptr<bool> alive, App::Impl* impl) : alive_(std::move(alive)), impl_(impl) {}
  std::shared_ptr<bool> alive_;  // read on the main thread only, like the App's own work
  App::Impl* impl_;              // reached only while `alive_` holds
};

}  // namespace webview
