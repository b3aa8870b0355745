/*
 * Forwards Host calls to a webview::App held by reference, adding no state of its own. Direct
 * calls such as emit and restart reach the App at once and need it alive, while emitter and
 * restarter return functions built on app_.link(), which can be kept and called later.
 */
#pragma once
// The framework application seen through the commands' narrow Host interface.
#include "main/host.hpp"
#include "webview/app.hpp"
#include "webview/plugins.hpp"

namespace shell::app {

class AppHost final : public Host {
 public:
  explicit AppHost(webview::App& app) : app_(app) {}
  void emit(const std::string& event, const nlohmann::json& payload) override { app_.emit(event, payload); }
  Emit emitter() override {
    // Captures the link by value and neither this nor app_, so the function does not depend on
    // this AppHost staying alive.
    return [link = app_.link()](const std::string& event, const nlohmann::json& payload) { link.emit(event, payload); };
  }
  void focus_window() override {
    // A hidden or minimised window is brought back before it is given the focus.
    app_.window_show();
    app_.window_unminimize();
    app_.window_focus();
  }
  void restart() override { app_.restart(); }
  std::function<void()> restarter() override {
    // The link drops the request once the App is gone, so the App is never reached after that.
    return [link = app_.link(), app = &app_] { link.post_to_main([app] { app->restart(); }); };
  }
  webview::updates::Settings update_settings() const override { return webview::update_settings(app_); }
  std::string update_origin() const override { return app_.config().update_origin; }
  std::optional<std::filesystem::path> data_dir() const override { return app_.data_dir(); }
  std::optional<std::filesystem::path> log_dir() const override { return app_.log_dir(); }
  std::filesystem::path resource_dir() const override { return app_.resource_dir(); }
  std::string version() const override { return app_.config().version; }
  support::Status set_app_menu(const std::vector<webview::MenuSection>& sections) override {
    return app_.set_app_menu(sections);
  }
  void ask_save_path(std::string suggested_name,
                     std::function<void(std::optional<std::filesystem::path>)> done) override {
    webview::ask_save_path(app_, std::move(suggested_name), std::move(done));
  }

 private:
  // Not owned: the App must outlive this object.
  webview::App& app_;
};

}  // namespace shell::app
