#include "webview/app.hpp"
#include "webview/plugins.hpp"

namespace webview {

struct App::Impl {
  AppConfig config;
  std::vector<std::string> args;
};

App::App(AppConfig config, std::vector<std::string> args) : impl_(new Impl{std::move(config), std::move(args)}) {}
App::~App() = default;
void App::add_plugin(std::string, PluginSetup) {}
void App::on_command(CommandHandler) {}
void App::on_run_event(RunEventHandler) {}
void App::on_window_event(WindowEventHandler) {}
void App::on_menu_event(MenuEventHandler) {}
void App::set_setup(std::function<void(App&)>) {}
support::Result<int> App::run() { return support::fail("non disponible"); }
void App::emit(const std::string&, const nlohmann::json&) {}
void App::post_to_main(std::function<void()>) {}
bool App::on_main_thread() const { return true; }
void App::exit(int) {}
void App::restart() {}
void App::window_show() {}
void App::window_unminimize() {}
void App::window_focus() {}
void App::window_minimize() {}
void App::window_toggle_maximize() {}
void App::window_close() {}
void App::window_set_size(int, int) {}
void App::window_set_position(int, int) {}
void App::window_set_background(Rgba) {}
std::optional<WindowGeometry> App::window_geometry() const { return std::nullopt; }
support::Status App::set_app_menu(const std::vector<MenuSection>&) { return {}; }
const AppConfig& App::config() const { return impl_->config; }
const std::vector<std::string>& App::args() const { return impl_->args; }
std::optional<std::filesystem::path> App::data_dir() const { return std::nullopt; }
std::optional<std::filesystem::path> App::log_dir() const { return std::nullopt; }
std::filesystem::path App::resource_dir() const { return {}; }

void add_single_instance(App&, SecondStartHandler) {}
void add_window_state(App&, std::string) {}
void add_notification(App&) {}
void add_dialog(App&) {}
void add_frame_guard(App&) {}
void ask_save_path(App&, std::string, std::function<void(std::optional<std::filesystem::path>)> done) {
  done(std::nullopt);
}

}  // namespace webview
