// Dictation: readiness, one dictation at a time, and the speech models.
#include "commands.hpp"
#include "hooks.hpp"
#include "main/args.hpp"

namespace shell::commands {
namespace {

constexpr std::string_view kWhat = "dictée";

void dictation_available(Shell&, const Request&, Reply reply) { unavailable(reply, kWhat); }

void dictation_start(Shell&, const Request& req, Reply reply) {
  auto language = args::string(req, "language");
  if (!language) return reply(support::fail(language.take_error()));
  unavailable(reply, kWhat);
}

void dictation_stop(Shell&, const Request&, Reply reply) { unavailable(reply, kWhat); }
void dictation_models_missing(Shell&, const Request&, Reply reply) { unavailable(reply, kWhat); }
void dictation_install_models(Shell&, const Request&, Reply reply) { unavailable(reply, kWhat); }

constexpr Command kCommands[] = {
    {"dictation_available", Runs::task, dictation_available},
    {"dictation_start", Runs::main, dictation_start},
    {"dictation_stop", Runs::main, dictation_stop},
    {"dictation_models_missing", Runs::task, dictation_models_missing},
    {"dictation_install_models", Runs::task, dictation_install_models},
};

}  // namespace

namespace hooks {

// No dictation state until the dictation control is part of the build.
void register_dictation(Shell&) {}

}  // namespace hooks

std::span<const Command> dictation() { return kCommands; }

}  // namespace shell::commands
