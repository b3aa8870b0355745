/*
 * Rejects a call with a fixed prefix followed by the caller's text.
 */
#include "commands.hpp"

#include <string>

namespace shell::commands {

void unavailable(const Reply& reply, std::string_view what) {
  std::string text = "non disponible : ";
  text.append(what);
  reply(support::fail(std::move(text)));
}

}  // namespace shell::commands
