// The shell's start-up path on the framework: the real entry page from the compiled-in asset
// table, the shell's plug-ins, the application policy; reports its first paint and peak memory.
#include "assets/table.hpp"
#include "probe.hpp"
#include "report.hpp"
#include "webview/app.hpp"
#include "webview/plugins.hpp"
#include "webview/policy.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
  webview::AppConfig config;
  config.identifier = "eu.quillane.bench-demarrage";
  config.product_name = "QUILLANE";
  config.version = "0.0.0";
  config.window.title = "QUILLANE";
  config.csp = webview::application_policy();
  config.assets = &assets::table();
  webview::App app(config, std::vector<std::string>(argv, argv + argc));
  webview::add_single_instance(app, [](webview::App&, std::vector<std::string>, std::string) {});
  webview::add_notification(app);
  webview::add_dialog(app);
  webview::add_frame_guard(app);
  webview::add_script(app, bench_startup::first_paint_script(), false);
  app.on_command([](webview::App& a, webview::Invocation inv, webview::Reply reply) {
    if (inv.command != "bench_first_paint") {
      // The entry page's own calls are answered as unavailable: no shell behind this program.
      reply(support::fail("non disponible"));
      return true;
    }
    bench_startup::first_paint();
    reply(nlohmann::json(nullptr));
    std::thread([&a] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      bench_startup::peak();
      a.exit(0);
    }).detach();
    return true;
  });
  auto code = app.run();
  if (!code) {
    std::fprintf(stderr, "[banc] démarrage impossible : %s\n", code.error().c_str());
    return 101;
  }
  return *code;
}
