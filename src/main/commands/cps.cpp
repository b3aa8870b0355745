// The health-professional card, read on the blocking pool.
#include "commands.hpp"
#include "webview/app.hpp"
#include "cps/cps.hpp"
#include "main/args.hpp"

namespace shell::commands {
namespace {

void cps_read_card(Shell& shell, Request& req, Reply reply) {
  auto in_args = args::optional_string_in_place(req, "pin");
  if (!in_args) return reply(support::fail(in_args.take_error()));
  // The request would keep the PIN until the task ends and be freed unwiped: its copy is wiped
  // here, and the reading wipes the one it is handed as soon as it has taken it.
  std::optional<std::string> pin;
  if (std::string* text = *in_args) {
    pin.emplace(text->begin(), text->end());
    cps::wipe(*text);
  }
  cps::cps_read_card(shell.runtime, std::move(pin),
                     [reply = std::move(reply)](support::Result<nlohmann::ordered_json> card) {
                       if (!card) return reply(support::fail(card.take_error()));
                       // As text, so that the page gets the card's members in their order.
                       reply(webview::raw_json_answer(
                           card->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
                     });
}

constexpr Command kCommands[] = {
    {"cps_read_card", Runs::task, cps_read_card},
};

}  // namespace

std::span<const Command> cps() { return kCommands; }

}  // namespace shell::commands
