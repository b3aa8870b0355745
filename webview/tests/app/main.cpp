// A small program on the framework, with its own assets and a few commands, for the framework's
// end-to-end tests. Arguments: [--automation] [--frame-origin <origin>] [--id <identifier>]
// [--fail-plugin] [--keep-open: the first exit request is prevented] [--restarts <n>: restart n
// times, then exit with status 7] [anything else: kept as arguments].
#include "app_menu/app_menu.hpp"
#include "webview_test_assets/table.hpp"
#include "webview/app.hpp"
#include "webview/plugins.hpp"
#include "webview/policy.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Parses the arguments into Options, builds an App from them with its identity, policy and assets,
// and registers plugins and callbacks before run() takes control. Commands from the page reach the
// on_command handler, which answers through a Reply and returns false for a name it does not know.
// The single-instance callback and the second_starts command share one JSON array: the first
// appends to it, the second reads it back. Starts and exits are printed to stdout and flushed at
// once, so a program reading a pipe sees them as they happen.
struct Options {
  bool automation = false;
  bool fail_plugin = false;
  bool keep_open = false;
  int restarts = 0;
  std::string frame_origin = "http://127.0.0.1:7845";
  std::string identifier = "eu.quillane.webview-essai";
};

// Reading starts at 1 because args[0] is the program. An option with a value counts only if
// another argument follows, and ++k consumes that value: in "--restarts 2 --keep-open" the "2" is
// not looked at as an option. Unknown arguments are passed over here but stay in args, which the
// App also receives.
Options parse(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t k = 1; k < args.size(); ++k) {
    if (args[k] == "--automation") o.automation = true;
    else if (args[k] == "--fail-plugin") o.fail_plugin = true;
    else if (args[k] == "--keep-open") o.keep_open = true;
    else if (args[k] == "--restarts" && k + 1 < args.size()) o.restarts = std::atoi(args[++k].c_str());
    else if (args[k] == "--frame-origin" && k + 1 < args.size()) o.frame_origin = args[++k];
    else if (args[k] == "--id" && k + 1 < args.size()) o.identifier = args[++k];
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  const Options opt = parse(args);
  webview::AppConfig config;
  config.identifier = opt.identifier;
  config.product_name = "Essai";
  config.version = "1.2.3";
  config.window.title = "Essai";
  config.csp = webview::application_policy("https://maj.example", "https://idp.example");
  // Replaces the sources of frame-src alone; the other directives stay as application_policy built
  // them.
  for (auto& d : config.csp) {
    if (d.name == "frame-src") d.sources = opt.frame_origin;
  }
  config.assets = &webview_test_assets::table();
  config.automation = opt.automation;

  webview::App app(config, args);
  const bool opt_keep_open = opt.keep_open;
  // Held by shared_ptr because two callbacks capture it by value and must see the same array for
  // as long as either exists.
  auto second_starts = std::make_shared<nlohmann::json>(nlohmann::json::array());
  webview::add_single_instance(app, [second_starts](webview::App& a, std::vector<std::string> more, std::string cwd) {
    second_starts->push_back({{"args", more}, {"cwd", cwd}});
    a.emit("essai://second-start", more);
    std::printf("[essai] second start: %zu arguments\n", more.size());
    std::fflush(stdout);
  });
  if (opt.fail_plugin) {
    app.add_plugin("en-panne", [](webview::App&) -> support::Status { return support::fail("panne voulue"); });
  }
  webview::add_window_state(app);
  webview::add_notification(app);
  webview::add_dialog(app);
  webview::add_frame_guard(app);

  app.on_command([second_starts](webview::App& a, webview::Invocation inv, webview::Reply reply) {
    // The value() lookups below give their default when a key is absent, but nlohmann throws if
    // args is not a JSON object.
    if (inv.command == "echo") {
      reply(nlohmann::json{{"command", inv.command}, {"args", inv.args}});
    } else if (inv.command == "page_loaded") {
      std::fprintf(stderr, "[essai] page chargée\n");
      reply(nlohmann::json(nullptr));
    } else if (inv.command == "fail") {
      reply(support::fail("échec voulu : " + inv.args.value("texte", std::string())));
    } else if (inv.command == "emit_from_worker") {
      // Emitted and answered from a thread that is not the main thread.
      std::thread([&a, inv, reply] {
        // inv and reply are captured by copy, since the handler returns and its parameters end
        // without waiting for this thread.
        a.emit(inv.args.value("event", std::string()), inv.args.value("payload", nlohmann::json()));
        reply(nlohmann::json(a.on_main_thread()));
      }).detach();
    } else if (inv.command == "bytes") {
      if (!inv.body) {
        reply(support::fail("contenu attendu en octets bruts"));
        // Still true: the command was recognised and has been answered, whereas false means an
        // unknown name.
        return true;
      }
      unsigned sum = 0;
      // Size and sum together let the caller check what arrived: bytes 1, 2, 3 give size 3 and sum
      // 6.
      for (auto b : *inv.body) sum += b;
      reply(nlohmann::json{{"size", inv.body->size()}, {"sum", sum}, {"headers", inv.headers}});
    } else if (inv.command == "save_as") {
      webview::ask_save_path(a, inv.args.value("name", std::string()), [reply](std::optional<std::filesystem::path> p) {
        // A missing path is answered with JSON null, which the page can tell from any text.
        reply(p ? nlohmann::json(p->string()) : nlohmann::json(nullptr));
      });
    } else if (inv.command == "set_menu") {
      // The shell's own reading of the page's description, then the framework's menu.
      auto sections = app_menu::read_sections(inv.args.value("sections", nlohmann::json()));
      if (!sections) {
        reply(support::fail(sections.error()));
        return true;
      }
      auto status = app_menu::set_app_menu([&a](const auto& menu) { return a.set_app_menu(menu); }, *sections);
      if (status) reply(nlohmann::json(nullptr));
      else reply(support::fail(status.error()));
    } else if (inv.command == "menu_bar") {
      reply(a.menu_bar());
    } else if (inv.command == "accelerator") {
      auto accel = webview::gtk_accelerator(inv.args.value("text", std::string()));
      reply(accel ? nlohmann::json(*accel) : nlohmann::json(nullptr));
    } else if (inv.command == "second_starts") {
      reply(*second_starts);
    } else if (inv.command == "quit") {
      // Answered before the exit is requested, so that the reply does not depend on the program
      // still running.
      reply(nlohmann::json(nullptr));
      a.exit(inv.args.value("code", 0));
    } else {
      return false;
    }
    return true;
  });
  app.on_menu_event([](webview::App& a, const std::string& id) { a.emit("essai://menu", id); });
  app.on_run_event([opt_keep_open](webview::App&, webview::RunEvent& e) {
    const bool requested = e.kind == webview::RunEvent::Kind::ExitRequested;
    std::printf("[essai] %s code=%d restarting=%d\n", requested ? "exit-requested" : "exit", e.exit_code,
                e.restarting ? 1 : 0);
    std::fflush(stdout);
    // The first close of the window is kept back, as a page with unsaved work would.
    static bool kept = false;
    // Only a request can be held back; the second one passes because kept stays true for the rest
    // of the process.
    if (requested && opt_keep_open && !kept) {
      kept = true;
      e.prevent_exit = true;
    }
  });
  app.set_setup([opt](webview::App& a) {
    std::printf("[essai] ready\n");
    std::fflush(stdout);
    // Restart until ESSAI_RESTARTS reaches the wanted count, then end (run-event tests).
    if (opt.restarts > 0) {
      const char* done = std::getenv("ESSAI_RESTARTS");
      // The count travels in the environment because a restarted process begins with fresh memory.
      // With --restarts 2, the first start reads 0 and stores 1, the second reads 1 and stores 2,
      // the third reads 2 and exits with 7. The variable must be set before restart() is called.
      const int n = done ? std::atoi(done) : 0;
      if (n < opt.restarts) {
        setenv("ESSAI_RESTARTS", std::to_string(n + 1).c_str(), 1);
        a.restart();
      } else {
        a.exit(7);
      }
    }
  });
  auto code = app.run();
  if (!code) {
    std::fprintf(stderr, "erreur au démarrage de l'essai: %s\n", code.error().c_str());
    return 101;
  }
  return *code;
}
