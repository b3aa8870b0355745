// The shell's own commands: the composing flag and the diagnostic log.
#include "commands.hpp"
#include "diagnostic_log/diagnostic_log.hpp"
#include "main/args.hpp"

namespace shell::commands {
namespace {

void set_composing(Shell& shell, Request& req, Reply reply) {
  auto composing = args::boolean(req, "composing");
  if (!composing) return reply(support::fail(composing.take_error()));
  // No null check is needed as for dictation: Managed creates the activity together with itself.
  shell.state.activity->set_composing(*composing);
  reply(nlohmann::json(nullptr));
}

void read_diagnostic_log(Shell& shell, Request&, Reply reply) {
  // log_dir() is empty when the directory cannot be resolved. It is handed on unchecked, so
  // log_path has to accept that case.
  auto path = diagnostic_log::log_path(shell.host.log_dir());
  reply(nlohmann::json(diagnostic_log::read_diagnostic_log(path)));
}

constexpr Command kCommands[] = {
    {"set_composing", Runs::main, set_composing},
    {"read_diagnostic_log", Runs::main, read_diagnostic_log},
};

}  // namespace

std::span<const Command> own() { return kCommands; }

}  // namespace shell::commands
