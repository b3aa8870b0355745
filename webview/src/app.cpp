// Life cycle of the application: build (plug-ins, window, set-up), main loop, exit and restart.
#include "impl.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace webview {
namespace {

// Gives 64 lowercase hex digits made from 32 kernel random bytes, or an empty text when the kernel
// cannot fill the buffer; run() refuses to start on an empty secret.
std::string random_secret() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // One call may deliver fewer bytes than asked, so each round continues at the offset reached.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < sizeof bytes) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    // High half first: the byte 0xA7 becomes "a7".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

gboolean run_posted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  // Runs once: removing the source makes GLib call free_posted, which deletes the function object.
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void post_main(std::function<void()> fn) {
  // Default priority instead of idle priority keeps posted work from waiting behind redraws;
  // functions posted at this priority run in posting order.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)), free_posted);
}

std::string js_literal(const nlohmann::json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Takes ownership of the error: the message is copied before the error is freed, and the caller
// must not use it again.
std::string take_error(GError* error) {
  if (error == nullptr) return "erreur inconnue";
  std::string text = error->message ? error->message : "erreur inconnue";
  g_error_free(error);
  return text;
}

App::App(AppConfig config, std::vector<std::string> args) : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->config = std::move(config);
  impl_->args = std::move(args);
  // The constructing thread counts as the main thread from here on; run() asserts that it is
  // called there.
  impl_->main_thread = std::this_thread::get_id();
}

App::~App() {
  Impl& i = *impl_;
  *i.alive = false;
  // Null after a normal exit, since finish_exit() has already destroyed the window.
  if (i.window) gtk_widget_destroy(i.window);
  if (i.background_css) g_object_unref(i.background_css);
  if (i.menu_actions) g_object_unref(i.menu_actions);
  if (i.menu_accels) g_object_unref(i.menu_accels);
  if (i.context) g_object_unref(i.context);
  if (i.instance) g_object_unref(i.instance);
  if (i.loop) g_main_loop_unref(i.loop);
}

void App::add_plugin(std::string name, PluginSetup setup) {
  impl_->plugins.emplace_back(std::move(name), std::move(setup));
}
void App::on_command(CommandHandler handler) { impl_->command_handler = std::move(handler); }
void App::on_run_event(RunEventHandler handler) { impl_->run_handler = std::move(handler); }
void App::on_window_event(WindowEventHandler handler) { impl_->window_handler = std::move(handler); }
void App::on_menu_event(MenuEventHandler handler) { impl_->menu_handler = std::move(handler); }
void App::set_setup(std::function<void(App&)> routine) { impl_->setup = std::move(routine); }

support::Result<int> App::run() {
  Impl& i = *impl_;
  g_assert(on_main_thread());
  if (i.ran) return support::fail("l'application a déjà été lancée");
  // Set before the start-up checks, so a run that failed cannot be tried again either.
  i.ran = true;
  if (!gtk_init_check(nullptr, nullptr)) return support::fail("affichage graphique indisponible");
  i.secret = random_secret();
  if (i.secret.empty()) return support::fail("source aléatoire du système indisponible");
  i.loop = g_main_loop_new(nullptr, FALSE);
  for (auto& [name, setup] : i.plugins) {
    support::Status s = setup(*this);
    if (!s) return support::fail("greffon " + name + " : " + s.error());
  }
  // The window and its web view exist once the loop runs, then the set-up routine runs.
  post_to_main([this] {
    Impl& impl = *impl_;
    // A plug-in set-up may have called exit(); that request was queued earlier and has run by now,
    // so no window is made.
    if (impl.exiting) return;
    impl.create_window();
    // The hooks run before the window is shown, so their changes are in place at first display,
    // and start_hidden is read after them.
    for (auto& hook : impl.on_window_created) hook(*this);
    if (!impl.start_hidden) gtk_widget_show(impl.window);
    if (impl.setup) impl.setup(*this);
  });
  g_main_loop_run(i.loop);

  if (i.restart_requested) {
    // Release the single-instance name first, so that the new program can claim it.
    if (i.instance) {
      if (GDBusConnection* bus = g_application_get_dbus_connection(i.instance)) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
      }
    }
    // An AppImage restarts through its file, which an installation has replaced: the running
    // executable lies inside the old image's mount.
    std::string program = "/proc/self/exe";
    if (auto installed = updates::restart_program()) {
      program = installed->string();
      if (!i.args.empty()) i.args[0] = program;
    }
    std::vector<char*> argv;
    // The pointers refer into the strings of i.args, which must stay unchanged until execv.
    for (std::string& a : i.args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv discards the process's memory, including stdio output not yet written.
    std::fflush(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv failed; run() then returns the exit code as for a plain exit.
    std::fprintf(stderr, "[coque] redémarrage impossible : %s\n", g_strerror(errno));
  }
  return i.exit_code;
}

void App::Impl::request_exit(int code, bool preventable, bool restart) {
  if (exiting) return;
  RunEvent ev{RunEvent::Kind::ExitRequested, code, restart, false};
  if (run_handler) run_handler(*self, ev);
  // The handler's veto counts only for preventable requests; exit() and restart() pass false, so
  // they go through regardless.
  if (preventable && ev.prevent_exit) return;
  exit_code = code;
  restart_requested = restart;
  finish_exit();
}

void App::Impl::finish_exit() {
  // Set first, so that an exit requested by a hook or handler below returns at once in
  // request_exit().
  exiting = true;
  RunEvent ev{RunEvent::Kind::Exit, exit_code, restart_requested, false};
  // These hooks run while the window still exists and can read its state.
  for (auto& hook : on_exit) hook(*self);
  if (run_handler) run_handler(*self, ev);
  if (window) {
    GtkWidget* w = window;
    // Both pointers are cleared before the destruction, so code triggered by it, and emits still
    // queued, find null instead of a dying widget.
    window = nullptr;
    view = nullptr;
    gtk_widget_destroy(w);
  }
  if (loop) g_main_loop_quit(loop);
}

void App::post_to_main(std::function<void()> fn) { link().post_to_main(std::move(fn)); }

AppLink App::link() const { return AppLink(impl_->alive, impl_.get()); }

void AppLink::post_to_main(std::function<void()> fn) const {
  post_main([alive = alive_, fn = std::move(fn)] {
    // Tested when the function runs, not when it is posted: the shared flag outlives the App, and
    // work left over after its destruction is dropped.
    if (*alive) fn();
  });
}

bool App::on_main_thread() const { return std::this_thread::get_id() == impl_->main_thread; }

void App::exit(int code) {
  post_to_main([this, code] { impl_->request_exit(code, false, false); });
}

void App::restart() {
  post_to_main([this] { impl_->request_exit(0, false, true); });
}

void App::emit(const std::string& event, const nlohmann::json& payload) { link().emit(event, payload); }

void AppLink::emit(const std::string& event, const nlohmann::json& payload) const {
  // Data reaches the page as one JSON literal handed to a fixed function, never as script text.
  std::string script = "window.__QUILLANE_IPC__ && window.__QUILLANE_IPC__.dispatch(" +
                       js_literal(nlohmann::json{{"event", event}, {"payload", payload}}) + ")";
  // The raw impl pointer is used only behind the liveness test of post_to_main. An event that
  // arrives without a view is lost, not kept for later.
  post_to_main([impl = impl_, script = std::move(script)] {
    if (impl->view == nullptr) return;
    webkit_web_view_evaluate_javascript(impl->view, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

const AppConfig& App::config() const { return impl_->config; }
const std::vector<std::string>& App::args() const { return impl_->args; }

std::optional<std::filesystem::path> App::data_dir() const {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored. With HOME=/home/u and identifier "app.x" the fallback
  // gives /home/u/.local/share/app.x.
  if (xdg && *xdg && xdg[0] == '/') return std::filesystem::path(xdg) / impl_->config.identifier;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local/share" / impl_->config.identifier;
  return std::nullopt;
}

std::optional<std::filesystem::path> App::log_dir() const {
  auto d = data_dir();
  if (!d) return std::nullopt;
  return *d / "logs";
}

std::filesystem::path App::resource_dir() const {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the working directory stands in for the executable's directory.
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

}  // namespace webview
