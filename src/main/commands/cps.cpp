// The health-professional card, read on the blocking pool.
#include "commands.hpp"
#include "cps/cps.hpp"
#include "main/args.hpp"

namespace shell::commands {
namespace {

void cps_read_card(Shell& shell, const Request& req, Reply reply) {
  auto pin = args::optional_string(req, "pin");
  if (!pin) return reply(support::fail(pin.take_error()));
  cps::cps_read_card(shell.runtime, std::move(*pin),
                     [reply = std::move(reply)](support::Result<nlohmann::ordered_json> card) {
                       if (!card) return reply(support::fail(card.take_error()));
                       reply(nlohmann::json::parse(card->dump()));
                     });
}

constexpr Command kCommands[] = {
    {"cps_read_card", Runs::task, cps_read_card},
};

}  // namespace

std::span<const Command> cps() { return kCommands; }

}  // namespace shell::commands
