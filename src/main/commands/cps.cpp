// The health-professional card, read on the blocking pool.
#include "commands.hpp"
#include "main/args.hpp"

namespace shell::commands {
namespace {

void cps_read_card(Shell&, const Request& req, Reply reply) {
  auto pin = args::optional_string(req, "pin");
  if (!pin) return reply(support::fail(pin.take_error()));
  unavailable(reply, "carte CPS");
}

constexpr Command kCommands[] = {
    {"cps_read_card", Runs::task, cps_read_card},
};

}  // namespace

std::span<const Command> cps() { return kCommands; }

}  // namespace shell::commands
