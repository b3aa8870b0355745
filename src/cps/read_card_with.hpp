#pragma once
// The reading routine with the PIN already in its wiping buffer (released right after the login).
#include "secret_text.hpp"

#include <cps/cps.hpp>

#include <optional>
#include <string>

namespace cps {

support::Result<CpsCardRaw> read_card_with(std::optional<SecretText>& pin, const std::string& module);

}  // namespace cps
