// The device's sealed hybrid key pair: public key, open, seal, reset.
#include "commands.hpp"
#include "main/args.hpp"

namespace shell::commands {
namespace {

constexpr std::string_view kWhat = "clé de l'appareil";

void device_key_public(Shell&, const Request&, Reply reply) { unavailable(reply, kWhat); }

void device_open(Shell&, const Request& req, Reply reply) {
  auto sealed = args::string(req, "sealedB64");
  if (!sealed) return reply(support::fail(sealed.take_error()));
  unavailable(reply, kWhat);
}

void device_seal(Shell&, const Request& req, Reply reply) {
  auto key = args::string(req, "envelopeKeyB64");
  if (!key) return reply(support::fail(key.take_error()));
  auto recipient = args::string(req, "recipientPublicKeyB64");
  if (!recipient) return reply(support::fail(recipient.take_error()));
  unavailable(reply, kWhat);
}

void device_key_reset(Shell&, const Request&, Reply reply) { unavailable(reply, kWhat); }

constexpr Command kCommands[] = {
    {"device_key_public", Runs::main, device_key_public},
    {"device_open", Runs::main, device_open},
    {"device_seal", Runs::main, device_seal},
    {"device_key_reset", Runs::main, device_key_reset},
};

}  // namespace

std::span<const Command> device_key() { return kCommands; }

}  // namespace shell::commands
