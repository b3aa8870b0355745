#pragma once
// The command groups, one per subsystem, each in its own file so that wiring a subsystem touches
// that file alone.
#include "main/dispatcher.hpp"

#include <span>
#include <string_view>

namespace shell::commands {

std::span<const Command> agent();
std::span<const Command> dictation();
std::span<const Command> updater();
std::span<const Command> device_key();
std::span<const Command> cps();
std::span<const Command> desktop();
std::span<const Command> own();

// Rejection of a command whose subsystem is not part of this build yet: "non disponible : <what>".
void unavailable(const Reply& reply, std::string_view what);

}  // namespace shell::commands
