#pragma once
// Private state of webview::App, shared by the sources of the framework layer.
#include "webview/app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace webview {

// A user script waiting for the web view to exist.
struct PendingScript {
  std::string source;
  bool all_frames = true;
};

struct LastPress {
  guint button = 0;
  gdouble x_root = 0, y_root = 0;
  guint32 time = 0;
  bool valid = false;
};

struct App::Impl {
  App* self = nullptr;
  AppConfig config;
  std::vector<std::string> args;
  std::thread::id main_thread;

  std::vector<std::pair<std::string, PluginSetup>> plugins;
  CommandHandler command_handler;
  RunEventHandler run_handler;
  WindowEventHandler window_handler;
  MenuEventHandler menu_handler;
  std::function<void(App&)> setup;

  // Hooks of the framework's own plug-ins, main thread.
  std::vector<std::function<void(App&)>> on_window_created;
  std::vector<std::function<void(App&)>> on_exit;
  std::vector<PendingScript> scripts;

  std::string secret;  // per run, held only by the top-frame bridge
  // False once the App is gone; work posted earlier checks it on the main thread.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  int last_x = -1, last_y = -1, last_width = -1, last_height = -1;
  GMainLoop* loop = nullptr;
  GApplication* instance = nullptr;  // single-instance name owner, when claimed
  WebKitWebContext* context = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* box = nullptr;
  GtkWidget* menubar = nullptr;
  WebKitWebView* view = nullptr;
  GtkCssProvider* background_css = nullptr;
  LastPress last_press;
  gint64 last_web_process_loss = 0;  // monotonic µs of the last web process lost, 0 before any
  GSimpleActionGroup* menu_actions = nullptr;
  GtkAccelGroup* menu_accels = nullptr;  // the installed menu's accelerators

  bool notifications = false;  // the notification plug-in is registered
  bool dialogs = false;        // the dialog plug-in is registered
  std::vector<void*> open_dialogs;  // the dialog plug-in's unanswered asks
  std::atomic<bool> updater{false};  // the update plug-in is registered
  bool start_hidden = false;   // restored state says the window was hidden
  bool ran = false;
  bool exiting = false;
  bool restart_requested = false;
  int exit_code = 0;

  void create_window();
  void request_exit(int code, bool preventable, bool restart);
  void finish_exit();
  void set_background(Rgba colour);
  nlohmann::json window_op(const std::string& op, const nlohmann::json& op_args, bool& ok, std::string& error);
};

// Runs `fn` on the main thread, later. Any thread.
void post_main(std::function<void()> fn);

// Serialises `value` as a JavaScript expression (a JSON literal, ASCII only).
std::string js_literal(const nlohmann::json& value);
// Converts and frees a GError; "erreur inconnue" when null.
std::string take_error(GError* error);

// Installs the own scheme, the page bridge and the policies on a new web view. window.cpp
void install_scheme(App::Impl& impl, WebKitWebContext* context);
void install_bridge(App::Impl& impl, WebKitUserContentManager* manager);
void install_policies(App::Impl& impl, WebKitWebView* view);
void install_notifications(App::Impl& impl, WebKitWebView* view);
// Downloads of the page's own object URLs saved where the user says; others cancelled. downloads.cpp
void install_downloads(App::Impl& impl, WebKitWebContext* context);
// A "blob:" address of an object the own origin made.
bool is_own_blob(std::string_view uri);

// The shell's scripts included at build time. embedded.S
std::string bridge_script(const std::string& secret);
std::string frame_guard_script();

}  // namespace webview
