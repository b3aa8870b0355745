// agent_call: the page's one way to the local agent.
#include "commands.hpp"
#include "main/args.hpp"

namespace shell::commands {
namespace {

void agent_call(Shell&, const Request& req, Reply reply) {
  auto method = args::string(req, "method");
  if (!method) return reply(support::fail(method.take_error()));
  auto params = args::value(req, "params");
  if (!params) return reply(support::fail(params.take_error()));
  unavailable(reply, "agent local");
}

constexpr Command kCommands[] = {
    {"agent_call", Runs::task, agent_call},
};

}  // namespace

std::span<const Command> agent() { return kCommands; }

}  // namespace shell::commands
