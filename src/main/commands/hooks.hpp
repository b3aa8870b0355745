#pragma once
// Start-up and exit hooks of the subsystems, beside their commands: each lives in its
// subsystem's command file so that wiring it touches that file alone. Main thread.
#include "main/shell.hpp"

#include <string>
#include <vector>

namespace shell::commands::hooks {

// Set-up routine, in this order after the memory probe.
void register_dictation(Shell& shell);
void run_startup_health_check(Shell& shell);
void claim_on_first_launch(Shell& shell);
// The process's own arguments (program name removed), and a second start's from the
// single-instance callback, which may run on any thread.
void on_launch_args(Shell& shell, const std::vector<std::string>& args);
void spawn_auto_install(Shell& shell);
void spawn_update_checks(Shell& shell);

// Exit request and exit: installs a pending update when the agent allows it; never prevents the
// exit and does nothing when no update is pending.
void install_pending_update_before_exit(Shell& shell);

}  // namespace shell::commands::hooks
