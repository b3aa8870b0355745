// Dictation: readiness, one dictation at a time, and the speech models.
#include "commands.hpp"
#include "dictation/dictation.hpp"
#include "dictation_models/dictation_models.hpp"
#include "hooks.hpp"
#include "main/args.hpp"

namespace shell::commands {
namespace {

// Built afresh for each command. The resolver refers to the shell and may be called only while the
// shell lives, whereas emit can be kept longer.
dictation::App dictation_app(Shell& shell) {
  dictation::App app;
  app.resolve_resource = [&shell](const std::string& relative) -> std::optional<std::filesystem::path> {
    // Joins without checking that the file exists, so a path always comes back. An absolute
    // argument would replace the resource directory instead of extending it.
    return shell.host.resource_dir() / relative;
  };
  // A dictation's reader may outlive the shell at exit: it gets an emit that holds no reference.
  app.emit = shell.host.emitter();
  return app;
}

void dictation_available(Shell& shell, Request&, Reply reply) {
  dictation::dictation_available(dictation_app(shell), shell.runtime,
                                 [reply = std::move(reply)](nlohmann::json v) { reply(std::move(v)); });
}

void dictation_start(Shell& shell, Request& req, Reply reply) {
  auto language = args::string(req, "language");
  if (!language) return reply(support::fail(language.take_error()));
  // Null until register_dictation has run. The language is read first, so a bad argument is
  // reported even while dictation is unavailable.
  if (!shell.state.dictation) return reply(support::fail("indisponible"));
  auto started = dictation::dictation_start(dictation_app(shell), *shell.state.dictation, *language);
  if (!started) return reply(support::fail(started.take_error()));
  reply(nlohmann::json(nullptr));
}

void dictation_stop(Shell& shell, Request&, Reply reply) {
  // Stopping with no dictation state registered still resolves with null, so the page can call it
  // at any time.
  if (shell.state.dictation) dictation::stop(*shell.state.dictation);
  reply(nlohmann::json(nullptr));
}

void dictation_models_missing(Shell& shell, Request&, Reply reply) {
  dictation_models::dictation_models_missing(dictation_app(shell), shell.runtime,
                                             [reply = std::move(reply)](nlohmann::json v) { reply(std::move(v)); });
}

void dictation_install_models(Shell& shell, Request&, Reply reply) {
  // Returning from here settles nothing: the reply moves into the callback, and the page's call
  // stays pending until the module invokes it.
  dictation_models::dictation_install_models(dictation_app(shell), shell.runtime,
                                             [reply = std::move(reply)](support::Status done) {
                                               // Status carries no value: a failure rejects with
                                               // its text, and success resolves with null.
                                               if (!done) return reply(support::fail(done.take_error()));
                                               reply(nlohmann::json(nullptr));
                                             });
}

// Start and stop run on the main thread, so they take effect in the order they are dispatched. The
// other three start on workers and have no order among themselves.
constexpr Command kCommands[] = {
    {"dictation_available", Runs::task, dictation_available},
    {"dictation_start", Runs::main, dictation_start},
    {"dictation_stop", Runs::main, dictation_stop},
    {"dictation_models_missing", Runs::task, dictation_models_missing},
    {"dictation_install_models", Runs::task, dictation_install_models},
};

}  // namespace

namespace hooks {

// Must run before the first dictation_start, which otherwise rejects with "indisponible". A second
// run would put a new object in place of the current one.
void register_dictation(Shell& shell) { shell.state.dictation = std::make_shared<dictation::Dictation>(); }

}  // namespace hooks

std::span<const Command> dictation() { return kCommands; }

}  // namespace shell::commands
