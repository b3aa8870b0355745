// The device's sealed hybrid key pair: public key, open, seal, reset.
#include "commands.hpp"
#include "device_key/device_key.hpp"
#include "main/args.hpp"

namespace shell::commands {
namespace {

// The directory is looked up when the returned callable is invoked, so an unresolvable one becomes
// an error of the key operation instead of stopping the handler here. The callable refers to the
// shell and must not outlive it.
device_key::DataDir data_dir(Shell& shell) {
  return [&shell]() -> support::Result<std::filesystem::path> {
    if (auto dir = shell.host.data_dir()) return *dir;
    return support::fail("répertoire des données de l'application introuvable");
  };
}

void device_key_public(Shell& shell, Request&, Reply reply) {
  reply(device_key::device_key_public(data_dir(shell)));
}

void device_open(Shell& shell, Request& req, Reply reply) {
  auto sealed = args::string(req, "sealedB64");
  if (!sealed) return reply(support::fail(sealed.take_error()));
  reply(device_key::device_open(data_dir(shell), *sealed));
}

// Sealing works from its two arguments alone and needs no data directory. They are read in order,
// so when both are missing the rejection names envelopeKeyB64.
void device_seal(Shell&, Request& req, Reply reply) {
  auto key = args::string(req, "envelopeKeyB64");
  if (!key) return reply(support::fail(key.take_error()));
  auto recipient = args::string(req, "recipientPublicKeyB64");
  if (!recipient) return reply(support::fail(recipient.take_error()));
  reply(device_key::device_seal(*key, *recipient));
}

void device_key_reset(Shell& shell, Request&, Reply reply) {
  reply(device_key::device_key_reset(data_dir(shell)));
}

// Runs::main with no task: the key work happens on the main thread, and each handler passes its
// result, value or error, straight to reply before dispatch returns.
constexpr Command kCommands[] = {
    {"device_key_public", Runs::main, device_key_public},
    {"device_open", Runs::main, device_open},
    {"device_seal", Runs::main, device_seal},
    {"device_key_reset", Runs::main, device_key_reset},
};

}  // namespace

std::span<const Command> device_key() { return kCommands; }

}  // namespace shell::commands
