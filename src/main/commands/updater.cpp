// Updates: checks, the pending update, the launch health record and the exit refusals.
#include "commands.hpp"
#include "hooks.hpp"

namespace shell::commands {
namespace {

constexpr std::string_view kWhat = "mise à jour";

void check_update_now(Shell&, Request&, Reply reply) { unavailable(reply, kWhat); }
void pending_update_version(Shell&, Request&, Reply reply) { unavailable(reply, kWhat); }
void restart_now(Shell&, Request&, Reply reply) { unavailable(reply, kWhat); }
void confirm_update_healthy(Shell&, Request&, Reply reply) { unavailable(reply, kWhat); }
void update_exit_refusals(Shell&, Request&, Reply reply) { unavailable(reply, kWhat); }
void update_managed_by(Shell&, Request&, Reply reply) { unavailable(reply, kWhat); }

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

// The updater is not part of this build: no launch is counted, no release is looked for, and no
// update can ever be pending, so there is nothing to install at exit.
void run_startup_health_check(Shell&) {}
void spawn_auto_install(Shell&) {}
void spawn_update_checks(Shell&) {}
void install_pending_update_before_exit(Shell&) {}

}  // namespace hooks

std::span<const Command> updater() { return kCommands; }

}  // namespace shell::commands
