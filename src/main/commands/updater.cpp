// Updates: checks, the pending update, the launch health record and the exit refusals.
#include "commands.hpp"
#include "webview/app.hpp"
#include "hooks.hpp"
#include "updater/updater.hpp"

namespace shell::commands {
namespace {

// The updater's application handle: what it needs of the shell, safe to keep in its tasks.
updater::App updater_app(Shell& shell) {
  updater::App app;
  app.runtime = &shell.runtime;
  app.agent = shell.state.agent;
  app.pending = shell.state.pending_update;
  app.activity = shell.state.activity;
  app.emit = shell.host.emitter();
  app.restart = shell.host.restarter();
  app.data_dir = shell.host.data_dir();
  app.log_dir = shell.host.log_dir();
  app.version = shell.host.version();
  app.settings = shell.host.update_settings();
  app.origin = shell.host.update_origin();
  return app;
}

void check_update_now(Shell& shell, Request&, Reply reply) {
  // The check and the download wait on the network: the blocking pool, not a worker.
  shell.runtime.spawn_blocking([app = updater_app(shell), reply = std::move(reply)] {
    auto outcome = updater::check_update_now(app);
    if (!outcome) return reply(support::fail(outcome.take_error()));
    reply(updater::to_json(*outcome));
  });
}

void pending_update_version(Shell& shell, Request&, Reply reply) {
  const auto version = updater::pending_update_version(updater_app(shell));
  reply(version ? nlohmann::json(*version) : nlohmann::json(nullptr));
}

void restart_now(Shell& shell, Request&, Reply reply) {
  auto done = updater::restart_now(updater_app(shell));
  if (!done) return reply(support::fail(done.take_error()));
  reply(nlohmann::json(nullptr));
}

void confirm_update_healthy(Shell& shell, Request&, Reply reply) {
  updater::confirm_update_healthy(updater_app(shell));
  reply(nlohmann::json(nullptr));
}

void update_exit_refusals(Shell& shell, Request&, Reply reply) {
  const auto refusals = updater::update_exit_refusals(updater_app(shell));
  // As text, so that the page gets the members in their order.
  reply(refusals ? webview::raw_json_answer(updater::exit_refusals_text(*refusals)) : nlohmann::json(nullptr));
}

void update_managed_by(Shell&, Request&, Reply reply) {
  const auto manager = updater::managed_by();
  reply(manager ? nlohmann::json(*manager) : nlohmann::json(nullptr));
}

constexpr Command kCommands[] = {
    {"check_update_now", Runs::task, check_update_now},
    {"pending_update_version", Runs::main, pending_update_version},
    {"restart_now", Runs::main, restart_now},
    {"confirm_update_healthy", Runs::main, confirm_update_healthy},
    {"update_exit_refusals", Runs::main, update_exit_refusals},
    {"update_managed_by", Runs::main, update_managed_by},
};

}  // namespace

namespace hooks {

void run_startup_health_check(Shell& shell) { updater::run_startup_health_check(updater_app(shell)); }
void spawn_auto_install(Shell& shell) { updater::spawn_auto_install(updater_app(shell)); }
void spawn_update_checks(Shell& shell) { updater::spawn_update_checks(updater_app(shell)); }
void install_pending_update_before_exit(Shell& shell) {
  updater::install_pending_update_before_exit(updater_app(shell));
}

}  // namespace hooks

std::span<const Command> updater() { return kCommands; }

}  // namespace shell::commands
