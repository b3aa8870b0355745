// Single instance: the identifier is claimed on the session bus before anything else starts; a
// second start hands its arguments to the first and ends.
#include "impl.hpp"
#include "webview/plugins.hpp"

#include <cstdio>
#include <cstdlib>

namespace webview {
namespace {

struct Claim {
  App* app;
  SecondStartHandler handler;
};

int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
  auto* claim = static_cast<Claim*>(data);
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &argc);
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) args.emplace_back(argv[k]);
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(line);
  if (claim->handler) claim->handler(*claim->app, std::move(args), cwd ? cwd : "");
  return 0;
}

}  // namespace

void add_single_instance(App& app, SecondStartHandler on_second_start) {
  app.add_plugin("single-instance", [handler = std::move(on_second_start)](App& a) -> support::Status {
    App::Impl& i = a.impl();
    if (!g_application_id_is_valid(i.config.identifier.c_str())) {
      return support::fail("identifiant d'application invalide : " + i.config.identifier);
    }
    GApplication* g = g_application_new(i.config.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    GError* error = nullptr;
    if (!g_application_register(g, nullptr, &error)) {
      // No session bus: this instance runs alone.
      std::fprintf(stderr, "[coque] instance unique indisponible : %s\n", take_error(error).c_str());
      g_object_unref(g);
      return {};
    }
    if (g_application_get_dbus_connection(g) == nullptr) {
      // GLib registers without a bus as a plain local application.
      std::fprintf(stderr, "[coque] pas de bus de session : instance seule\n");
    }
    if (g_application_get_is_remote(g)) {
      std::vector<char*> argv;
      for (std::string& s : i.args) argv.push_back(s.data());
      argv.push_back(nullptr);
      const int status = g_application_run(g, static_cast<int>(argv.size() - 1), argv.data());
      g_object_unref(g);
      std::fflush(nullptr);
      std::_Exit(status == 0 ? 0 : status);
    }
    i.instance = g;
    auto* claim = new Claim{&a, handler};
    g_signal_connect_data(g, "command-line", G_CALLBACK(on_command_line), claim,
                          [](gpointer p, GClosure*) { delete static_cast<Claim*>(p); }, GConnectFlags(0));
    return {};
  });
}

}  // namespace webview
