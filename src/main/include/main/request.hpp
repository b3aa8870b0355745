#pragma once
// One page invocation as the dispatcher sees it, and the channel through which it is answered.
#include "support/result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shell {

struct Request {
  std::string command;
  // Named arguments (a JSON object; anything else reads as an object without keys).
  nlohmann::json args = nlohmann::json::object();
  // Set when the page sent raw bytes instead of named arguments.
  std::optional<std::vector<std::uint8_t>> body;
  // Request headers of a bytes call, names in lower case.
  std::map<std::string, std::string> headers;
};

// Settles the page's pending call: a value resolves it, an error text rejects it. Called exactly
// once, from any thread.
using Reply = std::function<void(support::Result<nlohmann::json>)>;

}  // namespace shell
