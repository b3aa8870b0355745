// agent_call: the page's one way to the local agent.
#include "commands.hpp"
#include "agent/agent.hpp"
#include "main/args.hpp"
#include "webview/app.hpp"

namespace shell::commands {
namespace {

void agent_call(Shell& shell, Request& req, Reply reply) {
  auto method = args::string(req, "method");
  if (!method) return reply(support::fail(method.take_error()));
  auto params = args::value(req, "params");
  if (!params) return reply(support::fail(params.take_error()));
  if (!shell.state.agent) return reply(support::fail(agent::texte::kArrete));
  // The result goes to the page as the agent wrote it: the engine parses it, once.
  agent::agent_call_raw(*shell.state.agent, shell.runtime, *method, *params,
                        [reply = std::move(reply)](agent::RawOutcome outcome) {
                          if (!outcome) return reply(support::fail(outcome.error()));
                          reply(webview::raw_json_answer(outcome->text()));
                        });
}

// The page's calls reach the agent in the order the page made them (a save then a list, a move
// then a read), though their arguments are read and their lines made on the workers.
void in_posted_order(Shell& shell, std::function<void()> task) {
  if (shell.state.agent) return agent::in_order(shell.state.agent, shell.runtime, std::move(task));
  shell.runtime.spawn(std::move(task));
}

constexpr Command kCommands[] = {
    {"agent_call", Runs::task, agent_call, in_posted_order},
};

}  // namespace

std::span<const Command> agent() { return kCommands; }

}  // namespace shell::commands
