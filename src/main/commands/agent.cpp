// agent_call: the page's one way to the local agent.
#include "commands.hpp"
#include "agent/agent.hpp"
#include "main/args.hpp"

namespace shell::commands {
namespace {

void agent_call(Shell& shell, Request& req, Reply reply) {
  auto method = args::string(req, "method");
  if (!method) return reply(support::fail(method.take_error()));
  auto params = args::value(req, "params");
  if (!params) return reply(support::fail(params.take_error()));
  if (!shell.state.agent) return reply(support::fail(agent::texte::kArrete));
  agent::agent_call(*shell.state.agent, shell.runtime, *method, *params,
                    [reply = std::move(reply)](agent::Outcome outcome) { reply(std::move(outcome)); });
}

constexpr Command kCommands[] = {
    {"agent_call", Runs::task, agent_call},
};

}  // namespace

std::span<const Command> agent() { return kCommands; }

}  // namespace shell::commands
