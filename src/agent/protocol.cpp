#include "agent/protocol.hpp"

namespace agent {

using nlohmann::json;

std::string encode_request(std::uint64_t id, std::string_view method, const json& params) {
  // The top-level keys are already in order, so the line is assembled without copying the
  // parameters; nested objects come out sorted because json keeps its keys in a sorted map.
  std::string line = "{\"id\":";
  line += std::to_string(id);
  line += ",\"method\":";
  line += json(method).dump(-1, ' ', false, json::error_handler_t::replace);
  line += ",\"params\":";
  line += params.dump(-1, ' ', false, json::error_handler_t::replace);
  line += "}\n";
  return line;
}

AgentLine decode_line(std::string_view line) {
  json v = json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded() || !v.is_object()) return Ignored{};
  const auto id = v.find("id");
  if (id != v.end() && (id->is_number_unsigned() || (id->is_number_integer() && id->get<std::int64_t>() >= 0))) {
    const auto n = id->get<std::uint64_t>();
    // An "error" member wins over any "result", whatever its value.
    if (const auto err = v.find("error"); err != v.end()) {
      if (err->is_object()) {
        if (const auto msg = err->find("message"); msg != err->end() && msg->is_string()) {
          return Reply{n, support::fail(msg->get<std::string>())};
        }
      }
      return Reply{n, support::fail(texte::kErreurAgent)};
    }
    const auto res = v.find("result");
    return Reply{n, res != v.end() ? std::move(*res) : json(nullptr)};
  }
  if (v.contains("event")) return Event{std::move(v)};
  return Ignored{};
}

}  // namespace agent
