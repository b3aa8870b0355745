// quillane-desktop: start-up in its fixed order, the plug-ins, the managed state, the handlers
// and the set-up routine. Everything here runs on the main thread unless said otherwise.
#include "a11y_bridge/a11y_bridge.hpp"
#include "activity/activity.hpp"
#include "agent/agent.hpp"
#include "app/app_host.hpp"
#include "app/context.hpp"
#include "commands/hooks.hpp"
#include "diagnostic_log/diagnostic_log.hpp"
#include "main/dispatcher.hpp"
#include "main/start_thread.hpp"
#include "memory_probe/memory_probe.hpp"
#include "webview/app.hpp"
#include "webview/plugins.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Registration = std::function<void(webview::App&)>;

[[noreturn]] void panic(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

shell::Request to_request(webview::Invocation inv) {
  shell::Request r;
  r.command = std::move(inv.command);
  r.args = std::move(inv.args);
  r.body = std::move(inv.body);
  r.headers = std::move(inv.headers);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // 1. The launch instant.
  agent::marquer_lancement();
  std::vector<std::string> args(argv, argv + argc);
  const bool automation = std::find(args.begin() + 1, args.end(), "--automation") != args.end();

  runtime::Runtime rt;
  std::optional<shell::app::AppHost> host;
  std::optional<shell::Shell> shell;

  // 2. The plug-ins, in the order in which their set-ups must run. They are kept until the
  // context exists and then registered on the application in this order.
  std::vector<Registration> builder;
  builder.push_back([&](webview::App& app) {
    webview::add_single_instance(app, [&](webview::App&, std::vector<std::string> second, std::string) {
      shell::commands::hooks::on_launch_args(*shell, second);
    });
  });
  builder.push_back([&](webview::App& app) {
    app.add_plugin("agent-au-plus-tot", [&](webview::App& a) -> support::Status {
      a11y_bridge::proteger();
      agent::jalon("greffons");
      agent::StartOptions options;
      options.resource_dir = a.resource_dir();
      if (auto dir = a.data_dir()) options.data_dir = *dir;
      options.log_path = diagnostic_log::log_path(a.log_dir());
      options.app_version = a.config().version;
      // The reader is not joined: it reaches the App only through a link that outlives it.
      options.on_event = [link = a.link()](const std::string& event, const nlohmann::json& payload) {
        link.emit(event, payload);
      };
      shell->state.agent = agent::start(std::move(options));
      return {};
    });
  });
  builder.push_back([](webview::App& app) { webview::add_updater(app); });
  builder.push_back([](webview::App& app) { webview::add_notification(app); });
  builder.push_back([](webview::App& app) { webview::add_window_state(app, ".window-state.json"); });
  builder.push_back([](webview::App& app) { webview::add_dialog(app); });
  builder.push_back([](webview::App& app) { webview::add_frame_guard(app); });

  // 3. Managed state.
  shell::Managed managed;
  managed.activity = std::make_shared<activity::AppActivity>(activity::AppActivity::Clock::now());

  // 4. The command dispatcher, the menu, window and run handlers and the set-up routine.
  builder.push_back([&](webview::App& app) {
    app.on_command([&](webview::App&, webview::Invocation inv, webview::Reply reply) {
      return shell::dispatch(*shell, to_request(std::move(inv)), std::move(reply));
    });
    app.on_menu_event([](webview::App& a, const std::string& item) { a.emit("quillane-menu://command", item); });
    app.on_window_event([&](webview::App&, const webview::WindowEvent& e) {
      if (e.kind == webview::WindowEvent::Kind::Focus) shell->state.activity->focus_changed(e.focused);
    });
    app.on_run_event([&](webview::App&, webview::RunEvent& e) {
      switch (e.kind) {
        case webview::RunEvent::Kind::ExitRequested:
          shell::commands::hooks::install_pending_update_before_exit(*shell);
          break;
        case webview::RunEvent::Kind::Exit:
          shell::commands::hooks::install_pending_update_before_exit(*shell);
          agent::stop(shell->state.agent.get());
          break;
      }
    });
    app.set_setup([&](webview::App& a) {
      agent::jalon("setup");
      auto log_path = diagnostic_log::log_path(a.log_dir());
      activity::keep_page_timers_running(log_path);  // one web-view window
      // The page's memory and visibility cannot be measured here: the hook answers unknown.
      // The probe thread is never joined: it asks through a link, which drops the request once
      // the App is gone, and the line then reads "?" after the probe's 10 s wait.
      memory_probe::spawn(log_path, [link = a.link()](memory_probe::Reply reply) {
        link.post_to_main([reply = std::move(reply)] { reply(std::nullopt); });
      });
      shell::commands::hooks::register_dictation(*shell);
      shell::commands::hooks::run_startup_health_check(*shell);
      shell::commands::hooks::claim_on_first_launch(*shell);
      shell::commands::hooks::on_launch_args(*shell, std::vector<std::string>(a.args().begin() + 1, a.args().end()));
      shell::commands::hooks::spawn_auto_install(*shell);
      shell::commands::hooks::spawn_update_checks(*shell);
    });
  });

  // 5.
  agent::jalon("construction");

  // 6. The application context, on a thread with an 8 MiB stack.
  std::optional<support::Result<webview::AppConfig>> context;
  if (!shell::run_on_start_thread([&] { context.emplace(shell::app::build_context(automation)); }))
    panic("unable to create thread with 8MiB stack");
  if (!context || !*context) {
    std::fprintf(stderr, "[coque] le contexte de l'application n'a pas pu être construit : %s\n",
                 context ? context->error().c_str() : "?");
    return 101;
  }

  // 7. Build the application: the plug-in set-ups run now, in order; 8. the event loop.
  webview::App app(std::move(**context), args);
  host.emplace(app);
  shell.emplace(shell::Shell{rt, *host, std::move(managed)});
  for (const Registration& r : builder) r(app);
  auto code = app.run();
  if (!code) panic("erreur au démarrage de QUILLANE: " + code.error());
  rt.shutdown();
  return *code;
}
